// A working copy of an area of a document for an image operation.
#include "imagedata/ChannelMasks.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"

void NewLayeredImageForArea(LayeredImageRef& out, TImageDocument* document, const LongRect& rect) {
  const TLayeredImage& source = *document->GetLayeredImage();
  ChannelMaskBits mask = FirstChannelsMask(document->GetStoredChannelCount());
  if (!source.HasNoLayers()) mask |= ChannelMask(kTransparencySlot);
  ChannelPlanes planes;
  AllocateChannelPlanes(planes, mask, rect, document->Depth());
  // Held here until complete: a failure on the way frees the half-made image.
  LayeredImageRef image;
  NewLayeredImageFromPlanes(image, document, planes);
  if (!source.HasNoLayers()) {
    for (int16_t i = 0; i < source.CountLayers(); ++i) {
      SheetRef twin;
      source.GetSheet(i)->NewLike(twin, rect, true);
      image->InsertLayer(i, twin, source.GetLayerListFlag(i));
    }
    image->SetCurrentLayer(source.GetCurrentLayerIndex(), false);
  }
  out = image;
}
