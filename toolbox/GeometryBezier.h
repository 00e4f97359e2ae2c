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
// the pixel routine table; the pixel layer installs its cells here when it
// starts, and until then the defaults below answer.
struct BezierSplitRoutines {
  // a x (1 - f) + b x f for a 2.30 fraction f in 0..1, rounded.
  int32_t (*interpolate)(int32_t a, int32_t b, Fract f);
  // Given the differences of consecutive control values of one coordinate,
  // the 2.30 parameter in [0, 1) of its extremum, or -1 when there is none.
  Fract (*findExtremum)(int32_t d1, int32_t d2, int32_t d3);
};
BezierSplitRoutines& BezierRoutines();

// The default routines, exact in 64 bits. The extremum is the zero of the
// quadratic Bezier with control values d1, d2, d3, found by 30 bisection
// steps.
int32_t InterpolateFractionExact(int32_t a, int32_t b, Fract f);
Fract QuadraticBezierZero(int32_t p0, int32_t p1, int32_t p2);

// Splits each segment at up to two extrema of v (A) or h (B); the other
// coordinate is split at the same parameters. The pieces go to `out` (cleared
// first; a start point and three points per piece); answers the number of
// pieces. Segments beyond the points given are ignored.
int SplitBezierAtExtremaA(std::span<const LongPoint> points, int segmentCount,
                          std::vector<LongPoint>& out);
int SplitBezierAtExtremaB(std::span<const LongPoint> points, int segmentCount,
                          std::vector<LongPoint>& out);
