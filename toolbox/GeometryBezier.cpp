/*
 * Cuts a chain of cubic Bezier segments where one coordinate turns, so that the pieces rise or
 * fall steadily in it. Version A works on v and version B on h. The extremum search and the
 * interpolation are routines held by BezierRoutines, and both must be set before a split.
 */
#include "toolbox/GeometryBezier.h"

#include <algorithm>

#include "toolbox/Failure.h"

namespace {

int32_t Coordinate(LongPoint p, bool vertical) { return vertical ? p.v : p.h; }

// Subtracts as unsigned so that far-apart coordinates wrap instead of overflowing a signed
// integer, which would be undefined.
int32_t Difference(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

LongPoint Lerp(LongPoint a, LongPoint b, Fract t) {
  auto interpolate = BezierRoutines().interpolate;
  // The initializer gives v before h.
  return {interpolate(a.v, b.v, t), interpolate(a.h, b.h, t)};
}

struct Halves {
  LongPoint l1, l2, s, r1, r2;
};

// de Casteljau's construction at t.
Halves SplitAt(LongPoint p0, LongPoint p1, LongPoint p2, LongPoint p3, Fract t) {
  // The left piece is p0, l1, l2, s and the right one s, r1, r2, p3; both share s.
  LongPoint l1 = Lerp(p0, p1, t);
  LongPoint m = Lerp(p1, p2, t);
  LongPoint r2 = Lerp(p2, p3, t);
  LongPoint l2 = Lerp(l1, m, t);
  LongPoint r1 = Lerp(m, r2, t);
  LongPoint s = Lerp(l2, r1, t);
  return {l1, l2, s, r1, r2};
}

int SplitAtExtrema(std::span<const LongPoint> points, int segmentCount,
                   std::vector<LongPoint>& out, bool vertical) {
  out.clear();
  if (!BezierRoutines().interpolate || !BezierRoutines().findExtremum) FailUnimplemented();
  if (points.empty()) return 0;
  // Neighbouring segments share an end point, so 7 points hold (7 - 1) / 3 = 2 segments. A larger
  // count is cut to that.
  int available = int((points.size() - 1) / 3);
  int segments = std::clamp(segmentCount, 0, available);
  auto findExtremum = BezierRoutines().findExtremum;
  auto c = [vertical](LongPoint p) { return Coordinate(p, vertical); };

  out.push_back(points[0]);
  int written = 0;
  for (int i = 0; i < segments; ++i) {
    LongPoint p0 = points[3 * i];
    LongPoint p1 = points[3 * i + 1];
    LongPoint p2 = points[3 * i + 2];
    LongPoint p3 = points[3 * i + 3];
    Fract t = findExtremum(Difference(c(p1), c(p0)), Difference(c(p2), c(p1)),
                           Difference(c(p3), c(p2)));
    // A negative parameter means there is no turn to cut at, so the segment is copied whole.
    if (t < 0) {
      out.insert(out.end(), {p1, p2, p3});
      written += 1;
      continue;
    }
    Halves first = SplitAt(p0, p1, p2, p3, t);
    out.insert(out.end(), {first.l1, first.l2, first.s});
    // The remainder starts at an extremum: its first difference is 0.
    Fract t2 = findExtremum(0, Difference(c(first.r2), c(first.r1)),
                            Difference(c(p3), c(first.r2)));
    if (t2 < 0) {
      out.insert(out.end(), {first.r1, first.r2, p3});
      written += 2;
      continue;
    }
    Halves second = SplitAt(first.s, first.r1, first.r2, p3, t2);
    // Each piece adds three points because its start is already in the list; the result holds 1 +
    // 3 * written points.
    out.insert(out.end(), {second.l1, second.l2, second.s, second.r1, second.r2, p3});
    written += 3;
  }
  return written;
}

}  // namespace

BezierSplitRoutines& BezierRoutines() {
  static BezierSplitRoutines routines;
  return routines;
}

int SplitBezierAtExtremaA(std::span<const LongPoint> points, int segmentCount,
                          std::vector<LongPoint>& out) {
  return SplitAtExtrema(points, segmentCount, out, true);
}

int SplitBezierAtExtremaB(std::span<const LongPoint> points, int segmentCount,
                          std::vector<LongPoint>& out) {
  return SplitAtExtrema(points, segmentCount, out, false);
}
