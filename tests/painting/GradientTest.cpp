// The gradient: the ramp's curve, midpoint and offset, the fixed
// directions, the settings read back within their ranges, and the command
// laying a ramp from the foreground to the background over a document.
#include <gtest/gtest.h>

#include "painting/Gradient.h"
#include "tests/painting/PaintingFixture.h"

namespace {

// Adds two helpers to the painting fixture: one locates where a ramp reaches a value, the other
// takes a gradient from creation to Perform and reduces every outcome to one int.
class GradientTest : public PaintingTest {
 protected:
  // Scans upward, so the answer marks a crossing only on a ramp that never falls, which the
  // midpoint test checks separately; -1 means the value is never reached.
  static int32_t FirstReaching(const GradientRamp& ramp, uint16_t value) {
    for (int32_t i = 0; i < kRampEntries; ++i)
      if (ramp[size_t(i)] >= value) return i;
    return -1;
  }
  // Makes and performs a gradient; answers the failure's code (1: done).
  static int Gradient(TRasterView* view, LongPoint start, LongPoint end, const GradientSettings& settings) {
    TGradientCommand* command = nullptr;
    const CaughtFailure caught = CatchAnyFailure(
        [&] { command = NewGradientCommand(view, start, end, settings, BlendState{kBlendNormal, 0, 0, 255}); });
    // A failure while creating the command ends here with its own code, before Perform could be
    // handed a null command.
    if (caught.raised) return caught.error;
    const int result = Perform(command);
    if (result == 1) command->Free();
    return result;
  }
};

TEST_F(GradientTest, TheMidpointPlacesTheMiddleValueAndTheOffsetKeepsTheStart) {
  GradientRamp ramp;
  BuildGradientRamp(ramp, 50, 0, false);
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[2048], 2048);
  EXPECT_EQ(ramp[4096], 4096);
  struct Case {
    int16_t midpoint;
    int32_t reaches;
  };
  // The index reaching half of 4096 follows the midpoint's percentage: 13 % of 4096 is 532.48 and
  // 87 % is 3563.52, giving 532 and 3564. The two mirror each other, adding up to 4096.
  for (const Case& c : {Case{13, 532}, Case{87, 3564}}) {
    BuildGradientRamp(ramp, c.midpoint, 0, false);
    EXPECT_EQ(FirstReaching(ramp, 2048), c.reaches) << c.midpoint;
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[4096], 4096);
    // ASSERT ends the test at the first fall instead of reporting thousands of entries.
    for (int32_t i = 1; i < kRampEntries; ++i) ASSERT_GE(ramp[size_t(i)], ramp[size_t(i - 1)]) << i;
  }
  // Radial with offset 50: the inner half stays at the start.
  BuildGradientRamp(ramp, 50, 50, true);
  // With offset 50 the rise begins around entry 2048, half of 4096, and still has to end at 4096.
  EXPECT_EQ(ramp[2047], 0);
  EXPECT_GT(ramp[2100], 0);
  EXPECT_EQ(ramp[4096], 4096);
  // A linear ramp ignores the offset.
  BuildGradientRamp(ramp, 50, 50, false);
  EXPECT_EQ(ramp[2048], 2048);
}

