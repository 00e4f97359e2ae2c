#pragma once
// Splitting of cubic Bezier point lists at the extrema of one coordinate, so
// that every piece is monotonic in it.
//
// A point list is a start point followed by three points per segment: two
// control points and the end point.
#include <cstdint>
#include <span>
#include <vector>

#include "toolbox/Fixed.h"
#include "toolbox/LongRect.h"

// The two arithmetic routines the splitting goes through. They are cells of
// the pixel routine table: the pixel layer installs them here when its tables
// start. Splitting before that raises 0x8001.
struct BezierSplitRoutines {
  // a x (1 - f) + b x f for a 2.30 fraction f in 0..1, rounded.
  int32_t (*interpolate)(int32_t a, int32_t b, Fract f) = nullptr;
  // Given the differences of consecutive control values of one coordinate,
  // the 2.30 parameter in [0, 1) of its extremum, or -1 when there is none.
  Fract (*findExtremum)(int32_t d1, int32_t d2, int32_t d3) = nullptr;
};
BezierSplitRoutines& BezierRoutines();

// Splits each segment at up to two extrema of v (A) or h (B); the other
// coordinate is split at the same parameters. The pieces go to `out` (cleared
// first; a start point and three points per piece); answers the number of
// pieces. Segments beyond the points given are ignored.
int SplitBezierAtExtremaA(std::span<const LongPoint> points, int segmentCount,
                          std::vector<LongPoint>& out);
int SplitBezierAtExtremaB(std::span<const LongPoint> points, int segmentCount,
                          std::vector<LongPoint>& out);
