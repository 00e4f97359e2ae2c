// The geometric engines: angles split into exact turns, quarter turns and
// flips as exact copies (8-bit and 1-bit), rotation by any angle, the
// projective mapping of a rectangle onto a quadrilateral and the trapezoids
// of a perspective.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "framework/prefs/GeneralPreferences.h"
#include "operations/GeometricTransforms.h"
#include "operations/Resampling.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace {

// Fixes the interpolation preference for the tests that resample and restores the preferences
// before the base class tears down. ExpectMapped checks the exact copies: a test states, for each
// destination pixel, which source pixel it must equal.
class GeometricTransformsTest : public PlaneTest {
 protected:
  void SetUp() override {
    PlaneTest::SetUp();
    saved_ = CurrentPreferences();
    SetInterpolationPreference(kInterpolateByRatio);
  }
  void TearDown() override {
    CurrentPreferences() = saved_;
    PlaneTest::TearDown();
  }

  // Every pixel of the destination against the source pixel the mapping
  // names.
  static void ExpectMapped(const TTiledPlane& destination, const TTiledPlane& source,
                           const std::function<LongPoint(int32_t, int32_t)>& from) {
    // Both planes are addressed from their own top left corner, so a mapping needs no knowledge of
    // where either plane lies. Mismatches are counted to give one failure instead of one per
    // pixel.
    const LongRect& d = destination.Bounds();
    int wrong = 0;
    for (int32_t y = d.top; y < d.bottom; ++y)
      for (int32_t x = d.left; x < d.right; ++x) {
        const LongPoint p = from(y - d.top, x - d.left);
        if (destination.GetPixel(y, x) != source.GetPixel(source.Bounds().top + p.v, source.Bounds().left + p.h)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }

  PreferencesRecord saved_;
};

TEST(RotationAngleTest, AnglesSplitIntoTurnsAndARest) {
  struct Case {
    int32_t angle;
    bool flipH, flipV, swap;
    int32_t rest;
  };
  // Angles are in hundredths of a degree. The nearest quarter turns become flips and a swap of the
  // axes, and the rest stays as an angle: 4501 is 9000 - 4499, and 13501 is 18000 - 4499. At
  // exactly 4500 no turn is taken out. Angles beyond a full turn wrap, so 54000 equals 18000.
  const Case cases[] = {
      {9000, false, true, true, 0},    {-9000, true, false, true, 0}, {18000, true, true, false, 0},
      {-18000, true, true, false, 0},  {36000, false, false, false, 0}, {27000, true, false, true, 0},
      {-27000, false, true, true, 0},  {54000, true, true, false, 0},  {4501, false, true, true, -4499},
      {4500, false, false, false, 4500}, {-4501, true, false, true, 4499}, {13501, true, true, false, -4499},
      {1750, false, false, false, 1750},
  };
  for (const Case& c : cases) {
    // The split overwrites the angle with the rest, so it works on a copy of the table's value.
    int32_t angle = c.angle;
    bool flipH = false, flipV = false, swap = false;
    SplitRotationAngle(angle, flipH, flipV, swap);
    EXPECT_EQ(std::tuple(flipH, flipV, swap, angle), std::tuple(c.flipH, c.flipV, c.swap, c.rest)) << c.angle;
  }
}

TEST(RotationAngleTest, RotatedSizesAndBounds) {
  EXPECT_EQ(RotatedSize({100, 200}, 9000), (LongPoint{200, 100}));
  EXPECT_EQ(RotatedSize({100, 200}, 18000), (LongPoint{100, 200}));
  // Sizes are height first and rounded up. At 45 degrees both sides are (100 + 200) x 0.7071 =
  // 212.1, giving 213. At 17 degrees the height is 95.6 + 58.5 = 154.1, giving 155, and the sign
  // of the angle makes no difference.
  EXPECT_EQ(RotatedSize({100, 200}, 4500), (LongPoint{213, 213}));
  EXPECT_EQ(RotatedSize({100, 200}, -1700), (LongPoint{155, 221}));
  // One degree would already make each side about 30519, which is refused with an error instead of
  // being cut down.
  EXPECT_FAILURE(kRotatedTooLargeError, RotatedSize({30000, 30000}, 100));
  LongRect out;
  // The centre stays at 20, 40 while the 20 x 40 rectangle becomes 40 x 20, hence rows 0 to 40 and
  // columns 30 to 50.
  RotatedBounds({10, 20, 30, 60}, {10, 20, 30, 60}, 9000, out);
  EXPECT_EQ(out, (LongRect{0, 30, 40, 50}));
  RotatedBounds({10, 20, 30, 60}, {10, 20, 30, 60}, -18000, out);
  EXPECT_EQ(out, (LongRect{10, 20, 30, 60}));
}

TEST_F(GeometricTransformsTest, QuarterTurnsAndFlipsAreExactCopies) {
  // Unequal sides and an origin away from 0 bring out swapped axes and offsets left out; the
  // destinations below start elsewhere again, partly at negative coordinates.
  const LongRect bounds{3, 5, 3 + 150, 5 + 210};
  PlaneRef source = Plane(bounds);
  FillNoise(*source, 9);
  const int32_t h = 150, w = 210;
  struct Case {
    int32_t angle;
    std::function<LongPoint(int32_t, int32_t)> from;
  };
  // Each function gives the source row and column for a destination pixel. For 9000 the top left
  // pixel comes from row 149, column 0, the bottom left of the source; for -9000 it comes from row
  // 0, column 209, the top right.
  const Case cases[] = {
      {9000, [&](int32_t y, int32_t x) { return LongPoint{h - 1 - x, y}; }},
      {-9000, [&](int32_t y, int32_t x) { return LongPoint{x, w - 1 - y}; }},
      {18000, [&](int32_t y, int32_t x) { return LongPoint{h - 1 - y, w - 1 - x}; }},
      {36000, [&](int32_t y, int32_t x) { return LongPoint{y, x}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const LongPoint size = RotatedSize({h, w}, c.angle);
    PlaneRef turned = Plane({-7, 11, -7 + size.v, 11 + size.h});
    ASSERT_FALSE(CatchAnyFailure([&] { RotateImage(source, turned, c.angle, false, -1); }).raised);
    ExpectMapped(*turned, *source, c.from);
  }
  // Four quarter turns give the picture back.
  PlaneRef a = source;
  // The size swaps at each turn, 210 x 150 and 150 x 210 by turns, so the new plane is measured
  // from the last result. Only `a` moves on; `source` keeps the picture for the comparison.
  for (int i = 0; i < 4; ++i) {
    const LongPoint size = RotatedSize(a->Bounds().Size(), 9000);
    PlaneRef b = Plane({0, 0, size.v, size.h});
    ASSERT_FALSE(CatchAnyFailure([&] { RotateImage(a, b, 9000, false, -1); }).raised);
    a = b;
  }
  EXPECT_EQ(Rows(*a), Rows(*source));
}

TEST_F(GeometricTransformsTest, BitmapsFlipAndTurnBitForBit) {
  // Neither 37 nor 53 is a multiple of 8, and the left edge is at 3, so mirrored rows cannot be
  // made by reversing whole bytes.
  PlaneRef source = Plane({0, 3, 37, 3 + 53}, 1);
  FillNoise(*source, 4);
  struct Case {
    bool flipH, flipV, swap;
    std::function<LongPoint(int32_t, int32_t)> from;
  };
  // The numbers 36 and 52 are the last row and column of the source. A vertical flip with a swap
  // is the quarter turn of 9000, and a horizontal flip with a swap that of -9000.
  const Case cases[] = {
      {true, false, false, [](int32_t y, int32_t x) { return LongPoint{y, 52 - x}; }},
      {false, true, false, [](int32_t y, int32_t x) { return LongPoint{36 - y, x}; }},
      {false, true, true, [](int32_t y, int32_t x) { return LongPoint{36 - x, y}; }},
      {true, false, true, [](int32_t y, int32_t x) { return LongPoint{x, 52 - y}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flipH << c.flipV << c.swap);
    PlaneRef out = c.swap ? Plane({5, 1, 5 + 53, 1 + 37}, 1) : Plane({5, 1, 5 + 37, 1 + 53}, 1);
    ASSERT_FALSE(CatchAnyFailure([&] { FlipBuffer(source, out, c.flipH, c.flipV, c.swap); }).raised);
    ExpectMapped(*out, *source, c.from);
  }
}

TEST_F(GeometricTransformsTest, RotationFillsOutsideWithTheOutsideValue) {
  PlaneRef source = Plane({0, 0, 120, 90});
  source->FillAll(200);
  const LongPoint size = RotatedSize({120, 90}, 1700);
  // With -1 the corners outside the turned picture take the picture's own value; with 0 or more
  // they take that value itself.
  for (int16_t outside : {int16_t(-1), int16_t(0)}) {
    PlaneRef turned = Plane({0, 0, size.v, size.h});
    ASSERT_FALSE(CatchAnyFailure([&] { RotateImage(source, turned, 1700, false, outside); }).raised);
    EXPECT_EQ(turned->GetPixel(size.v / 2, size.h / 2), 200);
    EXPECT_EQ(turned->GetPixel(0, 0), outside < 0 ? 200 : 0) << outside;
    EXPECT_EQ(turned->GetPixel(size.v - 1, size.h - 1), outside < 0 ? 200 : 0) << outside;
  }
}

TEST_F(GeometricTransformsTest, DistortingOntoTheRectangleItselfChangesNothing) {
  const LongRect bounds{0, 0, 60, 80};
  PlaneRef source = Plane(bounds);
  const Samples noise = FillNoise(*source, 2);
  PlaneRef out = Plane(bounds);
  // The corners go round from the top left: top right, bottom right, bottom left, each as row and
  // column.
  const std::array<LongPoint, 4> same{LongPoint{0, 0}, LongPoint{0, 80}, LongPoint{60, 80}, LongPoint{60, 0}};
  ASSERT_FALSE(CatchAnyFailure([&] { DistortImage(source, out, same, false, -1); }).raised);
  EXPECT_EQ(Rows(*out), noise);
  // A trapezoid keeps a uniform picture uniform inside.
  source->FillAll(90);
  // The left side is shortened to rows 10 to 50 and the right side keeps its full height. At
  // column 2 the upper edge is near row 9.75, so 2, 2 lies outside, and at column 3 the lower edge
  // is near row 50.4, so 57, 3 does too.
  const std::array<LongPoint, 4> trapezoid{LongPoint{10, 0}, LongPoint{0, 80}, LongPoint{60, 80}, LongPoint{50, 0}};
  ASSERT_FALSE(CatchAnyFailure([&] { DistortImage(source, out, trapezoid, false, 0); }).raised);
  EXPECT_EQ(out->GetPixel(30, 40), 90);
  EXPECT_EQ(out->GetPixel(2, 2), 0);
  EXPECT_EQ(out->GetPixel(57, 3), 0);
  // Three corners in line.
  const std::array<LongPoint, 4> flat{LongPoint{0, 0}, LongPoint{0, 80}, LongPoint{30, 40}, LongPoint{60, 0}};
  EXPECT_FAILURE(kDegenerateQuadError, DistortImage(source, out, flat, false, -1));
}

TEST_F(GeometricTransformsTest, PerspectiveOfEqualScalesIsAResize) {
  PlaneRef source = Plane({0, 0, 40, 64});
  FillNoise(*source, 8);
  PlaneRef perspective = Plane({0, 0, 40, 96}), resized = Plane({0, 0, 40, 96});
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // Equal scales at both ends turn the trapezoid into a rectangle, which leaves a
                 // plain widening from 64 to 96. The results must agree byte for byte, not just
                 // closely.
                 PerspectiveImageHorizontal(source, perspective, 1, 1, false, -1);
                 ResampleImage(source, resized, source->Bounds(), resized->Bounds(), false, kNoBufferLimit);
               }).raised);
  EXPECT_EQ(Rows(*perspective), Rows(*resized));
}

TEST_F(GeometricTransformsTest, AffineRowsShiftAndScale) {
  PlaneRef source = Plane({0, 0, 4, 10});
  Samples ramp(40);
  // Each row runs 5, 15, up to 95. No sample is 0, so the outside value cannot be taken for a
  // pixel of the picture.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(10 * (i % 10) + 5);
  SetRows(*source, source->Bounds(), ramp);
  PlaneRef out = Plane({0, 0, 4, 20});
  // Moved right by 3 whole pixels at every row: exact, the outside value on
  // both sides.
  ASSERT_FALSE(CatchAnyFailure([&] { TransformRowsAffine(source, out, source->Bounds(), out->Bounds(), 3, 3, 1, 1, false, 0); }).raised);
  const Samples moved = Rows(*out);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(moved[size_t(x)], x >= 3 && x < 13 ? 10 * (x - 3) + 5 : 0) << x;
  // The first row is compared with the last: with equal shifts at top and bottom there must be no
  // slant between them.
  EXPECT_EQ(std::vector<uint8_t>(moved.begin(), moved.begin() + 20), std::vector<uint8_t>(moved.begin() + 60, moved.end()));
}

TEST(ProjectiveLineTest, RecordsStayWithinTheirIntegers) {
  uint8_t line[16];
  for (int i = 0; i < 16; ++i) line[i] = uint8_t(i);
  uint8_t out[4] = {};
  // The position (x + 0.5) x 2 - 0.5 over a line of 8: a denominator that
  // does not change, positive, at its largest at both ends. Its 32 middle
  // bits must keep their sign.
  const PerspectiveRow even = ProjectiveLineRecord(0.25, 0.125, 0, 1, 8, 4);
  // The line starts at line + 4, which leaves samples on both sides of it for the filter to read.
  // Its values run from 4 to 11, so position 0.5 gives 4.5, rounded to 5, and the others 7, 9 and
  // 11.
  rsmp::ResampleRowsPerspective::Call(line + 4, out, 1, 8, 4, &even, 16, 4, 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{5, 7, 9, 11}));
  // A denominator near 0 at one end: the numerator's bound far exceeds it,
  // and its largest value must still fit a signed 64-bit integer.
  const PerspectiveRow steep = ProjectiveLineRecord(0, 1e6, 0, 1e-3, 8, 4);
  // A numerator too large for the signed range would turn up as a negative high part.
  EXPECT_GE(steep.numerator.high, 0);
}

}  // namespace
