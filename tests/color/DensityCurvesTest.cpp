/*
 * Checks the density tables and the power curves that carry 8-bit levels to linear values of 0 to
 * 4096 and back. Fixed table entries and end points are compared exactly, and the curves between
 * them against std::pow within a tolerance. Gammas are given in hundredths, so 180 means 1.8.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "color/DensityCurves.h"

namespace {

TEST(DensityCurves, TablesHoldTheirAnchorsAndFallStrictly) {
  const uint16_t* t256 = DensityTable256();
  const uint16_t* t4097 = DensityTable4097();
  EXPECT_EQ(t256[0], 65535);
  EXPECT_EQ(t256[1], 56422);
  EXPECT_EQ(t256[128], 7018);
  EXPECT_EQ(t256[255], 0);
  EXPECT_EQ(t4097[0], 65535);
  // Doubling the index costs the same density anywhere: 60495 - 55454 = 5041 from 1 to 2, and 5041
  // - 0 from 2048 to 4096.
  EXPECT_EQ(t4097[1], 60495);
  EXPECT_EQ(t4097[2], 55454);
  EXPECT_EQ(t4097[2048], 5041);
  EXPECT_EQ(t4097[4096], 0);
  for (int i = 1; i < 256; ++i) ASSERT_LT(t256[i], t256[i - 1]) << i;
  for (int i = 1; i < 4097; ++i) ASSERT_LT(t4097[i], t4097[i - 1]) << i;
}

TEST(DensityCurves, EndsOfTheCurves) {
  EXPECT_EQ(LevelToLinear(255, 100), 4096);
  for (int g : {0, 100, 180, 300}) EXPECT_EQ(LevelToLinear(0, g), 0);
  EXPECT_EQ(LinearToLevel(4096, 100), 255);
  EXPECT_EQ(LinearToLevel(0, 180), 0);
  // A gamma or divisor of zero gives 0 instead of a division by zero.
  EXPECT_EQ(LinearToLevel(2048, 0), 0);
  EXPECT_EQ(PowerCurve4097(0, 145, 100), 0);
  EXPECT_EQ(PowerCurve4097(4096, 145, 100), 4096);
  EXPECT_EQ(PowerCurve4097(1000, 145, 0), 0);
}

// Each curve stays within a step or two of the power it stands for; the
// density tables are coarsest at the dark end.
TEST(DensityCurves, CurvesFollowTheirPowers) {
  for (int gamma : {100, 145, 180, 220}) {
    const double e = gamma / 100.0;
    for (int level = 1; level < 256; ++level) {
      const double want = 4096 * std::pow(level / 255.0, e);
      ASSERT_NEAR(LevelToLinear(level, gamma), want, 1.0 + want * 0.002) << gamma << " " << level;
    }
    // Starting at 64 leaves out the coarse dark end, where one level would be too tight.
    for (int x = 64; x <= 4096; x += 8) {
      const double want = 255 * std::pow(x / 4096.0, 1.0 / e);
      ASSERT_NEAR(LinearToLevel(x, gamma), want, 1.0) << gamma << " " << x;
    }
  }
  for (int x = 64; x <= 4096; x += 8)
    ASSERT_NEAR(PowerCurve4097(x, 145, 100), 4096 * std::pow(x / 4096.0, 1.45),
                1.0 + 4096 * std::pow(x / 4096.0, 1.45) * 0.002);
  // Half of full scale gives 4096 x 0.5^1.45 = 1499.
  EXPECT_NEAR(PowerCurve4097(2048, 145, 100), 1499, 1);
}

TEST(DensityCurves, InverseCurveLookupWithEqualTermsKeepsTheLevel) {
  for (int level = 0; level < 256; ++level) EXPECT_LE(std::abs(InverseCurveLookup8(level, 100, 100) - level), 1);
}

}  // namespace
