/*
 * Checks the functions that fill 256-entry byte tables: constant ranges, linear, quadratic and
 * gamma ramps, contrast keeping, scaling toward a level and the three tonal weight curves. Most
 * tests fill a table with a marker value, let a builder write part of it, and then compare chosen
 * entries, so that writes outside the requested range show up. Builders work on memory owned by
 * the caller and can be chained, a later one overwriting the entries it shares with an earlier
 * one. Expected values are exact where integer rounding is part of the contract and have a
 * tolerance of one level where a power curve is involved.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "color/LookupTableBuilders.h"

namespace {

using Table = std::array<uint8_t, 256>;

Table Filled(uint8_t v) {
  Table t;
  t.fill(v);
  return t;
}

Table Identity() {
  Table t;
  for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
  return t;
}

TEST(LookupTableBuilders, RangeWritesOnlyItsEntries) {
  Table t = Filled(9);
  // Both bounds are inclusive, and a first entry beyond the last makes an empty range that writes
  // nothing.
  FillTableRange(t.data(), 10, 5, 1);
  EXPECT_EQ(t, Filled(9));
  // Ranges are cut to the table: 250 to 300 writes 250 to 255, and -4 to 1 writes 0 and 1. Without
  // the cut these calls would write outside the array.
  FillTableRange(t.data(), 250, 300, 7);
  FillTableRange(t.data(), -4, 1, 3);
  EXPECT_EQ(t[0], 3);
  EXPECT_EQ(t[1], 3);
  EXPECT_EQ(t[2], 9);
  EXPECT_EQ(t[249], 9);
  EXPECT_EQ(t[250], 7);
  EXPECT_EQ(t[255], 7);
}

TEST(LookupTableBuilders, LinearRampRoundsToNearestAwayFromItsStart) {
  Table t = Filled(0);
  FillTableLinearRamp(t.data(), 0, 255, 0, 255);
  EXPECT_EQ(t, Identity());
  FillTableLinearRamp(t.data(), 0, 255, 255, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[size_t(i)], 255 - i);
  // from + ((i - first) d + half) / span, truncated: halves move away from `from`.
  t = Filled(0);
  FillTableLinearRamp(t.data(), 10, 14, 0, 2);
  // With a span of 4 and a half of 2, the steps are (2 + 2) / 4 = 1, (4 + 2) / 4 = 1, (6 + 2) / 4
  // = 2 and (8 + 2) / 4 = 2.
  EXPECT_EQ((std::array<uint8_t, 5>{t[10], t[11], t[12], t[13], t[14]}), (std::array<uint8_t, 5>{0, 1, 1, 2, 2}));
  FillTableLinearRamp(t.data(), 10, 14, 2, 0);
  // When falling, the half takes the sign of the difference: 2 + (-2 - 2) / 4 = 1 and 2 + (-6 - 2)
  // / 4 = 0. Adding a positive half would round the falling ramp differently from the rising one.
  EXPECT_EQ((std::array<uint8_t, 5>{t[10], t[11], t[12], t[13], t[14]}), (std::array<uint8_t, 5>{2, 1, 1, 0, 0}));
}

// One entry wide: no division; the entry takes the target value.
TEST(LookupTableBuilders, OneEntryRampsTakeTheirTarget) {
  Table t = Filled(1);
  FillTableLinearRamp(t.data(), 40, 40, 10, 200);
  EXPECT_EQ(t[40], 200);
  FillTableLinearRamp(t.data(), 41, 41, 30, 30);
  EXPECT_EQ(t[41], 30);
  FillTableQuadraticRamp(t.data(), 42, 42, 10, 90, true);
  EXPECT_EQ(t[42], 90);
  FillTableGammaRamp(t.data(), 43, 43, 10, 90, 2.0);
  EXPECT_EQ(t[43], 90);
  EXPECT_EQ(t[39], 1);
  EXPECT_EQ(t[44], 1);
}

TEST(LookupTableBuilders, QuadraticRampOfTheMaskCurve) {
  Table t = Filled(0);
  FillTableLinearRamp(t.data(), 0, 128, 0, 192);
  // Entry 128 belongs to both pieces, and both give it 192, so the curve joins. With false the
  // flat part lies at the higher value, here the start. Entry 192 drops by 42 x (64 / 127)^2 =
  // 10.67, the fraction is cut, and 192 - 10 = 182 remains.
  FillTableQuadraticRamp(t.data(), 128, 255, 192, 150, false);
  const std::pair<int, int> expected[] = {{0, 0},     {1, 2},     {2, 3},     {3, 5},     {64, 96},
                                          {128, 192}, {160, 190}, {192, 182}, {224, 169}, {254, 151},
                                          {255, 150}};
  for (auto [i, v] : expected) EXPECT_EQ(t[size_t(i)], v) << i;
}

TEST(LookupTableBuilders, QuadraticRampIsFlatAtTheChosenEnd) {
  Table up = Filled(0), down = Filled(0);
  FillTableQuadraticRamp(up.data(), 0, 100, 0, 100, true);  // flat at 0, rising
  FillTableQuadraticRamp(down.data(), 0, 100, 0, 100, false);
  EXPECT_EQ(up[0], 0);
  EXPECT_EQ(up[100], 100);
  EXPECT_EQ(down[0], 0);
  EXPECT_EQ(down[100], 100);
  EXPECT_EQ(up[10], 1);     // 100 x (10/100)^2
  EXPECT_EQ(down[90], 99);  // 100 - 100 x (10/100)^2
  // The first and last steps are compared because both curves share their end values; the steps
  // alone tell which end is flat.
  EXPECT_LT(up[1] - up[0], up[100] - up[99]);
  EXPECT_GT(down[1] - down[0], down[100] - down[99]);
}

TEST(LookupTableBuilders, GammaCurves) {
  Table t;
  // This function takes gamma in hundredths, so 100 means 1.0, whereas FillTableGammaRamp takes
  // the plain factor.
  FillTableGamma(t.data(), 100);
  EXPECT_EQ(t, Identity());

  // Above 1.0 the curve is 255 (i/255)^(100/g) past the dark end.
  FillTableGamma(t.data(), 200);
  for (int i = 33; i < 256; ++i) ASSERT_NEAR(t[size_t(i)], 255 * std::sqrt(i / 255.0), 1.0) << i;
  // The dark end, up to entry 32, is the cubic from (0, 0): it starts with a
  // slope of 2^2, rises without a step and meets the curve at 32.
  EXPECT_EQ(t[0], 0);
  EXPECT_NEAR(t[1], 4, 1);
  // The loop runs on to 33 so that it also covers the step from the cubic to the power curve.
  for (int i = 1; i <= 33; ++i) ASSERT_GE(t[size_t(i)], t[size_t(i - 1)]) << i;
  EXPECT_LT(t[1], int(255 * std::sqrt(1 / 255.0)));  // far below the raw curve's 16

  // Below 1.0 there is no dark segment.
  FillTableGamma(t.data(), 50);
  for (int i = 0; i < 256; ++i) ASSERT_NEAR(t[size_t(i)], 255 * std::pow(i / 255.0, 2.0), 1.0) << i;
}

TEST(LookupTableBuilders, GammaRamps) {
  Table a = Filled(3), b = Filled(3);
  FillTableGammaRamp(a.data(), 20, 200, 10, 240, 1.0);
  FillTableLinearRamp(b.data(), 20, 200, 10, 240);
  // At gamma 1.0 the ramp must match the linear one in its rounding too. Both tables start filled
  // with 3, so the entries outside 20 to 200 also have to agree.
  EXPECT_EQ(a, b);

  FillTableGammaRamp(a.data(), 0, 255, 0, 255, 1.8);
  FillTableGamma(b.data(), 180);
  EXPECT_EQ(a, b);

  // Stretched between two points, from the gamma curve's own entries.
  a = Filled(7);
  FillTableGammaRamp(a.data(), 50, 150, 200, 100, 2.0);
  EXPECT_EQ(a[49], 7);
  EXPECT_EQ(a[151], 7);
  EXPECT_EQ(a[50], 200);
  EXPECT_EQ(a[150], 100);
  // Entry 100 is halfway, where gamma 2.0 gives sqrt(0.5) = 0.707 of the way from 200 to 100,
  // about 129.3. A falling ramp thus covers most of its distance early.
  EXPECT_NEAR(a[100], 200 - 100 * std::sqrt(0.5), 1.0);
  for (int p = 51; p <= 150; ++p) ASSERT_LE(a[size_t(p)], a[size_t(p - 1)]) << p;
}

TEST(LookupTableBuilders, KeepTableContrastWidensOnlyTheEnds) {
  Table t = Filled(0);
  KeepTableContrast(t.data());
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 64);
  EXPECT_EQ(t[1], 0);
  t = Filled(255);
  KeepTableContrast(t.data());
  EXPECT_EQ(t[0], 191);
  EXPECT_EQ(t[255], 255);
  t = Filled(100);
  t[0] = 110;
  t[255] = 90;  // falling
  KeepTableContrast(t.data());
  // The two ends must lie at least 64 apart. Here they differ by 20, so each moves 22 outward: 110
  // + 22 = 132 and 90 - 22 = 68. The direction is kept, and at 0 or 255, as in the flat tables
  // above, the other end takes the whole move.
  EXPECT_EQ(t[0], 132);
  EXPECT_EQ(t[255], 68);
  t = Identity();
  KeepTableContrast(t.data());
  EXPECT_EQ(t, Identity());
}

TEST(LookupTableBuilders, ScaleToward) {
  Table t;
  FillTableScaleToward(0, 255, t.data());
  EXPECT_EQ(t, Identity());
  FillTableScaleToward(-100, 255, t.data());
  EXPECT_EQ(t, Filled(0));
  FillTableScaleToward(100, 255, t.data());
  EXPECT_EQ(t, Filled(255));
  FillTableScaleToward(-50, 255, t.data());  // k = -127: (127 + 128 i) / 255
  // (127 + 128 x 255) / 255 = 128.5 and (127 + 128 x 100) / 255 = 50.7, both cut to whole levels.
  EXPECT_EQ(t[255], 128);
  EXPECT_EQ(t[100], 50);
  FillTableScaleToward(50, 128, t.data());  // k = 64: 128 - (64 + 64 (128 - i)) / 128
  // For entry 0 the quotient (64 + 64 x 128) / 128 = 64.5 is cut to 64, leaving 128 - 64 = 64.
  // Entry 64 gives 32.5, cut to 32, so 96. The target itself stays where it is.
  EXPECT_EQ(t[0], 64);
  EXPECT_EQ(t[128], 128);
  EXPECT_EQ(t[64], 96);
}

TEST(LookupTableBuilders, WeightCurves) {
  Table s, m, h;
  BuildShadowWeights(s.data());
  BuildMidtoneWeights(m.data());
  BuildHighlightWeights(h.data());
  const std::tuple<int, int, int, int> expected[] = {
      // level, shadow, midtone, highlight
      {0, 255, 0, 0},   {65, 255, 0, 0},    {85, 127, 127, 0}, {105, 0, 255, 0},
      {128, 0, 255, 0}, {150, 0, 255, 0},   {170, 0, 127, 127}, {190, 0, 0, 255},
      {255, 0, 0, 255},
  };
  // Level 85 is halfway between 65 and 105, so both neighbouring weights are 127.5 cut to 127. The
  // weights at a crossing therefore add up to 254, not 255.
  for (auto [i, sv, mv, hv] : expected) {
    EXPECT_EQ(s[size_t(i)], sv) << i;
    EXPECT_EQ(m[size_t(i)], mv) << i;
    EXPECT_EQ(h[size_t(i)], hv) << i;
  }
  // The shadow curve falls without a step, the highlight curve rises.
  for (int i = 1; i < 256; ++i) {
    ASSERT_LE(s[size_t(i)], s[size_t(i - 1)]) << i;
    ASSERT_GE(h[size_t(i)], h[size_t(i - 1)]) << i;
  }
}

}  // namespace
