// Ripple and shear against their mappings written out here.
#include <gtest/gtest.h>

#include <numbers>

#include "plugins/bundled/effects/RippleKernel.h"
#include "plugins/bundled/effects/ShearKernel.h"
#include "tests/plugins/effects/EffectTestPictures.h"

namespace {

using namespace effects;

// The wavelengths are written out per size here, so a change to the kernel's own would show up as
// a failure.
TEST(Ripple, FollowsItsSineWaves) {
  struct Case {
    int amount;
    RippleSize size;
    double wavelength;
  };
  const Case cases[] = {{100, RippleSize::kMedium, 24}, {-999, RippleSize::kSmall, 12}, {450, RippleSize::kLarge, 48},
                        {3, RippleSize::kSmall, 12}};
  for (const Case& c : cases)
    for (const TestPicture& source : {SmoothPicture(50, 37, 3), SmoothPicture(3, 5, 4, true), SmoothPicture(1, 1, 1)}) {
      SCOPED_TRACE(std::to_string(c.amount) + " at wavelength " + std::to_string(c.wavelength) + " on " +
                   std::to_string(source.width) + " x " + std::to_string(source.height));
      TestPicture out = source.Blank();
      ASSERT_TRUE(RunRipple({c.amount, c.size}, source.View(), out.View(), {}));
      // Medium at 100 moves by up to 24 / 6 = 4 pixels, small at -999 by nearly 20, and small at 3
      // by only 0.06. The larger moves reach well beyond the tiny pictures, which tests the
      // reading past their edges too.
      const double amplitude = c.amount / 100.0 * c.wavelength / 6;
      auto wave = [&](double t) { return amplitude * std::sin(2 * std::numbers::pi * (t + 0.5) / c.wavelength); };
      EXPECT_TRUE(WithinLevels(out, ReferenceWarp(source, [&](int x, int y, double& sx, double& sy) {
                                 // The sideways move depends on the row and the upright one on the
                                 // column, both taken from the output position; feeding the moved
                                 // sx into the second wave would be another mapping.
                                 sx = x + wave(y);
                                 sy = y + wave(x);
                               }),
                               1));
    }
}

// With a zero amplitude each pixel reads from its own position, so the result must match byte for
// byte and not just within a level.
TEST(Ripple, NoAmountLeavesThePictureAsItWas) {
  for (RippleSize size : {RippleSize::kSmall, RippleSize::kLarge}) {
    const TestPicture source = RandomPicture(31, 17, 3);
    TestPicture out = source.Blank();
    ASSERT_TRUE(RunRipple({0, size}, source.View(), out.View(), {}));
    EXPECT_EQ(out.bytes, source.bytes);
  }
}

TEST(Shear, MovesEachRowAlongAStraightCurve) {
  // A curve of two points is a straight line: row y moves by
  // (top + (bottom - top) (y + 0.5) / height) x width / 2 pixels.
  struct Case {
    double top, bottom;
    ShearEdge edge;
  };
  // Covers slanting both ways under both edge rules, and an upright line whose constant move is a
  // fraction of a pixel: 0.13 x 40 / 2 = 2.6.
  const Case cases[] = {{-0.5, 0.5, ShearEdge::kWrapAround}, {-0.5, 0.5, ShearEdge::kRepeatEdges},
                        {1, -1, ShearEdge::kWrapAround}, {0.13, 0.13, ShearEdge::kRepeatEdges}};
  for (const Case& c : cases)
    for (const TestPicture& source : {SmoothPicture(40, 25, 3), SmoothPicture(3, 5, 1), SmoothPicture(1, 1, 4, true)}) {
      SCOPED_TRACE(std::to_string(c.top) + " to " + std::to_string(c.bottom) + " on " + std::to_string(source.width));
      TestPicture out = source.Blank();
      ASSERT_TRUE(RunShear({{{0, c.top}, {1, c.bottom}}, c.edge}, source.View(), out.View(), {}));
      TestPicture expected = source.Blank();
      const int w = source.width;
      for (int y = 0; y < source.height; ++y) {
        // For -0.5 to 0.5 on 40 x 25, row 0 moves by (-0.5 + 0.02) x 20 = -9.6 pixels and row 24
        // by 9.6.
        const double move = (c.top + (c.bottom - c.top) * (y + 0.5) / source.height) * w / 2;
        for (int x = 0; x < w; ++x) {
          // Subtracted, because a row moved right by some distance shows what lay that far to the
          // left.
          double at = x - move;
          // Brings the position into the row before it is split into pixel and fraction: -3 at
          // width 40 becomes 37.
          if (c.edge == ShearEdge::kWrapAround) at -= std::floor(at / w) * w;
          const int x0 = int(std::floor(at));
          const double f = at - x0;
          // Wrapping still has to act on the right neighbour, as x0 + 1 can equal w and must read
          // column 0. With repeated edges the position may lie far outside on either side, hence
          // the clamp.
          auto index = [&](int i) { return c.edge == ShearEdge::kWrapAround ? i % w : std::clamp(i, 0, w - 1); };
          const uint8_t* p0 = source.At(index(x0), y);
          const uint8_t* p1 = source.At(index(x0 + 1), y);
          for (int k = 0; k < source.channels; ++k) {
            double v = p0[k] * (1 - f) + p1[k] * f;
            if (source.alpha && k + 1 < source.channels) {
              // Colours are weighted by their alpha so that clear pixels lend none: halfway
              // between an opaque 200 and a fully clear 100 the result is 200, not 150. The alpha
              // channel itself, and colours where both weights are zero, keep the plain mean.
              const double a0 = p0[source.channels - 1] * (1 - f), a1 = p1[source.channels - 1] * f;
              if (a0 + a1 > 0) v = (p0[k] * a0 + p1[k] * a1) / (a0 + a1);
            }
            expected.At(x, y)[k] = uint8_t(std::lround(v));
          }
        }
      }
      EXPECT_TRUE(WithinLevels(out, expected, 1));
    }
}

// Three points on offset 0 make every move zero, so the bytes must come through unchanged.
TEST(Shear, ALevelCurveThroughTheMiddleLeavesThePictureAsItWas) {
  const TestPicture source = RandomPicture(29, 14, 4, true);
  TestPicture out = source.Blank();
  ASSERT_TRUE(RunShear({{{0, 0}, {0.4, 0}, {1, 0}}, ShearEdge::kWrapAround}, source.View(), out.View(), {}));
  EXPECT_EQ(out.bytes, source.bytes);
}

TEST(Shear, TheCurvePassesThroughItsPointsSmoothlyAndLevelBeyondThem) {
  const std::vector<ShearPoint> points{{0.8, -0.2}, {0.1, 0.5}, {0.45, -0.6}};  // in any order
  // The points are listed out of order on purpose: the curve has to go by their y and not by their
  // place in the list.
  for (const ShearPoint& p : points) EXPECT_DOUBLE_EQ(ShearOffset(points, p.y), p.offset);
  // Height 0 lies before the first point by y (0.1) and height 1 after the last (0.8), so each
  // takes that point's offset.
  EXPECT_DOUBLE_EQ(ShearOffset(points, 0.0), 0.5);
  EXPECT_DOUBLE_EQ(ShearOffset(points, 1.0), -0.2);
  // No corner at a point: the slopes either side agree.
  const double e = 1e-6;
  // One-sided slopes over a step of 1e-6 at the middle point. A corner would make them differ by
  // far more than the tolerance, which only has to absorb curvature and rounding.
  const double left = (ShearOffset(points, 0.45) - ShearOffset(points, 0.45 - e)) / e;
  const double right = (ShearOffset(points, 0.45 + e) - ShearOffset(points, 0.45)) / e;
  EXPECT_NEAR(left, right, 1e-3);
  // Between the points it stays between their neighbours' moves.
  for (double y = 0.1; y <= 0.8; y += 0.01) {
    // The points' offsets run from -0.6 to 0.5; the limits allow a smooth curve to swing 0.25
    // beyond either.
    EXPECT_LE(ShearOffset(points, y), 0.75);
    EXPECT_GE(ShearOffset(points, y), -0.85);
  }
}

}  // namespace
