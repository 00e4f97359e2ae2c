#pragma once
// Planes reduced to the size of a thumbnail: laid over the channel's
// background where the layer is transparent, brought to 8 bits, resampled
// and sharpened a little.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

// A new 8-bit plane of the size (v rows, h columns). Index planes are
// sampled without interpolation or sharpening. Polls for cancel.
PlaneRef ReducePlaneForThumbnail(const PlaneRef& source, const PlaneRef& transparency, LongPoint size,
                                 uint8_t background, bool index);
// Makes it the reduction that render caches use.
void InstallThumbnailReduction();
