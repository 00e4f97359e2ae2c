// The zoom tool's steps, the factor that fits a rectangle into an area, and
// when a zoom resizes the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/HandZoomTools.h"
#include "tools/ZoomCommands.h"
#include "imageviews/RasterView.h"

namespace {

TEST(ZoomStepsTest, ClicksStepByTheTable) {
  struct Case {
    int16_t from;
    bool out;
    int16_t to;  // after the view's limits; equal to `from`: nothing happens
  };
  const Case cases[] = {
      {3, true, 2},   {16, true, 8},  {-8, true, -16}, {1, true, -2},   {-16, true, -16},
      {-3, false, -2}, {-16, false, -8}, {8, false, 16}, {16, false, 16}, {-2, false, 1},
      {1, false, 2},
  };
  for (const Case& c : cases) {
    const int16_t factor = std::clamp(ZoomClickFactor(c.from, c.out, kMinZoom), kMinZoom, kMaxZoom);
    EXPECT_EQ(factor, c.to) << c.from << (c.out ? " out" : " in");
  }
  // A view whose smallest factor is not -16 snaps back from it in steps.
  EXPECT_EQ(ZoomClickFactor(-12, false, -12), -8);
  EXPECT_EQ(ZoomClickFactor(-6, false, -6), -4);
  EXPECT_EQ(ZoomClickFactor(-3, false, -3), -2);
  EXPECT_EQ(ZoomClickFactor(-2, false, -2), 1);
}

TEST(ZoomStepsTest, FittingPicksTheAxisThatLimits) {
  EXPECT_EQ(FitZoomFactor({1000, 500}, {400, 400}), -3);
  EXPECT_EQ(FitZoomFactor({500, 1000}, {400, 400}), -3);
  EXPECT_EQ(FitZoomFactor({50, 50}, {400, 400}), 8);
  EXPECT_EQ(FitZoomFactor({400, 400}, {400, 400}), 1);
  EXPECT_EQ(FitZoomFactor({0, 0}, {400, 400}), 400) << "an empty rectangle counts as one pixel";
}

TEST(ZoomStepsTest, TheDefaultPolicyResizesForTheMenusOnly) {
  ASSERT_EQ(ZoomResizePolicy(), kDefaultZoomResizePolicy);
  SetZoomResizeGate(1);
  for (const int bit : {kZoomRectResizeBit, kZoomClickInResizeBit, kZoomClickOutResizeBit})
    EXPECT_FALSE(ShouldResizeWindowOnZoom(nullptr, bit)) << bit;
  for (const int bit : {kZoomInResizeBit, kZoomOutResizeBit, kZoomDialogResizeBit, kZoomToLimitResizeBit})
    EXPECT_TRUE(ShouldResizeWindowOnZoom(nullptr, bit)) << bit;
  // The zoom tool's resize option closes the gate.
  GetZoomTool()->SetResizeOption(1);
  EXPECT_FALSE(ShouldResizeWindowOnZoom(nullptr, kZoomInResizeBit));
  GetZoomTool()->SetResizeOption(0);
  EXPECT_TRUE(ShouldResizeWindowOnZoom(nullptr, kZoomInResizeBit));
}

TEST(ZoomStepsTest, TheZoomFactorDialogsAnswerIsClampedToTheView) {
  struct Case {
    int32_t value;
    bool reduce;
    int16_t smallest, factor;
  } cases[] = {
      {4, false, -16, 4}, {4, true, -16, -4}, {1, true, -16, 1},   {1, false, -16, 1},
      {16, true, -16, -16}, {99, false, -16, 16}, {99, true, -16, -16}, {12, true, -8, -8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZoomFactorFromDialog(c.value, c.reduce, c.smallest, kMaxZoom), c.factor)
        << c.value << (c.reduce ? " reduce" : " enlarge");
}

}  // namespace
