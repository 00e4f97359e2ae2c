/*
 * Keeps the layer and mask pictures of the Layers palette up to date without holding up drawing.
 * Ordinary painting of a row shows what a cache holds and reports whether it is still valid; the
 * list then asks the updater for a later pass. In its idle pass the updater looks for the first
 * stale layer from the top and has the list draw that row with gRenderingPass set, so the same
 * DrawThumbnail renders the cache before painting it. Invalidation marks caches stale and leaves
 * the rendering to that pass. The list and the image views reach this code through the functions
 * InstallLayerThumbnails registers.
 */
#include "imageviews/palettes/LayerThumbnails.h"

#include "framework/application/Application.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/Ticks.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/LayersListView.h"
#include "imageviews/palettes/LayersPanel.h"

namespace {

int16_t gThumbnailSize = 1;
TLayerThumbnailUpdater* gUpdater = nullptr;
ErrorCode gLastReportedError = 0;
// Set while the updater draws a row: drawing then renders what is stale.
bool gRenderingPass = false;

void SyncGuidedLayersPalette() {
  if (const auto& sync = GetImageViewServices().syncLayersPalette) sync();
}

// Whether the palette shows the document as a single image.
bool ShowsFlat(const TImageDocument& document) { return document.IsFlat(); }

// The thumbnail cache of a layer or of its mask (layer -1 or a flat
// document: the document's own); null when there is none.
TRenderCache* ThumbnailCache(TImageDocument& document, int16_t layer, bool mask) {
  TLayeredImage* image = document.GetLayeredImage();
  if (image == nullptr) return nullptr;
  // The document's own cache stands in for a negative layer or an image without layers; a mask has
  // no counterpart there, so the answer is null.
  if (layer < 0 || image->HasNoLayers()) return mask ? nullptr : &document.RenderCacheAt(kDocumentThumbnailCache);
  if (layer >= image->CountLayers()) return nullptr;
  const SheetRef& sheet = image->GetSheet(layer);
  if (!sheet) return nullptr;
  return mask ? static_cast<TRenderCache*>(&sheet->MaskThumbnail()) : &sheet->Thumbnail();
}

// Renders the cache at the size when it is stale.
void RenderIfStale(TImageDocument& document, int16_t layer, bool mask, TRenderCache& cache, LongPoint size) {
  TLayeredImage* image = document.GetLayeredImage();
  ChannelPlanes planes;
  if (layer < 0 || image->HasNoLayers()) {
    if (cache.IsValid()) return;
    image->GetCompositeChannels(planes);
    cache.Render(planes, document.CompositeChannel(), size, &document);
    return;
  }
  if (!mask) {
    if (cache.IsValid()) return;
    image->GetLayerChannels(layer, planes);
    cache.Render(planes, document.CompositeChannel(), size, &document);
    return;
  }
  // The mask goes in the mask's own slot, so that the cache remembers it.
  const PlaneRef& maskPlane = image->GetLayerMaskRefAt(layer);
  // A mask cache is checked against the plane itself, so a layer that gets another mask plane
  // counts as stale without an explicit invalidation.
  if (!maskPlane || cache.IsValidFor(maskPlane)) return;
  const int16_t slot = document.GetStoredChannelCount();
  planes[slot] = maskPlane;
  cache.Render(planes, slot, size, &document);
}

// Returns whether the picture drawn is current. With nothing to draw the answer is true, because
// false makes the list reschedule the updater for a cache that does not exist.
bool DrawThumbnail(TImageDocument* document, int16_t layer, bool mask, const ShortRect& rect) {
  if (document == nullptr) return true;
  TRenderCache* cache = ThumbnailCache(*document, layer, mask);
  if (cache == nullptr) return true;
  if (gRenderingPass) {
    // The picture is rendered 2 pixels smaller than the frame in each direction: a 30 by 22 frame
    // gives 28 by 20. Frames with no room left are not rendered.
    const LongPoint inside{rect.bottom - rect.top - 2, rect.right - rect.left - 2};
    if (inside.v > 0 && inside.h > 0) RenderIfStale(*document, layer, mask, *cache, inside);
  }
  cache->DrawInto(rect, document);
  return cache->IsValid();
}

// Whether a layer's thumbnails (or the flat document's) need rendering.
bool IsStale(TImageDocument& document, int16_t layer) {
  if (ShowsFlat(document)) return !document.RenderCacheAt(kDocumentThumbnailCache).IsValid();
  TLayeredImage* image = document.GetLayeredImage();
  const SheetRef& sheet = image->GetSheet(layer);
  if (!sheet) return false;
  if (!sheet->Thumbnail().IsValid()) return true;
  const PlaneRef& mask = image->GetLayerMaskRefAt(layer);
  // A layer without a mask plane counts as up to date here; testing its mask cache would keep it
  // stale for good.
  return mask && !sheet->MaskThumbnail().IsValidFor(mask);
}

// Holds the flag for one scope, so it is cleared even when an exception leaves the drawing early.
class RenderingPass {
 public:
  RenderingPass() { gRenderingPass = true; }
  ~RenderingPass() { gRenderingPass = false; }
  RenderingPass(const RenderingPass&) = delete;
  RenderingPass& operator=(const RenderingPass&) = delete;
};

}  // namespace

int16_t LayerThumbnailSize() { return gThumbnailSize; }

// Stores the setting and nothing more. RenderIfStale tests validity and not size, so valid caches
// keep their old size until InvalidateAllLayerThumbnails is called.
void SetLayerThumbnailSize(int16_t size) { gThumbnailSize = size; }

TLayerThumbnailUpdater::TLayerThumbnailUpdater() { SetIdentifier(FourCC("layr")); }

