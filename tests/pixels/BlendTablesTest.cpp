/*
 * Pins the luminance weights, soft light curves and dodge scales to listed values and formulas,
 * and checks the inline Mul1 and Div1 against the shared arithmetic tables. The listed values
 * catch entries that a formula with a tolerance would let through. Only the last test runs the
 * set-up, which has to come before it reads the tables from PixelTables.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pixels/ArithmeticTables.h"
#include "pixels/BlendArithmetic.h"
#include "pixels/BlendTables.h"
#include "tests/pixels/BlendTestSupport.h"

TEST(BlendTables, LuminanceWeightRowsSplitTheValue) {
  struct Row {
    int v, red, green, blue;
  };
  const Row rows[] = {{1, 0, 1, 0},      {2, 1, 1, 0},      {4, 1, 2, 1},       {10, 3, 6, 1},
                      {29, 9, 17, 3},    {50, 15, 30, 5},   {255, 77, 150, 28}, {32, 9, 19, 4},
                      {69, 20, 41, 8},   {132, 39, 78, 15}, {169, 50, 100, 19}, {232, 69, 137, 26},
                      {216, 65, 128, 24}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.v);
    EXPECT_EQ(LumWeightRed[row.v], row.red);
    EXPECT_EQ(LumWeightGreen[row.v], row.green);
    EXPECT_EQ(LumWeightBlue[row.v], row.blue);
  }
  // The three weights are rounded separately, so their sum can miss the value: 216 gives 65 + 128
  // + 24 = 217.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(Luminance(v, v, v), v == 216 ? 217 : v) << v;
}

TEST(BlendTables, SoftLightCurves) {
  const int start[27] = {0,  3,  6,  9,  11, 14, 17, 19, 22, 24, 27, 29, 31, 33,
                         35, 37, 39, 41, 43, 44, 46, 48, 49, 50, 52, 53, 54};
  // The lowest entries leave the square root curve, which would give about 15 at 1 where the table
  // holds 3, so they are listed one by one.
  for (int v = 0; v < 27; ++v) EXPECT_EQ(SoftLightLiftTable[v], start[v]) << v;
  for (int v = 27; v < 256; ++v) {
    const double x = v / 255.0;
    EXPECT_NEAR(SoftLightLiftTable[v], 255 * (std::sqrt(x) - x), 1.0) << v;
  }
  for (int v = 51; v <= 79; ++v) EXPECT_EQ(SoftLightLiftTable[v], 63) << v;
  EXPECT_EQ(SoftLightLiftTable[128], 52);
  EXPECT_EQ(SoftLightLiftTable[254], 0);
  EXPECT_EQ(SoftLightLiftTable[255], 0);

  const int odd[17][2] = {{91, 58},  {134, 63}, {136, 64}, {160, 59}, {164, 58}, {179, 54},
                          {181, 52}, {192, 48}, {203, 42}, {208, 39}, {214, 35}, {221, 30},
                          {230, 22}, {234, 20}, {236, 17}, {242, 13}, {243, 12}};
  // oddIndex moves on only when v reaches the next listed entry, so the list must stay in
  // ascending order. At 91 the rounded formula gives 59 but the table holds 58.
  int oddIndex = 0;
  for (int v = 0; v < 256; ++v) {
    if (oddIndex < 17 && odd[oddIndex][0] == v)
      EXPECT_EQ(SoftLightDropTable[v], odd[oddIndex++][1]) << v;
    else
      EXPECT_EQ(SoftLightDropTable[v], (v * (255 - v) + 127) / 255) << v;
  }
}

TEST(BlendTables, DodgeScaleFactors) {
  const int telling[][2] = {{0, 32768},   {1, 32832},   {2, 32897},   {3, 32962},
                            {64, 37470},  {128, 43748}, {192, 52552}, {252, 64773},
                            {253, 65025}, {254, 65279}, {255, 65535}};
  for (const auto& row : telling) EXPECT_EQ(DodgeScaleTable[row[0]], row[1]) << row[0];
  // The scale counts in 65536ths: 255 * 65536 = 16711680, so m = 0 gives 16711680 / 510 = 32768,
  // one half.
  for (int m = 0; m < 255; ++m) EXPECT_NEAR(DodgeScaleTable[m], 16711680.0 / (510 - m), 1.5) << m;
}

TEST(BlendTables, InlineArithmeticMatchesTheSharedTables) {
  blendtest::PrepareBlendRoutines();
  const ArithmeticTables& tables = PixelTables();
  ASSERT_NE(tables.mul1, nullptr);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(blend::Mul1(a, b), tables.mul1[a * 256 + b]) << a << " " << b;
      ASSERT_EQ(blend::Div1(a, b), tables.div1[a * 256 + b]) << a << " " << b;
    }
}
