// Automatic levels on hand-made histograms, the gray eyedropper's gammas,
// and Zuvidez Aro on a dull photo.
#include <gtest/gtest.h>

#include <array>

#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/AutoLevels.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

using Counts = std::array<int32_t, 256>;

// The clip amounts are reached through references and outlive a single test, so they are reset on
// both sides of each one. A test may therefore assign BlackClip() and WhiteClip() without
// restoring them.
class AutoLevelsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetAutoLevelsParameters();
  }
  void TearDown() override {
    ResetAutoLevelsParameters();
    CommandTest::TearDown();
  }
};

TEST_F(AutoLevelsTest, WithoutClippingTheLevelsAreTheFirstAndLastNonEmptyOnes) {
  BlackClip() = WhiteClip() = 0;
  Counts h{};
  h[33] = 5, h[90] = 1000, h[201] = 2;
  // Starting at -1, which is no level, shows that both results are really written.
  int16_t low = -1, high = -1;
  int64_t below = 0, above = 0;
  FindClipLevels(h.data(), low, high, below, above);
  EXPECT_EQ(low, 33);
  EXPECT_EQ(high, 201);
}

// Clipping takes two passes: FindClipLevels has to see all channels before EqualizeClipLevels may
// adjust the first one, because the shared count is final only then.
TEST_F(AutoLevelsTest, EveryChannelClipsAsManyPixelsAsTheChannelThatClipsMost) {
  // 10,000 pixels a channel; 0.02 % clips 2 pixels: red needs 3 at the
  // dark end, green 10.
  BlackClip() = 2;
  WhiteClip() = 0;
  // Red's running count from level 10 up is 3, 7, 11, 10000; green's is 10 from level 12 and 10000
  // from level 14.
  Counts red{}, green{};
  red[10] = 3, red[11] = 4, red[12] = 4, red[13] = 9989;
  green[12] = 10, green[14] = 9990;
  int16_t lows[2], highs[2];
  // Both counts start at zero and are handed from call to call, keeping the largest number clipped
  // so far: red brings 3, green raises it to 10.
  int64_t below = 0, above = 0;
  FindClipLevels(red.data(), lows[0], highs[0], below, above);
  FindClipLevels(green.data(), lows[1], highs[1], below, above);
  EXPECT_EQ(lows[0], 10);
  EXPECT_EQ(lows[1], 12);
  EXPECT_EQ(below, 10) << "the most clipped below";
  EqualizeClipLevels(red.data(), lows[0], highs[0], below, above);
  EqualizeClipLevels(green.data(), lows[1], highs[1], below, above);
  // Level 11 is the last one whose running count, 7, does not exceed 10; level 12 would already
  // clip 11.
  EXPECT_EQ(lows[0], 11) << "red clips 7 of its pixels now, as near 10 as its levels allow";
  EXPECT_EQ(lows[1], 12);
}

TEST_F(AutoLevelsTest, PairsCloserThanTheMinimumSpanAreSpreadWithinTheLevels) {
  struct Case {
    int16_t lowIn, highIn, span;
    int16_t lowExpected, highExpected;
  };
  // The pair is widened about its middle, then pushed back inside 0..255: 100/105 has middle 102
  // and becomes 94..110, while 250/254 would become 244..260 and moves down 5 to 239..255. A pair
  // that is wide enough stays.
  for (const Case& c : {Case{100, 105, 16, 94, 110}, Case{250, 254, 16, 239, 255}, Case{0, 1, 2, 0, 2},
                        Case{30, 200, 2, 30, 200}}) {
    // A LevelsPair holds the output first and the input second.
    LevelsPair low{0, c.lowIn}, high{255, c.highIn};
    NormalizeLevelsPair(low, high, c.span);
    EXPECT_EQ(low.input, c.lowExpected) << c.lowIn << "/" << c.highIn;
    EXPECT_EQ(high.input, c.highExpected) << c.lowIn << "/" << c.highIn;
    EXPECT_EQ(low.output, 0);
    EXPECT_EQ(high.output, 255);
  }
  // A line that reaches input 0 and 255 inside the outputs ends there.
  LevelsPair low{50, 20}, high{200, 220};
  // The line rises 150 outputs over 200 inputs, 0.75 a level. Carried on to input 0 it gives 50 -
  // 15 = 35, and at input 255 it gives 200 + 26.25, cut to 226.
  NormalizeLevelsPair(low, high, 2);
  EXPECT_EQ(low.input, 0);
  EXPECT_EQ(low.output, 35);
  EXPECT_EQ(high.input, 255);
  EXPECT_EQ(high.output, 226);
}

