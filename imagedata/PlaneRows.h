#pragma once
// Copies between a rectangle of a plane and contiguous rows in memory: each
// row `rowBytes` long, its first sample at the rectangle's left (at depth 1,
// the high-order bit of the row's first byte; the bits past the rectangle in
// the last byte are 0 when copied out).
#include <cstdint>

#include "toolbox/LongRect.h"

class TTiledPlane;

void CopyPlaneRowsOut(const TTiledPlane& plane, const LongRect& rect, uint8_t* rows, int32_t rowBytes);
void CopyPlaneRowsIn(TTiledPlane& plane, const LongRect& rect, const uint8_t* rows, int32_t rowBytes);
