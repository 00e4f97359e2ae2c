/*
 * Supplies the thumbnail code with two callbacks, one for an image's size and one for a bitmap of
 * it at a given zoom. Both go through ViewOf, so a window that is no image window, or has no view
 * or document, yields false or a null bitmap.
 */
#include "imageviews/DocumentThumbnails.h"

#include "imagedata/document/ImageDocument.h"
#include "appframe/InputPlumbing.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/OffscreenBuffer.h"
#include "imageviews/RasterView.h"

namespace {

TRasterView* ViewOf(TWindow* window) {
  auto* imageWindow = dynamic_cast<TImageWindow*>(window);
  TRasterView* view = imageWindow != nullptr ? imageWindow->RasterView() : nullptr;
  return view != nullptr && view->Document() != nullptr ? view : nullptr;
}

// The image's top left at the zoom, in a buffer of the screen's depth whose
// bitmap is taken out before the buffer goes; null when it cannot be made.
HBITMAP DrawThumbnail(TRasterView* view, int width, int height, int zoom) {
  HBITMAP bitmap = nullptr;
  TOffscreenBuffer* buffer = nullptr;
  IgnoreFailure([&] {
    buffer = NewOffscreenBuffer({0, 0, height, width}, 0, GetMainScreenDevice(), false);
    PortPixelRecord* record = buffer->Lock();
    // The bitmap is taken only after the rendering, so a failure in it leaves the result null.
    view->RenderImageRectAtZoom(buffer->Bounds().OffsetBackCopy(buffer->Origin()), record, buffer->Origin(),
                                int16_t(zoom));
    bitmap = record->bitmap;
    // Detaches the bitmap from the record before the buffer is freed; the caller of drawImage then
    // holds it.
    record->bitmap = nullptr;
    buffer->Unlock();
  });
  // Declared outside the guarded block so that the buffer is freed after a failed rendering too.
  if (buffer != nullptr) buffer->Free();
  return bitmap;
}

}  // namespace

void InstallDocumentThumbnails() {
  ThumbnailServices& services = GetThumbnailServices();
  services.imageSize = [](TWindow* window, int& width, int& height) {
    TRasterView* view = ViewOf(window);
    if (view == nullptr) return false;
    const LongPoint size = view->Document()->BoundsRef().Size();
    width = size.h;
    height = size.v;
    return true;
  };
  services.drawImage = [](TWindow* window, int width, int height, int zoom) -> HBITMAP {
    TRasterView* view = ViewOf(window);
    return view != nullptr ? DrawThumbnail(view, width, height, zoom) : nullptr;
  };
}
