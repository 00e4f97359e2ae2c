// Cubic Bezier curves: flattening, stroking and filling, and fitting curves
// to point lists.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "pixels/PathSuite.h"
#include "pixels/PixelServices.h"
#include "tests/pixels/PathTestSupport.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

class BezierPaths : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

// Returns the points written through the cursor, which the routine advances past the last one. The
// start point is not among them, so a caller that wants the whole polyline must add control[0]
// itself. The buffer holds one point more than the 128 that the tests allow.
std::vector<LongPoint> Flatten(const std::vector<LongPoint>& control, const LongRect& clip) {
  std::vector<LongPoint> out(129);
  LongPoint* cursor = out.data();
  path::FlattenBezier::Call(control.data(), &clip, &cursor);
  out.resize(size_t(cursor - out.data()));
  return out;
}

// The exact curve in floating point, as a reference for the integer routines. Rounding to whole
// units moves a point by up to half a unit on each axis.
LongPoint PointOn(const std::vector<LongPoint>& p, double t) {
  const double s = 1 - t;
  auto at = [&](double a, double b, double c, double d) {
    return s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d;
  };
  return {int32_t(std::lround(at(p[0].v, p[1].v, p[2].v, p[3].v))),
          int32_t(std::lround(at(p[0].h, p[1].h, p[2].h, p[3].h)))};
}

// Projects p onto every segment and keeps the least distance. Clamping t holds the foot of the
// projection between the segment's ends, and a segment of no length is treated as its start point
// rather than divided by zero. A list of fewer than two points gives 1e300, which fails any upper
// bound.
double DistanceToPolyline(LongPoint p, const std::vector<LongPoint>& line) {
  double best = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double av = line[i].v, ah = line[i].h, bv = line[i + 1].v - av, bh = line[i + 1].h - ah;
    const double length = bv * bv + bh * bh;
    double t = length == 0 ? 0 : ((p.v - av) * bv + (p.h - ah) * bh) / length;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(p.v - (av + t * bv), p.h - (ah + t * bh)));
  }
  return best;
}

// Reaches past the largest control points used below, 1 << 22, so clipping never cuts a
// subdivision short.
const LongRect kEverywhere{-(1 << 24), -(1 << 24), 1 << 24, 1 << 24};

TEST_F(BezierPaths, FlatAndOutsideCurvesGiveTheirEndPointAlone) {
  const std::vector<LongPoint> straight = {{0, 0}, {320, 320}, {640, 640}, {960, 960}};
  EXPECT_EQ(Flatten(straight, kEverywhere), (std::vector<LongPoint>{{960, 960}}));

  // Both end points left of the clip: no subdivision however curved.
  const std::vector<LongPoint> beside = {{0, -5000}, {1600, 30000}, {1600, 30000}, {3200, -5000}};
  EXPECT_EQ(Flatten(beside, {0, 0, 3200, 3200}), (std::vector<LongPoint>{{3200, -5000}}));
}

TEST_F(BezierPaths, FlatteningFollowsTheCurveWithinAboutAPixel) {
  const std::vector<LongPoint> curve = {{0, 0}, {6400, 0}, {6400, 6400}, {0, 12800}};
  std::vector<LongPoint> flat = Flatten(curve, kEverywhere);
  ASSERT_GE(flat.size(), 8u);
  EXPECT_LE(flat.size(), 128u);
  EXPECT_EQ(flat.back(), curve[3]);
  // Without the start point the first chord would be missing, and samples near t = 0 would be
  // measured against the wrong segment.
  flat.insert(flat.begin(), curve[0]);
  // Coordinates are in 1/32 pixel, so 48 allows a pixel and a half, PointOn's rounding included.
  for (int i = 0; i <= 200; ++i)
    EXPECT_LT(DistanceToPolyline(PointOn(curve, i / 200.0), flat), 48.0) << i;

  // Even a wild curve stops at 128 points.
  const std::vector<LongPoint> wild = {{0, 0}, {1 << 22, -(1 << 22)}, {-(1 << 22), 1 << 22}, {32, 32}};
  EXPECT_LE(Flatten(wild, kEverywhere).size(), 128u);
}

