#pragma once
// Mask arithmetic on 8-bit planes: the product of two masks, pixel by pixel,
// over a rectangle. Tiles that are uniformly 0 or 255 cost no pixel work.
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

// destination = round(a x b / 255). The destination may be a or b.
void MaskPlaneInto(const PlaneRef& a, const PlaneRef& b, const PlaneRef& destination, const LongRect& rect);
// The same on 255 - a and 255 - b where asked, the result inverted where
// asked; with no flag set it is MaskPlaneInto.
void MaskPlaneIntoEx(const PlaneRef& a, const PlaneRef& b, const PlaneRef& destination, const LongRect& rect,
                     bool invertA, bool invertB, bool invertResult);

// An empty reference when the mask is 0 everywhere inside its bounds, else
// the mask itself or a copy trimmed to its non-zero pixels.
void SimplifyMaskPlane(PlaneRef& out, const PlaneRef& mask);
// Whether the mask (inverted where asked) is 0, or 255, everywhere inside
// the rectangle.
void GetMaskUniformity(const PlaneRef& mask, const LongRect& rect, bool& allZero, bool& all255, bool invert);
