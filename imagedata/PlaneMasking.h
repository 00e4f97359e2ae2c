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

// A mask made as small as it can be: no plane when it is 0 everywhere, one
// block of 255 over its non-zero box when that box is all 255, else the
// mask itself or a copy cut to that box. Polls for cancel.
void SimplifyMaskPlane(PlaneRef& out, const PlaneRef& mask);
// Whether the mask (inverted where asked) is 0, or 255, everywhere inside
// the rectangle; uniform tiles answer without being locked, and the walk
// stops once both answers are false. No mask counts as 255 everywhere; an
// empty rectangle answers true twice.
void GetMaskUniformity(const PlaneRef& mask, const LongRect& rect, bool& allZero, bool& all255, bool invert);