TEST_F(BezierPaths, FilledCurvesCoverTheirArea) {
  // A circle of radius 40 pixels from four cubics, centred at (50, 50).
  const double r = 40 * 32, c = 50 * 32, k = 0.5522847498 * r;
  auto p = [](double v, double h) { return LongPoint{int32_t(std::lround(v)), int32_t(std::lround(h))}; };
  const std::vector<std::vector<LongPoint>> quarters = {
      {p(c - r, c), p(c - r, c + k), p(c - k, c + r), p(c, c + r)},
      {p(c, c + r), p(c + k, c + r), p(c + r, c + k), p(c + r, c)},
      {p(c + r, c), p(c + r, c - k), p(c + k, c - r), p(c, c - r)},
      {p(c, c - r), p(c - k, c - r), p(c - r, c - k), p(c - r, c)}};
  ScopedRunBuffer runs;
  const LongRect rect{0, 0, 100, 100};
  // The caller owns the table's memory and asks for its size first. The same 8 and {4, 4} must go
  // to the size call and to the set-up; 4 x 4 samples make 16 the count of a fully covered pixel.
  std::vector<uint8_t> table(size_t(path::EdgeTableSize::Call(100, 8, {4, 4})));
  auto* edges = reinterpret_cast<EdgeTable*>(table.data());
  path::InitEdgeTable::Call(edges, &rect, 8, {4, 4});
  // Each pass works on a copy, so the stroking below starts from the same control points.
  for (auto quarter : quarters) path::AddBezierEdges::Call(edges, quarter.data());
  // Crossings are resolved once all four quarters are in, as the inside of a row lies between
  // edges of different quarters.
  path::ResolveCrossings::Call(edges, true);
  std::vector<uint8_t> coverage(100 * 100, 0);
  path::AccumulateCoverage::Call(edges, coverage.data(), &rect, 100);
  SaveCoverage("path-circle-filled.png", coverage.data(), 100, 100, 16);
  double area = 0;
  for (uint8_t count : coverage) area += count / 16.0;
  // The area is about 5027 pixels, so half a percent allows an error of 25.
  EXPECT_NEAR(area, std::numbers::pi * 40 * 40, 0.005 * std::numbers::pi * 40 * 40);
  EXPECT_EQ(coverage[50 * 100 + 50], 16);
  EXPECT_EQ(coverage[5 * 100 + 5], 0);

  // Stroked, the same circle is a closed ring: every row from 10 to 89 has
  // pixels on both sides of the centre, and none near it.
  TestMask mask(rect);
  for (auto quarter : quarters) path::StrokeBezier::Call(mask.get(), &rect, quarter.data());
  mask.Save("path-circle-stroked.png");
  // The rows at the very top and bottom are left out: the ring runs nearly level there and need
  // not have pixels on both sides of column 50.
  for (int32_t v = 11; v < 89; ++v) {
    int left = 0, right = 0;
    for (int32_t h = 0; h < 100; ++h)
      if (mask.Bit(v, h)) (h < 50 ? left : right)++;
    EXPECT_GE(left, 1) << v;
    EXPECT_GE(right, 1) << v;
  }
  EXPECT_FALSE(mask.Bit(50, 50));
  EXPECT_TRUE(mask.GuardsIntact());
}

// One call of the fitting callback. The points are copied, so a record doesn't depend on how long
// the callback's pointers stay valid.
struct Emitted {
  int32_t first;
  uint8_t smoothStart, smoothEnd;
  LongPoint c1, c2, end;
};

int16_t Record(int32_t first, uint8_t smoothStart, uint8_t smoothEnd, const LongPoint* c1,
               const LongPoint* c2, const LongPoint* end, void* user) {
  static_cast<std::vector<Emitted>*>(user)->push_back({first, smoothStart, smoothEnd, *c1, *c2, *end});
  // Zero lets the fit go on; the answer of StopWith18 ends it.
  return 0;
}

