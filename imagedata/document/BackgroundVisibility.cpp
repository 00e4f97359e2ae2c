/*
 * Looks through the visible layers for one that would cover the background completely, and stops
 * at the first it finds.
 */
#include "imagedata/document/BackgroundVisibility.h"

#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/SheetOptions.h"

bool LayersShowBackground(const TLayeredImage& image) {
  const int16_t count = image.CountLayers();
  for (int16_t i = 0; i < count; ++i) {
    if (!image.IsLayerVisible(i)) continue;
    SheetOptions options;
    image.GetLayerOptions(i, options);
    if (options.blendMode == kBlendNormal && options.opacity == 255 && !image.LayerHasTransparency(i)) return false;
  }
  // Also reached when no layer is visible at all.
  return true;
}
