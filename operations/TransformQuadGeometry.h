#pragma once
// The free-transform box: four corners (top-left, top-right, bottom-right,
// bottom-left of the source rectangle's images) in 1/32 pixel on the shape
// and in whole pixels in commands and trackers, the hit test of a mouse
// point against them, and the images of a sub-rectangle under the
// projective map from the whole rectangle onto the box.
#include <array>
#include <cstdint>

#include "toolbox/LongRect.h"
#include "toolbox/RealPoint.h"

using QuadCorners = std::array<LongPoint, 4>;

QuadCorners QuadToFixed(const QuadCorners& pixels);
// (value + 16) >> 5 per coordinate.
QuadCorners QuadToPixels(const QuadCorners& fixed);
// The corners of a rectangle in the corner order.
QuadCorners QuadOfRect(const LongRect& rect);
LongRect QuadBounds(const QuadCorners& corners);

// A view point (relative to the image origin) in 1/32 image pixels at the
// zoom, and the corner tolerance there: 8 screen pixels in 1/32 image
// pixels.
LongPoint ViewPointToQuadUnits(LongPoint point, int16_t zoom);
int32_t QuadHitTolerance(int16_t zoom);

struct QuadHit {
  bool corner = false;
  int16_t index = -1;
  bool inside = false;
};
// Corners and point in 1/32 pixel. The nearest corner within the tolerance
// by the octagonal distance wins, the later one on equal distances; without
// a corner, the even-odd rule over the edges says whether the point is
// inside.
QuadHit HitTestQuad(const QuadCorners& corners, LongPoint point, int32_t tolerance);

// The images of the sub-rectangle's corners (in the corner order) under
// the map from the whole rectangle onto the corners (pixels); three corners
// in line raise 1.
std::array<RealPoint, 4> MapQuadCorners(const LongRect& sub, const LongRect& whole, const QuadCorners& corners);
// Their bounding rectangle, each bound rounded half away from zero.
LongRect MapRectBoundsThroughQuad(const LongRect& sub, const LongRect& whole, const QuadCorners& corners);
