#pragma once
// Values that fall off with distance from the high ones: every pixel of the
// plane becomes at least each neighbour's value less a step per pixel of
// horizontal plus vertical distance. Used for Border's soft band and for
// the fringe weights of Defringe.
#include <cstdint>

#include "imagedata/TiledPlane.h"

// Four one-dimensional passes (along each row both ways, then down each
// column both ways) over the box of the plane's pixels below 255 grown by
// one; each pass sets a pixel to max(pixel, previous pixel - step), never
// below 0.
void SpreadDown(const PlaneRef& plane, int16_t step);