TEST_F(GradientTest, FixedDirectionsAndStoredSettingsOutOfRange) {
  // Rectangles are top, left, bottom, right and points v, h. The centre is (50, 150), and half the
  // longer side, 150, is taken both ways on both axes: v runs from -100 to 200, h from 0 to 300.
  const DirectionalGradient diagonal = DirectionalGradientPoints({0, 0, 100, 300}, 5);
  EXPECT_EQ(diagonal.start, (LongPoint{-100, 0}));
  EXPECT_EQ(diagonal.end, (LongPoint{200, 300}));
  // A radial direction starts at the centre, (20, 40), and ends at the top left corner.
  const DirectionalGradient radial = DirectionalGradientPoints({10, 20, 30, 60}, 1);
  EXPECT_TRUE(radial.radial);
  EXPECT_EQ(radial.start, (LongPoint{20, 40}));
  EXPECT_EQ(radial.end, (LongPoint{10, 20}));
  EXPECT_EQ(DirectionalGradientPoints({0, 0, 10, 10}, 0).start, (LongPoint{10, 5}));

  GradientSettings read;
  ASSERT_FALSE(RoundTrip(
                   [](TStreamWriter& w) {
                     // The shorts are read as kind, shape, midpoint, offset and dither, so each of
                     // the first four lies above its range and must come back as the upper limit.
                     for (int16_t v : {9, 5, 200, 150, 1}) w.WriteShort(v);
                   },
                   [&](TStreamReader& r) { ReadGradientSettings(read, r); })
                   .raised);
  EXPECT_EQ(read.kind, 4);
  EXPECT_EQ(read.shape, 1);
  EXPECT_EQ(read.midpoint, 87);
  EXPECT_EQ(read.offset, 99);
  EXPECT_TRUE(read.dither);
  ASSERT_FALSE(RoundTrip(
                   [](TStreamWriter& w) {
                     // The same order from below: -3 becomes kind 0, midpoint 0 becomes 13 and
                     // offset -20 becomes 0. `read` still holds the upper limits, so these values
                     // must really be overwritten.
                     for (int16_t v : {-3, -1, 0, -20, 0}) w.WriteShort(v);
                   },
                   [&](TStreamReader& r) { ReadGradientSettings(read, r); })
                   .raised);
  EXPECT_EQ(read.kind, 0);
  EXPECT_EQ(read.midpoint, 13);
  EXPECT_EQ(read.offset, 0);
  EXPECT_FALSE(read.dither);
}

TEST_F(GradientTest, ALinearGradientRunsFromTheForegroundToTheBackgroundAndStopsAtItsEnds) {
  TImageDocument* document = Document(8, 100, false);
  for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillAll(77);
  TRasterView* view = ViewOn(document, FirstChannelsMask(3));
  GradientSettings settings;
  // Without dither the flat ends can be compared exactly.
  settings.dither = false;
  ASSERT_EQ(Gradient(view, {0, 20}, {0, 80}, settings), 1);
  const int32_t f = view->ForegroundFillValue(0), b = view->BackgroundFillValue(0);
  // Equal colours would let the direction check below pass on any flat result.
  ASSERT_NE(f, b);
  const auto at = [&](int32_t h) { return int32_t(document->GetChannelRef(0)->GetPixel(3, h)); };
  for (int32_t h = 0; h <= 20; ++h) EXPECT_EQ(at(h), f) << h;
  for (int32_t h = 80; h < 100; ++h) EXPECT_EQ(at(h), b) << h;
  // Multiplying each step by the whole change makes the check independent of which colour is
  // lighter: a step against the direction gives a negative product.
  for (int32_t h = 21; h < 100; ++h) EXPECT_EQ((at(h) - at(h - 1)) * (b - f) >= 0, true) << h;
  EXPECT_NEAR(at(50), (f + b) / 2, 3);

  // An end farther than 32000 pixels outside the area.
  EXPECT_EQ(Gradient(view, {0, 0}, {0, 40000}, settings), kGradientTooFar);
}

TEST_F(GradientTest, TheTransparencyKindsFadeTheForegroundInAndOut) {
  TImageDocument* document = Document(4, 64, false);
  for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillAll(200);
  TRasterView* view = ViewOn(document, FirstChannelsMask(3));
  const int32_t f = view->ForegroundFillValue(0);
  GradientSettings settings;
  settings.kind = kGradientForegroundToTransparent;
  // Column 32 lies 32/63 of the way, just past the middle, hence the wider tolerance there; at
  // column 63 the image's own 200 must show through, not the background colour.
  ASSERT_EQ(Gradient(view, {0, 0}, {0, 63}, settings), 1);
  const auto at = [&](int32_t h) { return int32_t(document->GetChannelRef(0)->GetPixel(1, h)); };
  EXPECT_EQ(at(0), f);
  EXPECT_NEAR(at(63), 200, 2);
  EXPECT_NEAR(at(32), (f + 200) / 2, 8);
}

}  // namespace
