/*
 * Pins the exact integer results of Fixed (16 fraction bits) and Fract (30 fraction bits)
 * arithmetic, from conversion and products to roots and angles. Many inputs sit on edges where
 * truncation, rounding, saturation or a lost high bit changes the answer. Sine, cosine and vector
 * angle are also swept against the C++ math library within a small tolerance. The tests keep no
 * state between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "toolbox/Fixed.h"

namespace {

// The cast drops whatever lies below 1/65536, so F(1.5) is exactly 0x18000. The argument must lie
// in [-32768, 32768) to fit 32 bits.
constexpr Fixed F(double x) { return Fixed(x * 65536.0); }

TEST(FixedTest, RoundToIntGoesHalfAwayFromZeroAndStaysIn16Bits) {
  // 0x7FFF8000 is 32767.5, which would round to 32768, so the result is pinned to 32767.
  struct Case {
    Fixed value;
    int32_t expected;
  } cases[] = {
      {F(1.5), 2},          {F(-1.5), -2},         {F(-1.0), -1},      {F(-1.25), -1},
      {F(0.49), 0},         {0x7FFF8000, 32767},   {0x7FFFFFFF, 32767}, {-0x7FFF8000, -32768},
      {INT32_MIN, -32768},  {F(32767.25), 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedRoundToInt(c.value), c.expected) << c.value;
  EXPECT_EQ(FixedFloorToInt(F(-1.25)), -2);
}

TEST(FixedTest, DoubleConversionsTruncateAndSaturate) {
  EXPECT_EQ(DoubleToFixed(1.5), 0x18000);
  EXPECT_EQ(DoubleToFixed(-1.0 / 131072.0), 0);  // below one unit
  EXPECT_EQ(DoubleToFixed(-1.99999), -131071);   // towards zero
  EXPECT_EQ(DoubleToFixed(40000.0), 0x7FFFFFFF);
  EXPECT_EQ(DoubleToFixed(-40000.0), INT32_MIN);
  EXPECT_EQ(DoubleToFract(0.5), 0x20000000);
  EXPECT_EQ(DoubleToFract(3.0), 0x7FFFFFFF);
  EXPECT_EQ(DoubleToFixed(std::nan("")), 0);
}

TEST(FixedTest, MultiplyTruncatesTowardsZeroWithoutSaturating) {
  EXPECT_EQ(FixedMultiply(F(-1.5), F(1.5)), F(-2.25));
  // Truncation works on the magnitude; an arithmetic shift of the negative product would give -1
  // here and -2 on the next line.
  EXPECT_EQ(FixedMultiply(-1, F(0.5)), 0);  // -0.00002 x 0.5
  EXPECT_EQ(FixedMultiply(-3, F(0.5)), -1);
  // Products out of range keep the low 31 bits of the shifted magnitude.
  EXPECT_EQ(FixedMultiply(F(256.0), F(256.0)), 0);
  // 200 x 200 = 40000 is 0x9C400000 in Fixed; losing bit 31 leaves 0x1C400000.
  EXPECT_EQ(FixedMultiply(F(200.0), F(200.0)), 0x1C400000);
  EXPECT_EQ(FixedMultiply(F(-200.0), F(200.0)), -0x1C400000);
  EXPECT_EQ(FractMultiply(0x20000000, F(3.0)), F(1.5));  // a fraction times a fixed value
}

TEST(FixedTest, DivideSaturatesByTheSignsOfItsArguments) {
  EXPECT_EQ(FixedDivide(F(1.0), 0), 0x7FFFFFFF);
  EXPECT_EQ(FixedDivide(F(-1.0), 0), INT32_MIN);
  EXPECT_EQ(FixedDivide(F(32767.0), F(0.5)), 0x7FFFFFFF);
  EXPECT_EQ(FixedDivide(F(-32767.0), F(0.5)), INT32_MIN);
  EXPECT_EQ(FixedDivide(F(16384.0), F(0.5)), 0x7FFFFFFF);  // quotient reaches 2^31
  EXPECT_EQ(FixedDivide(F(3.0), F(-2.0)), F(-1.5));
  EXPECT_EQ(FixedDivide(F(-1.0), F(3.0)), -21845);
  EXPECT_EQ(FixedDivide(0, 0), 0x7FFFFFFF);
  // The magnitude 2^31 has no positive int32_t, yet the quotient must still be 1.0.
  EXPECT_EQ(FixedDivide(INT32_MIN, INT32_MIN), F(1.0));
  EXPECT_EQ(FractDivide(1, 2), 0x20000000);
  EXPECT_EQ(FractDivide(-4, 2), INT32_MIN);  // |a| >> 2 is not below |b|
  EXPECT_EQ(FractDivide(3, -4), -0x30000000);
}

TEST(FixedTest, SquareRootsRoundToNearest) {
  EXPECT_EQ(RoundedSquareRoot(262144), 512u);
  EXPECT_EQ(RoundedSquareRoot(2), 1u);
  EXPECT_EQ(RoundedSquareRoot(3), 2u);
  EXPECT_EQ(RoundedSquareRoot(0xFFFFFFFF), 65536u);
  EXPECT_EQ(WideSquareRoot(0, 0), 0u);
  // The second argument is the high word, so this is the root of 2^32.
  EXPECT_EQ(WideSquareRoot(0, 1), 65536u);             // sqrt(2^32)
  EXPECT_EQ(WideSquareRoot(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFu);  // not wrapped to 0
  EXPECT_EQ(FractSquareRoot(0x10000000), 0x20000000);  // sqrt(0.25) = 0.5
  EXPECT_EQ(FractSquareRoot(kFractOne), kFractOne);
  // The argument is read as unsigned, so the sign bit counts as 2.0 instead of making it negative.
  EXPECT_EQ(FractSquareRoot(int32_t(0x80000000u)), 1518500250);  // sqrt(2.0)
}

TEST(FixedTest, SineAndCosine) {
  EXPECT_EQ(FixedSine(34315), 0x20001279);  // pi/6
  EXPECT_EQ(FixedSine(-34315), -0x20001279);
  EXPECT_EQ(FixedSine(0), 0);
  EXPECT_EQ(FixedCosine(0), kFractOne);
  EXPECT_NEAR(FractToDouble(FixedCosine(kFixedPi)), -1.0, 1e-5);
  // 411774 is just under 2 pi in Fixed, so the sweep covers a full turn each way.
  for (Fixed a = -411774; a <= 411774; a += 997) {
    EXPECT_NEAR(FractToDouble(FixedSine(a)), std::sin(FixedToDouble(a)), 2e-5) << a;
    EXPECT_NEAR(FractToDouble(FixedCosine(a)), std::cos(FixedToDouble(a)), 2e-5) << a;
  }
}

TEST(FixedTest, VectorAngleIsAtan2) {
  EXPECT_EQ(FixedVectorAngle(F(-1.0), 13107), 192952);
  EXPECT_EQ(FixedVectorAngle(0, F(1.0)), kFixedPiOver2);
  EXPECT_EQ(FixedVectorAngle(F(1.0), 0), 0);
  // The steps cross all four quadrants but miss both axes, which the exact cases above cover.
  for (int32_t x = -70000; x <= 70000; x += 3331)
    for (int32_t y = -70000; y <= 70000; y += 2971)
      EXPECT_NEAR(FixedToDouble(FixedVectorAngle(x, y)), std::atan2(double(y), double(x)), 1e-4)
          << x << "," << y;
  EXPECT_NEAR(FixedToDouble(FixedVectorAngle(INT32_MIN, INT32_MIN)), -3 * std::numbers::pi / 4, 1e-4);
}

}  // namespace
