#pragma once
// How each transform's corners follow a dragged corner (whole pixels, the
// corner order of the transform box): Distort keeps the box convex and
// within 30000 pixels, Perspective moves a side symmetrically about its
// centre, Skew moves a side (or one corner) along its own direction, Free
// Resize spans a rectangle from the opposite corner, Free Rotate turns the
// area's corners about its centre.
#include <cstdint>

#include "operations/TransformQuadGeometry.h"

QuadCorners DistortCorners(const QuadCorners& start, int16_t k, LongPoint delta);

// The axis a perspective or skew drag takes the first time it passes the
// hysteresis: vertical when it moved less across than down (ties across).
bool DragIsVertical(LongPoint delta);
QuadCorners PerspectiveCorners(const QuadCorners& start, int16_t k, LongPoint delta, bool vertical);
// A whole side moves during the first drag or with Shift, else the dragged
// corner alone.
QuadCorners SkewCorners(const QuadCorners& start, int16_t k, LongPoint delta, bool vertical, bool wholeSide);

struct FreeResizeResult {
  QuadCorners corners;
  // In 1/32 pixel, and in tenths of a percent of the area's size.
  LongPoint size;
  int32_t verticalScale = 1000, horizontalScale = 1000;
};
// `area` is the transform's source rectangle; proportions kept with Shift
// (or in the guided resize mode).
FreeResizeResult FreeResizeCorners(const QuadCorners& start, const LongRect& area, int16_t k, LongPoint delta,
                                   bool keepProportions);

// The area's corners (1/32 pixel) turned by the angle (degrees, clockwise on
// screen) about its centre, rounded half away from zero.
QuadCorners RotatedQuadCorners(const LongRect& area, double degrees);
// The angle of a drag from the grab point: with Shift a multiple of 15.
double RotationAngleDegrees(const LongRect& area, LongPoint grab, LongPoint point, bool snap);
