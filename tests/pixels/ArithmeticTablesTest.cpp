/*
 * Checks the integer arithmetic beneath the pixel code: product and quotient tables, the random
 * sequence, fixed-point fractions, wide multiplication and division, and the colour and lookup
 * routines. The suite starts the pixel routines once, before any test reads the shared tables or
 * calls through MathRoutines(). Most expected values are literals worked out by hand, so rounding
 * direction, ties and overflow results are pinned to the exact integer.
 */
#include "pixels/ArithmeticTables.h"

#include <gtest/gtest.h>

#include <climits>

#include "pixels/MathRoutines.h"
#include "pixels/MemorySuite.h"
#include "pixels/WideArithmetic.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

class Arithmetic : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

TEST_F(Arithmetic, TablesHoldExactProductsAndQuotientsForAllPairs) {
  const ArithmeticTables& t = PixelTables();
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // Row a, column b. For the quotients a is the numerator and b the denominator.
      const int i = a * 256 + b;
      // Nearest integer to a b / 255 (never a tie).
      ASSERT_EQ(t.mul1[i], (2 * a * b + 255) / 510) << a << " " << b;
      ASSERT_EQ(t.mul2[i], a * b);
      // Rounds 255 a / b to the nearest, halves up: 1 over 2 is 127.5, and (510 + 2) / 4 = 128.
      // The order of the cases matters: a == 0 comes first so that 0 over 0 is 0, and b <= a then
      // catches b == 0 before the division.
      const int div = a == 0 ? 0 : b <= a ? 255 : (2 * 255 * a + b) / (2 * b);
      ASSERT_EQ(t.div1[i], div) << a << " " << b;
    }
}

TEST_F(Arithmetic, TableEdgeEntries) {
  const ArithmeticTables& t = PixelTables();
  EXPECT_EQ(t.mul1[255 * 256 + 255], 255);
  EXPECT_EQ(t.mul1[128 * 256 + 128], 64);
  // 127 / 255 lies just under one half and 128 / 255 just over it.
  EXPECT_EQ(t.mul1[1 * 256 + 127], 0);
  EXPECT_EQ(t.mul1[1 * 256 + 128], 1);
  EXPECT_EQ(t.div1[0], 0);
  EXPECT_EQ(t.div1[1 * 256 + 0], 255);
  EXPECT_EQ(t.div1[1 * 256 + 2], 128);
  EXPECT_EQ(t.div1[1 * 256 + 3], 85);
  EXPECT_EQ(t.div1[100 * 256 + 200], 128);
  EXPECT_EQ(t.div1[254 * 256 + 255], 254);
  EXPECT_EQ(t.mul2[255 * 256 + 255], 65025);
  ASSERT_NE(t.blendBank, nullptr);
  ASSERT_NE(t.displayBank, nullptr);
  // The const reference protects the bank pointers, not the bytes behind them, so the last entry
  // of each bank can be written.
  t.blendBank[52 * 256 - 1] = 1;  // both banks are whole
  t.displayBank[25 * 256 - 1] = 1;
}

TEST_F(Arithmetic, ParkMillerSequence) {
  // The seed is shared state, put back at the end. EXPECT lets the test run on to that line after
  // a mismatch.
  const int32_t saved = RandomSeed();
  SetRandomSeed(1);
  EXPECT_EQ(CallRandom(), 16807);
  EXPECT_EQ(CallRandom(), 282475249);
  EXPECT_EQ(CallRandom(), 1622650073);
  SetRandomSeed(2147483646);
  EXPECT_EQ(CallRandom(), 2147466840);  // 16807 x (m - 1) mod m = m - 16807
  SetRandomSeed(0);
  // Zero is a fixed point of a purely multiplicative generator.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CallRandom(), 0);
  SetRandomSeed(saved);
}

