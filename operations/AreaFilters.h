#pragma once
// Neighbourhood filters on planes.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

// The 3 x 3 sharpening filter over the area, from the source plane into the
// destination plane. Pixels the filter reads beyond the source's bounds take
// the outside value (0..255), or repeat the nearest edge pixel (-1).
void ConvolveBlock(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t outsideValue);
