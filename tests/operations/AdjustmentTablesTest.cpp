// The tables of brightness/contrast, equalize, threshold and posterize.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "operations/adjustments/BrightnessContrast.h"
#include "operations/adjustments/TableAdjustments.h"
#include "tests/support/FailureTesting.h"

namespace {

using Table = std::array<uint8_t, 256>;

// The brightness/contrast rule written out again in floating point: each
// quotient cut toward zero, every entry held to 0..255.
int ExpectedBrightnessContrast(int i, int p, int b, int c) {
  // Truncation toward zero is what C++ integer division does, so this double arithmetic can match
  // an integer table exactly: -7204 / 128 = -56.28 becomes -56, where floor would give -57.
  const auto cut = [](double v) { return int(std::trunc(v)); };
  double entry;
  if (c < 0) {
    // Negative contrast flattens the line to a slope of s / 255: contrast -50 gives s = -127 + 255
    // = 128, and -100 gives 0.
    const int s = cut(c * 255.0 / 100.0) + 255;
    // The 127, half the divisor with the sign of i - p, turns the cut into rounding to nearest.
    // With s = 0 it cuts to 0 and leaves p + b for all inputs.
    entry = cut(((i - p) * double(s) + (i >= p ? 127 : -127)) / 255.0) + p + b;
  } else {
    // Zero or positive contrast steepens the line to 255 / s: contrast 0 gives s = 255, a slope of
    // one, and 100 gives s = 0.
    const int s = 255 - cut(c * 255.0 / 100.0);
    // Brightness shifts the input that maps to the pivot instead of being added to the output.
    // Pivot 128 and brightness 50 give n = 78, so at contrast 0 entry 100 becomes 22 + 128 = 150.
    const int n = p - b;
    // A zero s cannot be a divisor, so full contrast is written as a step whose first white entry
    // is n.
    if (s == 0)
      entry = i < n ? 0 : 255;
    else
      entry = cut(((i - n) * 255.0 + (i >= n ? s / 2 : -(s / 2))) / s) + p;
  }
  return std::clamp(int(entry), 0, 255);
}

TEST(BrightnessContrastTable, FollowsTheRuleForEveryBrightnessContrastAndPivot) {
  for (int p : {0, 64, 128, 255})
    for (int b : {-100, -50, 0, 50, 100})
      for (int c : {-100, -50, 0, 50, 100}) {
        Table table{};
        BuildBrightnessContrastTable(int16_t(p), int16_t(b), int16_t(c), false, table.data());
        // Mismatches are counted and checked once per table, so a wrong table gives one message
        // with its settings instead of up to 256.
        int wrong = 0;
        for (int i = 0; i < 256; ++i) wrong += table[size_t(i)] != ExpectedBrightnessContrast(i, p, b, c);
        EXPECT_EQ(wrong, 0) << "pivot " << p << ", brightness " << b << ", contrast " << c;
      }
}

TEST(BrightnessContrastTable, NamedCases) {
  Table t{};
  BuildBrightnessContrastTable(128, 0, 0, false, t.data());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[size_t(i)], i) << "neutral is the identity";
  BuildBrightnessContrastTable(128, 50, 0, false, t.data());
  EXPECT_EQ(t[0], 50);
  EXPECT_EQ(t[100], 150);
  EXPECT_EQ(t[210], 255) << "a shift held at 255";
  // Pivot 128, contrast 50: s = 128; entry 0 = -127 -> 0, entry 255 = 381 -> 255.
  BuildBrightnessContrastTable(128, 0, 50, false, t.data());
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
  EXPECT_EQ(t[128], 128);
  EXPECT_EQ(t[100], 72) << "(-28 x 255 - 64) / 128 + 128";
  // Contrast 100: a hard step at pivot - brightness.
  BuildBrightnessContrastTable(128, 20, 100, false, t.data());
  EXPECT_EQ(t[107], 0);
  EXPECT_EQ(t[108], 255);
  // Contrast -100 collapses to pivot + brightness; for the screen's ramp the
  // ends are spread to 64 levels.
  BuildBrightnessContrastTable(100, 10, -100, false, t.data());
  EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](uint8_t v) { return v == 110; }));
  BuildBrightnessContrastTable(100, 10, -100, true, t.data());
  // The 64 levels lie evenly about the collapsed value 110: 110 - 32 = 78 and 110 + 32 = 142.
  EXPECT_EQ(t[0], 78);
  EXPECT_EQ(t[255], 142);
}

TEST(EqualizeTable, SpreadsTheCumulativeCountOverTheLevels) {
  std::array<int32_t, 256> counts{};
  Table t{};
  // Two equally full levels must land on the two ends, and the empty levels outside them take the
  // value of the nearer end.
  counts[50] = counts[200] = 1000;
  BuildEqualizeTable(counts.data(), false, t.data());
  EXPECT_EQ(t[50], 0);
  EXPECT_EQ(t[200], 255);
  EXPECT_EQ(t[10], 0);
  EXPECT_EQ(t[230], 255);

  counts.fill(12);
  BuildEqualizeTable(counts.data(), false, t.data());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[size_t(i)], i) << "a flat histogram gives the identity";
}

TEST(EqualizeTable, RefusesOneLevelAndNoLevelWithAndWithoutASelection) {
  struct Case {
    bool oneLevel;
    bool selection;
    ErrorCode error;
  };
  // The selection flag does not change the counts; it only decides which error the same histogram
  // raises.
  for (const Case& c : {Case{true, true, kEqualizeOneLevelSelectedError}, Case{true, false, kEqualizeOneLevelError},
                        Case{false, true, kEqualizeNothingSelectedError}, Case{false, false, kEqualizeNoPixelsError}}) {
    std::array<int32_t, 256> counts{};
    if (c.oneLevel) counts[77] = 9;
    Table t{};
    const CaughtFailure caught = CatchAnyFailure([&] { BuildEqualizeTable(counts.data(), c.selection, t.data()); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, c.error) << "one level " << c.oneLevel << ", selection " << c.selection;
  }
}

TEST(ThresholdAndPosterizeTables, NamedLevels) {
  Table t{};
  BuildThresholdTable(128, t.data());
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[127], 0);
  EXPECT_EQ(t[128], 255);
  EXPECT_EQ(t[255], 255);

  struct Case {
    int16_t levels;
    std::vector<std::pair<int, int>> entries;
  };
  // Inputs fall into equal bands and outputs are spread over 0..255. Four levels give bands of 64
  // and steps of 85; with 32 levels entry 100 is in band 12, and 12 x 255 / 31 = 98.7 rounds to
  // 99.
  const Case cases[] = {
      {2, {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
      {4, {{0, 0}, {63, 0}, {64, 85}, {128, 170}, {192, 255}, {255, 255}}},
      {32, {{8, 8}, {255, 255}, {100, 99}, {0, 0}}},
      {256, {{0, 0}, {77, 77}, {255, 255}}},
  };
  for (const Case& c : cases) {
    BuildPosterizeTable(c.levels, t.data());
    for (const auto& [in, out] : c.entries) EXPECT_EQ(t[size_t(in)], out) << c.levels << " levels, entry " << in;
  }
}

}  // namespace
