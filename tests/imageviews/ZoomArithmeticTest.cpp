// The view/image mapping at signed zoom factors, the fitted zoom and the
// bands the shared row buffer allows.
#include <gtest/gtest.h>

#include "imageviews/DisplaySetup.h"
#include "imageviews/ZoomArithmetic.h"

namespace {

struct RectCase {
  int16_t zoom;
  LongRect in;
  LongRect out;
};

TEST(ZoomArithmeticTest, ViewRectanglesCoverTheImagePixelsTheyTouchOrSample) {
  const RectCase cases[] = {
      {-2, {0, 0, 1, 1}, {0, 0, 1, 1}},  {-2, {0, 0, 2, 2}, {0, 0, 3, 3}}, {-3, {0, 0, 2, 2}, {0, 0, 4, 4}},
      {4, {4, 4, 5, 5}, {1, 1, 2, 2}},   {4, {1, 1, 5, 5}, {0, 0, 2, 2}},  {1, {3, 5, 7, 9}, {3, 5, 7, 9}},
      {4, {-5, -5, 5, 5}, {-2, -2, 2, 2}}, {4, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const RectCase& c : cases) {
    const LongRect r = ViewToImageRectAt(c.in, c.zoom);
    EXPECT_EQ(r, c.out) << "zoom " << c.zoom << " view (" << c.in.top << ", " << c.in.left << ")-(" << c.in.bottom
                        << ", " << c.in.right << ")";
  }
}

TEST(ZoomArithmeticTest, ImageRectanglesRoundBothCornersUpPointsDown) {
  EXPECT_EQ(ImageToViewRectAt({1, 1, 3, 3}, -2), (LongRect{1, 1, 2, 2}));
  EXPECT_EQ(ImageToViewRectAt({7, 7, 8, 8}, -3), (LongRect{3, 3, 3, 3}));  // between two samples: empty
  EXPECT_EQ(ImageToViewRectAt({2, 3, 4, 5}, 3), (LongRect{6, 9, 12, 15}));
  EXPECT_EQ(ImageToViewPointAt({7, 7}, -3), (LongPoint{2, 2}));
  EXPECT_EQ(ImageToViewPointAt({-7, 7}, -3), (LongPoint{-3, 2}));
  EXPECT_EQ(ViewToImagePointAt({5, 5}, -3), (LongPoint{15, 15}));
  EXPECT_EQ(ViewToImagePointAt({-5, 5}, 4), (LongPoint{-2, 1}));
  EXPECT_EQ(ViewToImageCoord(5, 4, true), 2);
  EXPECT_EQ(ViewToImageCoord(-5, 4, true), -1);
}

TEST(ZoomArithmeticTest, SubpixelPointsTruncateTowardZeroAndComeBackToTheNearestViewPixel) {
  const struct {
    int16_t zoom;
    int32_t view, image;
  } cases[] = {{3, 5, 53}, {3, -5, -53}, {1, 5, 160}, {-2, 5, 320}, {-2, -5, -320}, {16, 1, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(ViewToImageSubpixelCoord(c.view, c.zoom), c.image) << "zoom " << c.zoom << " view " << c.view;
    EXPECT_EQ(ImageSubpixelToViewCoord(c.image, c.zoom), c.view) << "zoom " << c.zoom << " image " << c.image;
  }
  // Half a view pixel rounds up, at every factor.
  EXPECT_EQ(ImageSubpixelToViewCoord(16, 1), 1);
  EXPECT_EQ(ImageSubpixelToViewCoord(15, 1), 0);
  EXPECT_EQ(ImageSubpixelToViewCoord(-16, 1), 0);
  EXPECT_EQ(ImageSubpixelToViewCoord(-17, 1), -1);
}

TEST(ZoomArithmeticTest, FactorsAreNormalisedAndClamped) {
  const struct {
    int16_t given, expected;
  } cases[] = {{-1, 1}, {0, 1}, {40, 16}, {-40, -16}, {-2, -2}, {7, 7}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeZoom(c.given, -16, 16), c.expected) << c.given;
}

TEST(ZoomArithmeticTest, FitZoomTakesTheLargestFactorAtWhichTheImageFits) {
  // 3000 x 2000 in 1000 x 800: at -2 it needs 1500 x 1000, at -3 1000 x 667.
  EXPECT_EQ(FitZoomFor({2000, 3000}, {800, 1000}, -16), -3);
  EXPECT_EQ(FitZoomFor({200, 300}, {800, 1000}, -16), 1);
  EXPECT_EQ(FitZoomFor({801, 10}, {800, 1000}, -16), -2);
  EXPECT_EQ(FitZoomFor({30000, 30000}, {100, 100}, -16), -16);  // stops at the smallest factor
  EXPECT_EQ(FitZoomFor({30000, 30000}, {100, 100}, -4), -4);
}

TEST(ZoomArithmeticTest, BandsOfAWideRectangleFitTheSharedRowBuffer) {
  // 2000 pixels of RGB at 1:1 with the 65536-byte buffer: the 32-bit state
  // uses the whole buffer, the dithered 8-bit one half of it.
  EXPECT_EQ(DisplayBandRows(2000, false, kDisplayState32Bit, 1, 65536), 8);
  EXPECT_EQ(DisplayBandRows(2000, false, 14, 1, 65536), 4);
  EXPECT_EQ(DisplayBandRows(2000, false, kDisplayState32Bit, 4, 65536), 1);
  EXPECT_EQ(DisplayBandRows(4096, false, kDisplayState32Bit, 1, 65536), 0);  // a row too wide: halves
  EXPECT_EQ(DisplayBandRows(64, true, 0, 1, 65536), 8192);
}

}  // namespace
