/*
 * Keeps one thumbnail size for the whole program and marks cached layer, mask and document
 * pictures stale across the open documents, then asks for the Layers palette to be synchronised.
 * Setting the size invalidates nothing by itself, so stale pictures need a separate call.
 */
#include "views/palettes/LayerThumbnails.h"

#include "framework/application/Application.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"

namespace {

int16_t gThumbnailSize = 1;

}  // namespace

int16_t LayerThumbnailSize() { return gThumbnailSize; }

void SetLayerThumbnailSize(int16_t size) { gThumbnailSize = size; }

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
      // Done outside the layer test, so a document without layers has its own thumbnail marked
      // too.
      document->RenderCacheAt(kDocumentThumbnailCache).Invalidate(true);
    });
  }
  if (const auto& sync = GetImageViewServices().syncLayersPalette) sync();
}