TLayerThumbnailUpdater::~TLayerThumbnailUpdater() {
  if (gUpdater == this) gUpdater = nullptr;
}

void TLayerThumbnailUpdater::Reschedule() {
  SetLastIdleTick(GetTicks());
  SetIdleFrequency(kThumbnailIdleTicks);
}

bool TLayerThumbnailUpdater::DoIdle(int phase) {
  if (phase != 1) return false;
  // Thumbnails wait another 60 ticks while the application has an idle frequency of its own or is
  // modal.
  if (gApplication == nullptr || gApplication->IdleFrequency() != kNeverIdle || gApplication->IsModal()) {
    Reschedule();
    return false;
  }
  TRasterView* view = ActiveImageView();
  TLayersPanel* panel = GetLayersPanel();
  bool handled = false;
  if (IsLayersPanelShown() && panel->List() != nullptr && view != nullptr && view->Document() != nullptr &&
      LayerThumbnailSize() != 0) {
    TImageDocument& document = *view->Document();
    if (document.PreviewDialog() != nullptr) {
      Reschedule();
      return false;
    }
    const int16_t top = ShowsFlat(document) ? 0 : int16_t(document.GetLayeredImage()->CountLayers() - 1);
    // Stops after one stale layer, which keeps a single idle pass short.
    for (int16_t i = top; i >= 0 && !handled; --i) {
      if (!IsStale(document, i)) continue;
      handled = true;
      // Failures without a message of their own are told as thumbnails
      // that could not be drawn; the record also keeps the frame below from
      // being the outermost, which would explain every failure at once.
      DefaultFailureMessage fallback(kThumbnailFailureMessage);
      FailureFrame frame;
      if (frame.Try([&] {
            TBackgroundPolling polling;
            RenderingPass rendering;
            panel->List()->DrawLayerThumbnailsNow(i);
          })) {
        // Zero asks for the next idle pass at once, so further stale layers follow without the 60
        // tick wait.
        SetIdleFrequency(0);
      } else {
        frame.Catch();
        const ErrorCode error = frame.Error();
        // An interruption is silent. Just the last reported code is remembered: errors A, A, B
        // give two messages, A, B, A give three.
        if (error != kBackgroundInterruptedError && error != 0 && error != gLastReportedError) {
          gLastReportedError = error;
          gApplication->ShowError(error, frame.Message() != 0 ? frame.Message() : kThumbnailFailureMessage);
        }
        // The wait keeps a failing or interrupted layer from being retried on every idle pass.
        Reschedule();
      }
      frame.Pop();
      fallback.Pop();
    }
  }
  if (!handled) SetIdleFrequency(kThumbnailIdleTicks);
  return false;
}

TLayerThumbnailUpdater* GetLayerThumbnailUpdater() { return gUpdater; }

void StartLayerThumbnailUpdater() {
  // Does nothing without an application, and may then be called again later. gUpdater is set last,
  // after the handler is attached.
  if (gUpdater != nullptr || gApplication == nullptr) return;
  auto* updater = new TLayerThumbnailUpdater;
  updater->Reschedule();
  gApplication->AttachHandler(updater);
  gUpdater = updater;
}

void InvalidateLayerThumbnail(TImageDocument* document, int16_t layer, bool freeBuffer) {
  if (document == nullptr || document->GetLayeredImage() == nullptr) return;
  TLayeredImage* image = document->GetLayeredImage();
  if (layer == -1) layer = image->GetCurrentLayerIndex();
  TRenderCache* cache = ThumbnailCache(*document, image->HasNoLayers() ? int16_t(-1) : layer, false);
  if (cache == nullptr) return;
  const TRasterView* view = ActiveImageView();
  // The row is marked for redrawing while the cache is still valid, so this test must come before
  // Invalidate below. Repeated calls on a cache that is already stale cause no further redraws.
  if (cache->IsValid() && LayerThumbnailSize() != 0 && view != nullptr && view->Document() == document &&
      IsLayersPanelShown() && GetLayersPanel()->List() != nullptr)
    GetLayersPanel()->List()->InvalidateLayerThumbnails(image->HasNoLayers() ? int16_t(0) : layer);
  cache->Invalidate(freeBuffer);
  if (const auto& stale = GetLayerListServices().layerThumbnailStale)
    stale(document, image->HasNoLayers() ? int16_t(-1) : layer, freeBuffer);
}

void InvalidateAllLayerThumbnails() {
  if (gApplication != nullptr) {
    gApplication->ForEachDocument([](TBaseDocument* base) {
      auto* document = dynamic_cast<TImageDocument*>(base);
      if (document == nullptr) return;
      TLayeredImage* image = document->GetLayeredImage();
      if (image != nullptr && !image->HasNoLayers()) {
        for (int16_t i = 0; i < image->CountLayers(); ++i) {
          const SheetRef& sheet = image->GetSheet(i);
          if (!sheet) continue;
          sheet->Thumbnail().Invalidate(true);
          sheet->MaskThumbnail().Invalidate(true);
        }
      }
      document->RenderCacheAt(kDocumentThumbnailCache).Invalidate(true);
    });
  }
  // A null document with layer -1 tells the listener that the thumbnails of all documents are
  // stale.
  if (const auto& stale = GetLayerListServices().layerThumbnailStale) stale(nullptr, -1, true);
  SyncGuidedLayersPalette();
}

void InstallLayerThumbnails() {
  GetImageViewServices().invalidateLayerThumbnail = InvalidateLayerThumbnail;
  LayerListServices& list = GetLayerListServices();
  list.drawThumbnail = DrawThumbnail;
  list.rescheduleThumbnails = [] {
    if (gUpdater != nullptr) gUpdater->Reschedule();
  };
}
