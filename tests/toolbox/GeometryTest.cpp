/*
 * Pins the conventions of the 16-bit, 32-bit and floating-point points and rectangles, and of
 * splitting Bezier segments at their extrema. Points are written v first and rectangles top, left,
 * bottom, right, while some functions take h first, so many cases use unequal values that would
 * expose a swap. Bezier splitting calls through a shared table of routines, which BezierTest fills
 * before each test and empties afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/FailureTesting.h"
#include "toolbox/GeometryBezier.h"
#include "toolbox/LongRect.h"
#include "toolbox/RealPoint.h"
#include "toolbox/ShortRect.h"

namespace {

TEST(ShortRectTest, ArgumentOrderPackingAndWrapAround) {
  ShortRect r;
  SetShortRect(r, 1, 2, 3, 4);  // left, top, right, bottom
  EXPECT_EQ(r, (ShortRect{2, 1, 4, 3}));
  EXPECT_EQ(r.Size(), (ShortPoint{2, 2}));
  // The first coordinate goes into the low 16 bits and the second into the high ones.
  EXPECT_EQ((ShortPoint{1, 2}).Packed(), 0x00020001u);
  EXPECT_EQ(ShortPoint::FromPacked(0xFFFF0002u), (ShortPoint{2, -1}));
  EXPECT_EQ((ShortPoint{32767, 0}).Add({1, 0}), (ShortPoint{-32768, 0}));
  ShortRect grown{10, 10, 20, 30};
  // The horizontal inset comes first. The negative value widens the rectangle from 20 to 24, while
  // 3 takes its height from 10 to 4.
  InsetShortRect(grown, -2, 3);
  EXPECT_EQ(grown, (ShortRect{13, 8, 17, 32}));
  EXPECT_EQ(grown.Extent(1), 24);
  EXPECT_EQ(grown.Extent(0), 4);
}

TEST(ShortRectTest, ContainmentIsHalfOpenAndEmptinessNeedsArea) {
  ShortRect r{0, 0, 10, 10};
  EXPECT_TRUE(r.ContainsPoint({0, 0}));
  EXPECT_FALSE(r.ContainsPoint({10, 5}));
  EXPECT_FALSE(r.ContainsPoint({5, 10}));
  // Containing a rectangle compares edges, so one of equal size fits although its bottom and right
  // edges are not contained points.
  EXPECT_TRUE(r.ContainsRect({0, 0, 10, 10}));
  EXPECT_FALSE(r.ContainsRect({0, 0, 11, 10}));
  EXPECT_TRUE((ShortRect{5, 5, 5, 9}).IsEmpty());
  // Ordered only requires that no edge pair is reversed, so a rectangle of zero height is ordered
  // and empty at once.
  EXPECT_TRUE((ShortRect{5, 5, 5, 9}).IsOrdered());
  EXPECT_FALSE((ShortRect{5, 5, 4, 9}).IsOrdered());
}

TEST(ShortRectTest, IntersectionOfRectanglesSharingAnEdge) {
  ShortRect a{0, 0, 10, 10};
  ShortRect b{0, 10, 10, 20};
  EXPECT_EQ(a.Intersect(b), (ShortRect{0, 10, 10, 10}));  // zero width on the edge
  EXPECT_EQ(a.Intersect({20, 20, 30, 30}), ShortRect{});
  // Starts out non-zero to show that a failed intersection clears the result. Unlike Intersect,
  // this function does not accept a shared edge as an overlap.
  ShortRect result{1, 1, 1, 1};
  EXPECT_FALSE(IntersectShortRects(a, b, result));
  EXPECT_EQ(result, ShortRect{});
  EXPECT_TRUE(IntersectShortRects(a, {5, 5, 15, 15}, result));
  EXPECT_EQ(result, (ShortRect{5, 5, 10, 10}));
  EXPECT_EQ(a.Union({20, -5, 25, 3}), (ShortRect{0, -5, 25, 10}));
}

TEST(LongRectTest, ConversionTo16BitsClampsOrKeepsLowBits) {
  LongRect r{-40000, 5, 40000, 70000};
  EXPECT_EQ(r.ToShortRect(), (ShortRect{-32768, 5, 32767, 32767}));
  // Keeping the low 16 bits turns 40000 into -25536 and 70000 into 4464.
  EXPECT_EQ(r.ToShortRectUnclamped(), (ShortRect{int16_t(-40000), 5, int16_t(40000), int16_t(70000)}));
  EXPECT_EQ((LongPoint{70000, -1}).ToShortPoint(), (ShortPoint{int16_t(70000), -1}));
  EXPECT_EQ(LongRect::FromShortRect({1, 2, 3, 4}), (LongRect{1, 2, 3, 4}));
}

TEST(LongRectTest, BuildingMovingAndCombining) {
  // Any two opposite corners will do; each axis is put in order separately.
  EXPECT_EQ(LongRect::FromPoints({10, 20}, {5, 30}), (LongRect{5, 20, 10, 30}));
  LongRect r{0, 0, 10, 10};
  EXPECT_EQ(r.OffsetCopy({2, 3}), (LongRect{2, 3, 12, 13}));
  EXPECT_EQ(r.OffsetBackCopy({2, 3}), (LongRect{-2, -3, 8, 7}));
  // The right edge becomes 20, not 21, so the added point lies on an edge that HasPoint does not
  // count as inside.
  EXPECT_EQ(r.UnionWithPoint({-5, 20}), (LongRect{-5, 0, 10, 20}));
  // Takes h before v, so the left and right edges move by 1 and the top and bottom by 2.
  r.Inset(1, 2);
  EXPECT_EQ(r, (LongRect{2, 1, 8, 9}));
  EXPECT_EQ(r.Size(), (LongPoint{6, 8}));
  LongPoint p{100, -100};
  p.PinIntoRect({0, 0, 10, 10});
  EXPECT_EQ(p, (LongPoint{10, 0}));  // both ends included
  EXPECT_TRUE((LongRect{0, 0, 10, 10}).HasPoint({9, 0}));
  EXPECT_FALSE((LongRect{0, 0, 10, 10}).HasPoint({0, 10}));
}

TEST(LongRectTest, IntersectionOfRectanglesSharingAnEdge) {
  LongRect a{0, 0, 10, 10};
  LongRect b{10, 0, 20, 10};
  EXPECT_EQ(a.Intersect(b), (LongRect{10, 0, 10, 10}));
  LongRect result{1, 1, 1, 1};
  EXPECT_FALSE(a.IntersectChecked(b, result));
  EXPECT_EQ(result, LongRect{});
  EXPECT_TRUE(a.IntersectChecked({5, 5, 15, 15}, result));
  EXPECT_EQ(result, (LongRect{5, 5, 10, 10}));
}

TEST(LongRectTest, SubpixelConversions) {
  // There are 32 subpixels to a pixel. The top left is rounded down and the bottom right up, so
  // that partly covered pixels are included: 33 ends at 2.
  EXPECT_EQ(SubpixelRectToLongRect({1, 1, 33, 33}), (LongRect{0, 0, 2, 2}));
  // Rounds down, not towards zero, so -1 belongs to pixel -1.
  EXPECT_EQ(SubpixelPointToLong({-1, 31}), (LongPoint{-1, 0}));
  // Half a pixel, 16, goes up to the next one, while 15 stays.
  EXPECT_EQ(SubpixelPointToLongRounded({16, 15}), (LongPoint{1, 0}));
  EXPECT_EQ(SubpixelPointToLongCeiling({1, -31}), (LongPoint{1, 0}));
  EXPECT_EQ(LongPointToSubpixel({-2, 3}), (LongPoint{-64, 96}));
  EXPECT_EQ(LongRectToSubpixel({1, 2, 3, 4}), (LongRect{32, 64, 96, 128}));
}

TEST(LongRectTest, ScaleByZoom) {
  LongRect r{-1, -1, 1, 1};
  // A negative zoom divides. Rectangles grow outwards to whole units, so a third of {-1, -1, 1, 1}
  // does not collapse to nothing.
  r.ScaleByZoom(-3);
  EXPECT_EQ(r, (LongRect{-1, -1, 1, 1}));
  r = {3, 3, 4, 4};
  r.ScaleByZoom(-3);
  EXPECT_EQ(r, (LongRect{1, 1, 2, 2}));
  r = {3, 3, 4, 4};
  r.ScaleByZoom(2);
  EXPECT_EQ(r, (LongRect{6, 6, 8, 8}));
  LongPoint p{-4, 4};
  // A point is truncated towards zero instead: -4 / 3 gives -1, where rounding down would give -2.
  p.ScaleByZoom(-3);
  EXPECT_EQ(p, (LongPoint{-1, 1}));
  p = {5, 5};
  p.ScaleByZoomXY(ZoomPair::FromPacked(0xFFFE0003u));  // v x 3, h / 2
  EXPECT_EQ(p, (LongPoint{15, 2}));
  p.ScaleByZoom(0);  // no zoom at all leaves the point alone
  EXPECT_EQ(p, (LongPoint{15, 2}));
}

TEST(RealPointTest, VectorArithmetic) {
  RealPoint zero;
  // A vector of length 0 has no direction and must stay zero instead of being divided by its
  // length.
  zero.Normalize();
  EXPECT_EQ(zero, RealPoint{});
  RealPoint p;
  p.Set(3.0, 4.0);  // h, v
  EXPECT_EQ(p.v, 4.0);
  EXPECT_EQ(p.LengthSquared(), 25.0);
  p.Normalize();
  EXPECT_DOUBLE_EQ(p.h, 0.6);
  RealPoint half;
  half.Set(-2.5, 2.5);
  // Halves go away from zero on both sides, and the result lists v first although Set takes h
  // first.
  EXPECT_EQ(half.RoundToLong(), (LongPoint{3, -3}));
  half.Set(1e12, -1e12);
  // Values beyond 32 bits are pinned to the nearest limit.
  EXPECT_EQ(half.RoundToLong(), (LongPoint{INT32_MIN, INT32_MAX}));
  RealRect u = RealRect::FromLongRect({0, 0, 1, 1}).Union({-1.5, 0.5, 0.5, 2.0});
  EXPECT_EQ(u, (RealRect{-1.5, 0.0, 1.0, 2.0}));
}

// Stand-ins for the pixel layer's cells, in floating point: the zero of the
// quadratic Bezier d1, d2, d3 nearest after 0 on [0, 1).
int32_t TestInterpolate(int32_t a, int32_t b, Fract f) {
  // Subtracting in double keeps b - a from overflowing when the two lie far apart.
  return int32_t(std::lround(a + (double(b) - a) * FractToDouble(f)));
}

Fract TestExtremum(int32_t d1, int32_t d2, int32_t d3) {
  // Writes the quadratic Bezier as a*t^2 + b*t + c. For 3000, -6000, 3000 this is 18000, -18000,
  // 3000 with roots near 0.211 and 0.789, and the smaller is returned.
  double a = double(d1) - 2.0 * d2 + d3, b = 2.0 * (double(d2) - d1), c = d1;
  std::vector<double> roots;
  // Without a square term one linear root is left at most. Below, a discriminant of 0 is passed
  // over, since there the quadratic touches zero without changing sign.
  if (a == 0) {
    if (b != 0) roots.push_back(-c / b);
  } else if (double disc = b * b - 4 * a * c; disc > 0) {
    roots.push_back((-b - std::sqrt(disc)) / (2 * a));
    roots.push_back((-b + std::sqrt(disc)) / (2 * a));
  }
  // 2.0 lies outside the accepted range, so it still stands if no root qualifies and the result is
  // -1.
  double best = 2.0;
  for (double t : roots)
    if (t > 1e-9 && t < 1.0) best = std::min(best, t);
  return best < 1.0 ? DoubleToFract(best) : -1;
}

// Fills the shared table for each test and empties it again, because the test without routines
// depends on finding it empty.
class BezierTest : public testing::Test {
 protected:
  void SetUp() override { BezierRoutines() = {TestInterpolate, TestExtremum}; }
  void TearDown() override { BezierRoutines() = {}; }
};

TEST(BezierRoutinesTest, SplittingWithoutThePixelRoutinesIsUnimplemented) {
  std::vector<LongPoint> points = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  std::vector<LongPoint> out;
  EXPECT_FAILURE(kUnimplemented, SplitBezierAtExtremaA(points, 1, out));
}

TEST_F(BezierTest, SegmentWithTwoExtremaOfVBecomesThreeWithHorizontalJoints) {
  // An S-shaped segment: v rises above both ends, then falls below them.
  std::vector<LongPoint> points = {{0, 0}, {3000, 1000}, {-3000, 2000}, {0, 3000}};
  std::vector<LongPoint> out;
  // Neighbouring segments share their end point, so three segments take 3 * 3 + 1 = 10 points.
  ASSERT_EQ(SplitBezierAtExtremaA(points, 1, out), 3);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out.front(), points.front());
  EXPECT_EQ(out.back(), points.back());
  // At an extremum of v the tangent is horizontal, so the control points on both sides have the v
  // of the joint; rounding may move them by 1.
  for (int joint : {3, 6}) {
    EXPECT_LE(std::abs(out[joint - 1].v - out[joint].v), 1) << joint;
    EXPECT_LE(std::abs(out[joint + 1].v - out[joint].v), 1) << joint;
  }
  EXPECT_GT(out[3].v, 800);  // the peaks of this curve lie at about +-866
  EXPECT_LT(out[6].v, -800);
  // Along h the same segment is monotonic and stays whole.
  ASSERT_EQ(SplitBezierAtExtremaB(points, 1, out), 1);
  EXPECT_EQ(out, points);
}

TEST_F(BezierTest, SegmentsWithOneOrNoExtremum) {
  // In the first segment v runs 0, 0, 1000, 1000. Its slope is zero only at the two ends, which do
  // not count as places to split.
  std::vector<LongPoint> points = {{0, 0}, {0, 1000}, {1000, 2000}, {1000, 3000},
                                   {2000, 3000}, {2000, 4000}, {0, 5000}};
  std::vector<LongPoint> out;
  EXPECT_EQ(SplitBezierAtExtremaA(points, 2, out), 3);  // monotonic, then one peak
  EXPECT_EQ(out.size(), 10u);
  // Seven points make two segments, so asking for five must not read past the end of the vector.
  EXPECT_EQ(SplitBezierAtExtremaA(points, 5, out), 3);  // only the segments given
}

}  // namespace