TEST_F(Arithmetic, QuadraticZero) {
  // The arguments are Bernstein coefficients and the result is t, with 1 << 30 standing for 1.
  // Here the squares cancel to 10 - 30 t, so t = 1/3.
  EXPECT_EQ(FindQuadraticZero(10, -5, -20), 357913941);
  EXPECT_EQ(FindQuadraticZero(1000, 0, -1000), 1 << 29);
  // A constant has no zero, so the answer is -1, which can't be mistaken for a t.
  EXPECT_EQ(FindQuadraticZero(5, 5, 5), -1);
  EXPECT_EQ(FindQuadraticZero(-1000, 0, 1000), 1 << 29);  // signs normalised
  EXPECT_EQ(FindQuadraticZero(0, 0, 0), -1);
  // 3000 (1 - t)^2 + 6000 t (1 - t) - 1000 t^2 = 3000 - 4000 t^2: zero at sqrt(3) / 2.
  EXPECT_NEAR(FindQuadraticZero(3000, 3000, -1000) / double(1 << 30), 0.8660254, 1e-5);
}

TEST_F(Arithmetic, ProductsAndFractions) {
  // The result is the sign of the first product minus the second. 2^32 against 2^32 - 2 needs more
  // than 32 bits: cut short, the first would be 0.
  EXPECT_EQ(CompareProducts(65536, 65536, 2147483647, 2), 1);
  EXPECT_EQ(CompareProducts(3, 4, 6, 2), 0);
  EXPECT_EQ(CompareProducts(-3, 4, 6, 2), -1);
  EXPECT_EQ(CompareProducts(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 1);

  EXPECT_EQ(InterpolateFraction(100, 200, 0), 100);
  EXPECT_EQ(InterpolateFraction(100, 200, 1 << 30), 200);
  EXPECT_EQ(InterpolateFraction(100, 200, 1 << 29), 150);
  EXPECT_EQ(InterpolateFraction(-7, 8, 1 << 29), 1);  // 0.5 rounds up
  // The span between the ends is 2^32 - 1, too wide for a 32-bit difference.
  EXPECT_EQ(InterpolateFraction(INT32_MIN, INT32_MAX, 1 << 30), INT32_MAX);

  // -3.5 goes down to -4, unlike C++ division. Overflow and a zero divisor give 0, which a caller
  // can't tell from a true 0.
  EXPECT_EQ(MulDivFloor(-7, 1, 2), -4);
  EXPECT_EQ(MulDivFloor(7, 1, 2), 3);
  EXPECT_EQ(MulDivFloor(7, -1, -2), 3);
  EXPECT_EQ(MulDivFloor(-6, 1, 2), -3);
  EXPECT_EQ(MulDivFloor(65536, 65536, 3), 1431655765);
  EXPECT_EQ(MulDivFloor(65536, 65536, 1), 0);  // overflow
  EXPECT_EQ(MulDivFloor(5, 5, 0), 0);

  // WideDivide answers true on failure; 99 is a marker that shows whether the quotient was
  // written.
  int32_t q = 99;
  EXPECT_TRUE(WideDivide(10, 0, &q));
  EXPECT_TRUE(WideDivide(int64_t(1) << 31, 1, &q));
  EXPECT_EQ(q, 99);  // untouched on overflow
  EXPECT_FALSE(WideDivide(-(int64_t(1) << 31), 1, &q));
  EXPECT_EQ(q, INT32_MIN);
  EXPECT_FALSE(WideDivide(-7, 2, &q));
  EXPECT_EQ(q, -3);  // toward zero
  // The quotient 2^63 doesn't even fit 64 bits, and the plain C++ division would be undefined.
  EXPECT_TRUE(WideDivide(INT64_MIN, -1, nullptr));

  const Wide128 p = WideMultiply64(INT64_MAX, INT64_MAX);  // 2^126 - 2^64 + 1
  EXPECT_EQ(p.high, (int64_t(1) << 62) - 1);
  EXPECT_EQ(p.low, 1u);
  const Wide128 n = WideMultiply64(-3, int64_t(1) << 62);  // -3 x 2^62
  // -3 x 2^62 = -2^64 + 2^62, so the sign sits in the high half alone and the low half is
  // unsigned.
  EXPECT_EQ(n.high, -1);
  EXPECT_EQ(n.low, uint64_t(1) << 62);
}

TEST_F(Arithmetic, NearestCubeColorPrefersTheEarlierIndex) {
  int16_t cube[216][3];
  for (int i = 0; i < 216; ++i) {
    const int k[3] = {i / 36, i / 6 % 6, i % 6};
    for (int c = 0; c < 3; ++c) cube[i][c] = int16_t((4096 * k[c] + 2) / 5);
  }
  // The third component ties: 2048 is 410 away from both 1638 (k = 2, index 182) and 2458 (k = 3,
  // index 183).
  const int16_t color[3] = {4096, 0, 2048};
  int16_t result[3] = {};
  MathRoutines().nearestCubeColor(color, result, cube);
  EXPECT_EQ(result[0], 4096);
  EXPECT_EQ(result[1], 0);
  EXPECT_EQ(result[2], 1638);
}

TEST_F(Arithmetic, ColorMatrixAndTrilinear) {
  const int16_t color[3] = {100, -200, 300};
  // Coefficients are in 1/256, row by row: each row of three yields one output.
  const int16_t identity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
  int16_t out[3];
  MathRoutines().multiplyColorMatrix(color, identity, out);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], -200);
  EXPECT_EQ(out[2], 300);
  const int16_t half[9] = {128, 128, 0, 0, 0, 0, -256, 0, 0};
  MathRoutines().multiplyColorMatrix(color, half, out);
  EXPECT_EQ(out[0], -50);  // (12800 - 25600 + 128) >> 8 = -49.5 -> -50
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], -100);

  // Base values only: the corner k6, shifted down by 2.
  const int16_t corner[8] = {0, 0, 0, 0, 0, 0, 400, 0};
  EXPECT_EQ(TrilinearInterpolate(0, 0, 0, corner), 100);
  // P = k6 + k3 f0 with f0 = 1/2: 400 + 200; E = P at f1 = 0; G = E at f2 = 0.
  const int16_t slope[8] = {0, 0, 0, 400, 0, 0, 400, 0};
  EXPECT_EQ(TrilinearInterpolate(2048, 0, 0, slope), 150);
  // Halfway along the second axis between P = 400 and Q = 800.
  const int16_t edges[8] = {0, 0, 0, 0, 800, 0, 400, 0};
  EXPECT_EQ(TrilinearInterpolate(0, 2048, 0, edges), 150);
  // Halfway along the third axis between E = 0 and F = 800 (R = k5).
  const int16_t faces[8] = {0, 0, 0, 0, 0, 800, 0, 0};
  EXPECT_EQ(TrilinearInterpolate(0, 0, 2048, faces), 100);
}

TEST_F(Arithmetic, LookupTableActsOn16BitSamplesWithInterpolation) {
  // The extra entry gives index 255 an upper neighbour to interpolate with. The table inverts, so
  // each result is 65535 minus the sample: 2670 gives 62865.
  uint8_t table[257];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  table[256] = 0;
  memo::SetLookupTable::Call(table);
  const uint16_t samples[] = {0, 257, 257 * 10 + 100, 65535, 128};
  uint8_t source[10], destination[10];
  for (int i = 0; i < 5; ++i) {
    // Samples are stored high byte first, whatever the host's byte order.
    source[2 * i] = uint8_t(samples[i] >> 8);
    source[2 * i + 1] = uint8_t(samples[i]);
  }
  memo::MapArea16::Call(source, destination, 1, 5, 10, 10);
  const uint16_t expected[] = {65535, 254 * 257, 245 * 257 - 100, 0, 65535 - 128};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(destination[2 * i] << 8 | destination[2 * i + 1], expected[i]) << i;
}

}  // namespace