TEST_F(BezierPaths, FittingTwoPointsGivesStraightSegments) {
  const std::vector<LongPoint> points = {{0, 0}, {30, 60}};
  std::vector<Emitted> segments;
  // The tolerance is a 16.16 fixed-point number, here 2 units. The list is taken as closed, so two
  // points give two segments, there and back.
  EXPECT_EQ(path::FitBezierCurves::Call(points.data(), 2, 2 << 16, &Record, &segments), 0);
  ASSERT_EQ(segments.size(), 2u);
  // Sorting by first point keeps the checks independent of the order in which segments are
  // emitted.
  std::sort(segments.begin(), segments.end(), [](auto& a, auto& b) { return a.first < b.first; });
  const Emitted& s = segments[0];
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.smoothStart, 0);
  EXPECT_EQ(s.smoothEnd, 0);
  // A straight segment has its handles at one and two thirds of the way: (30, 60) gives (10, 20)
  // and (20, 40).
  EXPECT_EQ(s.c1, (LongPoint{10, 20}));
  EXPECT_EQ(s.c2, (LongPoint{20, 40}));
  EXPECT_EQ(s.end, (LongPoint{30, 60}));
  EXPECT_EQ(segments[1].end, (LongPoint{0, 0}));  // closed: back to the first point
}

TEST_F(BezierPaths, FittedCurvesFollowTheirPoints) {
  // 72 points around a circle of radius 100 pixels, fitted to within a pixel.
  std::vector<LongPoint> points;
  for (int i = 0; i < 72; ++i) {
    const double a = 2 * std::numbers::pi * i / 72;
    points.push_back({int32_t(std::lround(3200 * std::sin(a))), int32_t(std::lround(3200 * std::cos(a)))});
  }
  const Fixed tolerance = 32 << 16;
  std::vector<Emitted> segments;
  ASSERT_EQ(path::FitBezierCurves::Call(points.data(), 72, tolerance, &Record, &segments), 0);
  EXPECT_LE(segments.size(), 6u);
  std::sort(segments.begin(), segments.end(), [](auto& a, auto& b) { return a.first < b.first; });
  EXPECT_EQ(segments.front().first, 0);
  for (size_t s = 0; s < segments.size(); ++s) {
    const int32_t from = segments[s].first;
    // The last segment runs to index 72, which wraps round to point 0.
    const int32_t to = s + 1 < segments.size() ? segments[s + 1].first : 72;
    EXPECT_EQ(segments[s].end, points[size_t(to % 72)]) << "segment " << s;
    // Each point of the range lies near the fitted curve.
    const LongPoint start = points[size_t(from)];
    std::vector<LongPoint> curve;
    const std::vector<LongPoint> control = {start, segments[s].c1, segments[s].c2, segments[s].end};
    for (int i = 0; i <= 400; ++i) curve.push_back(PointOn(control, i / 400.0));
    // Both ends are included, so shared points are checked against both neighbours. 33 is the
    // tolerance of 32 units plus one for the rounded samples.
    for (int32_t i = from; i <= to; ++i)
      EXPECT_LT(DistanceToPolyline(points[size_t(i % 72)], curve), 33.0) << "segment " << s << " point " << i;
    // A circle has no corners; its tangents follow it also at its extrema.
    EXPECT_EQ(segments[s].smoothStart, 1);
    EXPECT_EQ(segments[s].smoothEnd, 1);
  }
}

int16_t StopWith18(int32_t, uint8_t, uint8_t, const LongPoint*, const LongPoint*, const LongPoint*, void* user) {
  ++*static_cast<int*>(user);
  return 18;
}

TEST_F(BezierPaths, FittingStopsOnTheCallbacksAnswerOrACancel) {
  std::vector<LongPoint> points;
  // A sawtooth that falls from 600 to 0 after every seventh point can't be one curve within a
  // single unit, so a count of 1 below shows that the fit really stopped early.
  for (int i = 0; i < 40; ++i) points.push_back({(i % 7) * 100, i * 50});
  int calls = 0;
  EXPECT_EQ(path::FitBezierCurves::Call(points.data(), 40, 1 << 16, &StopWith18, &calls), 18);
  EXPECT_EQ(calls, 1);

  ScopedPixelServices services;
  // The failure raised inside the fit must come back as a return value instead of passing through
  // to the caller. The empty list shows that a poll which allows cancelling comes before the first
  // segment is emitted.
  services->pollEventsAndCheckCancel = [](bool allowCancel) {
    if (allowCancel) RaiseFailure(0, 0);
  };
  std::vector<Emitted> segments;
  EXPECT_EQ(path::FitBezierCurves::Call(points.data(), 40, 1 << 16, &Record, &segments), kUserCancelled);
  EXPECT_TRUE(segments.empty());
}

}  // namespace