TEST_F(AutoLevelsTest, GammasFromAGraySampleAndFromAMidpoint) {
  LevelsRecords records{};
  const std::array<int16_t, 3> same = GammasFromGraySample(records, GrayTargetColor(), 0x7);
  EXPECT_EQ(same, (std::array<int16_t, 3>{100, 100, 100})) << "a sample equal to the target";
  const std::array<int16_t, 3> warm = GammasFromGraySample(records, TColorValue::RGB8(160, 127, 100), 0x7);
  EXPECT_LT(warm[0], 100) << "red darkened";
  EXPECT_GT(warm[2], 100) << "blue lightened";
  // An output range of fewer than two levels counts as gamma 100, never as
  // a reversed clamp: red keeps the sample's own gamma (101, evened out
  // with the other two).
  records[1] = {0, 255, 80, 81, 100};
  EXPECT_EQ(GammasFromGraySample(records, TColorValue::RGB8(127, 127, 127), 0x1)[0], 101);

  EXPECT_EQ(GammaFromMidpoint(0, 128, 256), 100);
  // The gamma is the one that brings the point to half: 64 of 256 is a quarter, and log(1/4) /
  // log(1/2) = 2, written as 200.
  EXPECT_EQ(GammaFromMidpoint(0, 64, 256), 200);
  // A point at or below the low end has no usable logarithm, so these cases fall back to the
  // neutral 100.
  EXPECT_EQ(GammaFromMidpoint(50, 50, 200), 100) << "a point at the low end";
  EXPECT_EQ(GammaFromMidpoint(50, 20, 200), 100) << "a point below it";
  EXPECT_EQ(GammaFromMidpoint(200, 210, 100), 100) << "no range";
  EXPECT_EQ(GammaFromMidpoint(0, 254, 255), 10) << "held to 10..999";
  EXPECT_EQ(GammaFromMidpoint(0, 1, 255), 799);
}

TEST_F(AutoLevelsTest, ZuvidezAroStretchesADullPhotoOverTheWholeRange) {
  TImageDocument* document = Document(60, 80, false);
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  for (int16_t c = 0; c < 3; ++c) {
    Samples rows(size_t(60) * 80);
    // The values run over 60..180 only. The factors 7, 8 and 9 share no divisor with 121, so 121
    // pixels in a row hold each level once, in a different order per channel.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(60 + (i * (7 + c)) % 121);
    SetRows(*planes[c], document->BoundsRef(), rows);
  }
  auto* command = new TInstantFixCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->Init(ViewOf(document)); }).raised);
  EXPECT_TRUE(command->Records()[0].IsNeutral()) << "the composite record stays neutral";
  // Record 0 is the composite, so the colour channels start at 1. Clipping can only move the
  // points inward from 60 and 180.
  for (int k = 1; k <= 3; ++k) {
    const TLevelsRecord& r = command->Records()[size_t(k)];
    EXPECT_GE(r.inputBlack, 60) << k;
    EXPECT_LE(r.inputWhite, 180) << k;
  }
  // The digest is taken after Init and before the command runs, so it is the state that undo has
  // to bring back.
  const uint64_t before = Digest(document);
  ASSERT_EQ(Perform(command), 1);
  for (int16_t c = 0; c < 3; ++c) {
    const Samples after = Rows(*planes[c]);
    EXPECT_EQ(*std::min_element(after.begin(), after.end()), 0) << c;
    EXPECT_EQ(*std::max_element(after.begin(), after.end()), 255) << c;
  }
  command->UndoIt();
  EXPECT_EQ(Digest(document), before);
  command->Free();
}

}  // namespace
