// The colour cube picker's geometry: which components each fixed axis puts
// across and up the slice, the colour at a point of the slice and where the
// marker of a colour sits, corners and clamping included.
#include <gtest/gtest.h>

#include "color/CubeViews.h"

namespace {

TEST(CubeViewsTest, EachAxisPutsTheOtherTwoComponentsAcrossAndUp) {
  struct Case {
    int16_t axis;
    int horizontal, vertical, fixed;
  };
  const Case cases[] = {{kCubeRedAxis, 2, 1, 0}, {kCubeGreenAxis, 2, 0, 1}, {kCubeBlueAxis, 0, 1, 2}};
  for (const Case& c : cases) {
    const auto axes = AxesOfCube(c.axis);
    ASSERT_TRUE(axes.has_value()) << c.axis;
    EXPECT_EQ(axes->horizontal, c.horizontal) << c.axis;
    EXPECT_EQ(axes->vertical, c.vertical) << c.axis;
    EXPECT_EQ(axes->fixed, c.fixed) << c.axis;
  }
  for (int16_t none : {int16_t(0), int16_t(3), int16_t(7), int16_t(-1)}) EXPECT_FALSE(AxesOfCube(none)) << none;
}

TEST(CubeViewsTest, APointOfTheSliceGivesItsColourAndTheMarkerGoesBackToIt) {
  struct Case {
    int16_t axis;
    Levels8 current;
    int16_t v, h;
    Levels8 expected;
  };
  const Case cases[] = {
      // Bottom left with blue fixed: red 0, green 0, the current blue.
      {kCubeBlueAxis, {10, 20, 30}, 255, 0, {0, 0, 30}},
      // Top right: both free components at 255.
      {kCubeBlueAxis, {10, 20, 30}, 0, 255, {255, 255, 30}},
      {kCubeRedAxis, {200, 20, 30}, 55, 100, {200, 200, 100}},
      {kCubeGreenAxis, {10, 77, 30}, 128, 1, {127, 77, 1}},
      // Points outside the slice are held at its edges.
      {kCubeRedAxis, {9, 9, 9}, -40, 300, {9, 255, 255}},
      {kCubeGreenAxis, {9, 9, 9}, 1000, -3, {0, 9, 0}},
  };
  for (const Case& c : cases) {
    const Levels8 got = CubeColorAtPoint(c.axis, c.current, c.v, c.h);
    EXPECT_EQ(got.r, c.expected.r) << c.axis << " " << c.v << "," << c.h;
    EXPECT_EQ(got.g, c.expected.g) << c.axis << " " << c.v << "," << c.h;
    EXPECT_EQ(got.b, c.expected.b) << c.axis << " " << c.v << "," << c.h;
    const ShortPoint marker = CubeMarkerOf(c.axis, got);
    const Levels8 again = CubeColorAtPoint(c.axis, got, marker.v, marker.h);
    EXPECT_TRUE(again.r == got.r && again.g == got.g && again.b == got.b) << c.axis << " " << c.v << "," << c.h;
  }
  // Without an axis there is no slice: the colour stays and the marker sits at the corner.
  const Levels8 kept = CubeColorAtPoint(kCubeNoAxis, {1, 2, 3}, 10, 10);
  EXPECT_TRUE(kept.r == 1 && kept.g == 2 && kept.b == 3);
  const ShortPoint corner = CubeMarkerOf(kCubeNoAxis, {1, 2, 3});
  EXPECT_TRUE(corner.v == 0 && corner.h == 0);
}

}  // namespace
