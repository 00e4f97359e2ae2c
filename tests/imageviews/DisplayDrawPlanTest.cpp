/*
 * Checks the two planning steps of display drawing through tables of cases, without drawing a
 * pixel. PlanDisplayArea takes a display state, a zoom, the same area in image and view pixels and
 * a buffer size, and decides whether the area is drawn, halved or too large, and how the buffer is
 * divided. PlanDisplayComposite takes the shown channels and the layer's transparency and mask,
 * and decides what is drawn, over which backdrop and when it is enlarged. Rectangles are written
 * top, left, bottom, right. The cases are independent, and each label is printed when its case
 * fails.
 */
#include "imageviews/DisplayDrawPlan.h"

#include <gtest/gtest.h>

#include "imageviews/DisplaySetup.h"
#include "imageviews/RasterView.h"

namespace {

// 64 KB, which is exactly 128 x 128 pixels of 4 bytes. Plans that need a separate work area start
// it at the half, 32,768.
constexpr size_t kBuffer = 64 * 1024;

TEST(DisplayDrawPlan, TheAreaSaysWhereSamplesOutputAndWorkGo) {
  // The inputs come first, up to the view rectangle, then the expected plan. Image and view cover
  // the same area, so at 3:1 a 10 x 10 image area is 30 x 30 in the view.
  struct Case {
    const char* what;
    int32_t state;
    int16_t zoom;
    LongRect image, view;
    int32_t step, magnify;
    LongRect samples;
    size_t workOffset;
    int16_t pixelSize;
    int32_t rowBytes;
  };
  // Row bytes follow the output width, not the sample width: at 3:1 ten samples become 30 pixels
  // of 4 bytes, 120 in all. Narrower formats are padded: 13 pixels of 8 bits take 16 bytes, and 33
  // pixels of 1 bit need 5 bytes and take 8.
  const Case cases[] = {
      // 32-bit pixels at 1:1 are written in place: no second work area.
      {"32-bit at 1:1", kDisplayState32Bit, 1, {10, 20, 30, 50}, {10, 20, 30, 50}, 1, 1, {10, 20, 30, 50}, 0, 32, 120},
      // At a reduction the samples are the view's pixels, every step-th read.
      {"32-bit at 1:2", kDisplayState32Bit, -2, {0, 0, 40, 60}, {0, 0, 20, 30}, 2, 1, {0, 0, 20, 30}, 0, 32, 120},
      {"32-bit at 3:1", kDisplayState32Bit, 3, {0, 0, 10, 10}, {0, 0, 30, 30}, 1, 3, {0, 0, 10, 10}, kBuffer / 2, 32,
       120},
      // Dithered colour needs a work area apart from its 8-bit output.
      {"colour cube", kDisplayStateColourDithered, 1, {0, 0, 10, 13}, {0, 0, 10, 13}, 1, 1, {0, 0, 10, 13},
       kBuffer / 2, 8, 16},
      {"grey in 256 levels", kDisplayStateGrey256, 1, {0, 0, 10, 13}, {0, 0, 10, 13}, 1, 1, {0, 0, 10, 13}, 0, 8, 16},
      // Four 1-bit planes a row: row bytes a multiple of 8.
      {"4-bit planes", kDisplayStateColour4Bit, 1, {0, 0, 4, 33}, {0, 0, 4, 33}, 1, 1, {0, 0, 4, 33}, kBuffer / 2, 4,
       24},
      {"1-bit document", kDisplayStateOneBit, 1, {0, 0, 4, 33}, {0, 0, 4, 33}, 1, 1, {0, 0, 4, 33}, 0, 1, 8},
  };
  for (const Case& c : cases) {
    const DisplayAreaPlan plan = PlanDisplayArea(c.state, c.zoom, c.image, c.view, kBuffer);
    EXPECT_EQ(plan.action, DisplayAreaAction::kDraw) << c.what;
    EXPECT_EQ(plan.step, c.step) << c.what;
    EXPECT_EQ(plan.magnify, c.magnify) << c.what;
    EXPECT_EQ(plan.samples, c.samples) << c.what;
    // The plan's size counts samples. At 1:2 an image area 60 wide gives 30, since every second
    // pixel is read; at 3:1 it stays 10 although 30 pixels are put out.
    EXPECT_EQ(plan.width, c.samples.right - c.samples.left) << c.what;
    EXPECT_EQ(plan.height, c.samples.bottom - c.samples.top) << c.what;
    EXPECT_EQ(plan.workOffset, c.workOffset) << c.what;
    EXPECT_EQ(plan.pixelSize, c.pixelSize) << c.what;
    EXPECT_EQ(plan.outputRowBytes, c.rowBytes) << c.what;
  }
}

TEST(DisplayDrawPlan, TheDitherPhaseIsTheViewCornerModuloSixteen) {
  const DisplayAreaPlan plan =
      PlanDisplayArea(kDisplayStateColourDithered, 1, {35, 70, 40, 80}, {35, 70, 40, 80}, kBuffer);
  // 35 mod 16 is 3 and 70 mod 16 is 6. Taking the phase from the position in the view keeps the
  // dither pattern continuous between areas drawn separately.
  EXPECT_EQ(plan.dither.row, 3);
  EXPECT_EQ(plan.dither.column, 6);
}

// The halves are in image pixels and meet without overlap. An odd length gives the extra pixel to
// the second half: columns 10 to 211 split at 110, into 100 and 101. On a square the rows are
// split. Enlarged 16 times, 9 x 8 pixels become 144 x 128, or 73,728 bytes, too many for the
// buffer, and the 9 rows split into 4 and 5. A single pixel cannot be split, so at 256:1 it is
// refused.
TEST(DisplayDrawPlan, TooLargeForTheBufferItIsHalvedAlongTheLongerSide) {
  struct Case {
    const char* what;
    int32_t state;
    int16_t zoom;
    LongRect image, view;
    DisplayAreaAction action;
    LongRect first, second;
  };
  // 128 x 128 pixels take 64 KB: the whole buffer at 32 bits, twice what
  // half of it holds.
  const Case cases[] = {
      {"fits the whole buffer", kDisplayState32Bit, 1, {0, 0, 128, 128}, {0, 0, 128, 128}, DisplayAreaAction::kDraw,
       {}, {}},
      {"taller", kDisplayStateColourDithered, 1, {0, 0, 128, 128}, {0, 0, 128, 128}, DisplayAreaAction::kHalves,
       {0, 0, 64, 128}, {64, 0, 128, 128}},
      {"wider", kDisplayState32Bit, 1, {0, 10, 100, 211}, {0, 10, 100, 211}, DisplayAreaAction::kHalves,
       {0, 10, 100, 110}, {0, 110, 100, 211}},
      // Enlarged, the output counts at view size.
      {"enlarged", kDisplayState32Bit, 16, {0, 0, 9, 8}, {0, 0, 144, 128}, DisplayAreaAction::kHalves, {0, 0, 4, 8},
       {4, 0, 9, 8}},
      {"one pixel", kDisplayState32Bit, 256, {5, 5, 6, 6}, {0, 0, 256, 256}, DisplayAreaAction::kTooLarge, {}, {}},
  };
  for (const Case& c : cases) {
    const DisplayAreaPlan plan = PlanDisplayArea(c.state, c.zoom, c.image, c.view, kBuffer);
    EXPECT_EQ(plan.action, c.action) << c.what;
    // The two halves have a meaning only for this action; for the others the table leaves them
    // empty and they are not compared.
    if (c.action != DisplayAreaAction::kHalves) continue;
    EXPECT_EQ(plan.first, c.first) << c.what;
    EXPECT_EQ(plan.second, c.second) << c.what;
  }
}

TEST(DisplayDrawPlan, TheBaseColoursComeFromTheShownChannels) {
  struct Case {
    const char* what;
    int16_t primary;
    // Bit n stands for channel n: 0x5 shows channels 0 and 2, so the three colours cannot be taken
    // as one interleaved whole.
    ChannelMaskBits shown;
    // Whether the primary channel has a plane, and whether it is shown through a colour table.
    // Without a plane a single channel comes out white.
    bool held, table;
    DisplayBase base;
  };
  const Case cases[] = {
      {"RGB, all shown", kRGBCompositeChannel, 0x7, false, false, DisplayBase::kInterleaved},
      {"RGB, red and blue", kRGBCompositeChannel, 0x5, false, false, DisplayBase::kRGBChannels},
      {"CMYK", kCMYKCompositeChannel, 0xF, false, false, DisplayBase::kCMYK},
      {"Lab", kLabCompositeChannel, 0x7, false, false, DisplayBase::kLab},
      {"no colour channel", kNoAlphaChannel, 0x10, false, false, DisplayBase::kWhite},
      {"a channel without a plane", 2, 0x4, false, false, DisplayBase::kWhite},
      {"an indexed channel", 0, 0x1, true, true, DisplayBase::kThroughTable},
      {"a grey channel", 1, 0x2, true, false, DisplayBase::kGrey},
  };
  for (const Case& c : cases) {
    // Made afresh for each case. No transparency or mask is set, so nothing can show through: no
    // backdrop, and full opacity.
    DisplayCompositeInputs in;
    in.primary = c.primary;
    in.shown = c.shown;
    in.primaryHeld = c.held;
    in.colorTableDisplay = c.table;
    const DisplayCompositePlan plan = PlanDisplayComposite(in);
    EXPECT_EQ(plan.base, c.base) << c.what;
    EXPECT_EQ(plan.backdrop, DisplayBackdrop::kNone) << c.what;
    EXPECT_EQ(plan.opacity, 255) << c.what;
  }
}

// A plane with the same value everywhere need not be read for each pixel: its value is multiplied
// into one opacity. Once that opacity is 0 the layer has no base at all, and once it is 255 with
// no plane left the backdrop is not needed, even if the checkerboard was asked for.
TEST(DisplayDrawPlan, UniformLayerPlanesBecomeOneOpacityAndTheBackdropShows) {
  struct Case {
    const char* what;
    bool transparency;
    // Empty when the values differ from pixel to pixel; the plane itself must then be read, which
    // the transparencyPlane result reports. The uniform mask works the same way.
    std::optional<uint8_t> uniformTransparency;
    bool mask;
    std::optional<uint8_t> uniformMask;
    // Inversion comes before the multiplication: a uniform mask of 255 turns into 0, and 255 x 0
    // leaves nothing of the layer.
    bool inverted, checker;
    int32_t magnify;
    int32_t opacity;
    bool transparencyPlane, maskPlane;
    DisplayBase base;
    DisplayBackdrop backdrop;
    // Tells whether enlarging comes before compositing. If so, finalFactor is 1, so the pixels are
    // not enlarged twice; otherwise it equals the magnification. The checkerboard case enlarges
    // first, which keeps the size of its squares independent of the zoom.
    bool enlargeFirst;
    int16_t finalFactor;
  };
  const Case cases[] = {
      {"opaque layer", true, 255, false, {}, false, true, 2, 255, false, false, DisplayBase::kGrey,
       DisplayBackdrop::kNone, false, 2},
      // 128 x 64 / 255 = 32.1
      {"half there, quarter mask", true, 128, true, 64, false, false, 1, 32, false, false, DisplayBase::kGrey,
       DisplayBackdrop::kColour, false, 1},
      {"an inverted mask of 255 hides all", true, 255, true, 255, true, false, 2, 0, false, false,
       DisplayBase::kNone, DisplayBackdrop::kColour, true, 1},
      {"transparency per pixel over the checkerboard, enlarged first", true, {}, false, {}, false, true, 4, 255, true,
       false, DisplayBase::kGrey, DisplayBackdrop::kChecker, true, 1},
      {"a mask per pixel over a colour, enlarged last", false, {}, true, {}, false, false, 4, 255, false, true,
       DisplayBase::kGrey, DisplayBackdrop::kColour, false, 4},
  };
  for (const Case& c : cases) {
    DisplayCompositeInputs in;
    // One held channel without a colour table gives a grey base, so a different base in the
    // results comes from the layer's opacity alone.
    in.primary = 0;
    in.shown = 1;
    in.primaryHeld = true;
    in.transparency = c.transparency;
    in.uniformTransparency = c.uniformTransparency;
    in.mask = c.mask;
    in.uniformMask = c.uniformMask;
    in.maskInverted = c.inverted;
    in.checker = c.checker;
    in.magnify = c.magnify;
    // Asked for in every case, so whether the plan has overlays depends only on the order of
    // enlarging.
    in.overlaysOrAlpha = true;
    const DisplayCompositePlan plan = PlanDisplayComposite(in);
    EXPECT_EQ(plan.opacity, c.opacity) << c.what;
    EXPECT_EQ(plan.transparencyPlane, c.transparencyPlane) << c.what;
    EXPECT_EQ(plan.maskPlane, c.maskPlane) << c.what;
    EXPECT_EQ(plan.base, c.base) << c.what;
    EXPECT_EQ(plan.backdrop, c.backdrop) << c.what;
    EXPECT_EQ(plan.enlargeFirst, c.enlargeFirst) << c.what;
    // Pixels already at view resolution take no overlays.
    EXPECT_EQ(plan.overlays, !c.enlargeFirst) << c.what;
    EXPECT_EQ(plan.finalFactor, c.finalFactor) << c.what;
  }
}

}  // namespace
