// The quick mask and the Zoom Factor dialog as a person meets them on the
// display: the sky of a photo selected with the wand, Select > Enter Quick
// Mask paints the ground (the masked part) in the mask's red and takes the
// outline away, Select > Exit Quick Mask brings the outline back along the
// horizon; View > Zoom Factor... with 2 and "-" shows the photo at half size.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::BoxOf;
using photo_on_display::PersonWithAPhoto;

constexpr int kPhotoWidth = 180, kPhotoHeight = 120, kHorizon = 60;

PhotoColour Landscape(int x, int y) {
  if (y < kHorizon) return {uint8_t(70 + y / 6), uint8_t(130 + y / 4), uint8_t(225)};
  const int grain = ((x * 37 + y * 91) % 23) - 11;
  return {uint8_t(140 + grain), uint8_t(95 + grain), uint8_t(50)};
}

bool Sky(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return b > 200 && r < 100 && g > 110;
}
bool Ground(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return b < 80 && r > 115 && r < 170 && g > 70 && g < 125;
}
// Red over the ground at half opacity.
bool Masked(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return r > 170 && g < 75 && b < 50;
}
bool BlackOrWhite(uint32_t p) { return p == 0 || p == 0xFFFFFF; }

Box PhotoBox(const PngImage& shot) { return BoxOf(shot, [](uint32_t p) { return Sky(p) || Ground(p); }); }

// Pixels of the photo's lower half that pass the test.
int CountBelow(const PngImage& shot, const Box& box, bool (*test)(uint32_t)) {
  int n = 0;
  for (int y = box.top + kHorizon + 4; y < box.bottom - 2; ++y)
    for (int x = box.left + 2; x < box.right - 2; ++x) n += test(PixelAt(shot, x, y));
  return n;
}

// The row of the photo that the ants follow across its width (-1: none).
int AntRow(const PngImage& shot, const Box& box) {
  const int wide = (box.right - box.left - 4) * 9 / 10;
  for (int y = box.top + 2; y < box.bottom - 2; ++y) {
    int n = 0;
    for (int x = box.left + 2; x < box.right - 2; ++x) n += BlackOrWhite(PixelAt(shot, x, y));
    if (n >= wide) return y - box.top;
  }
  return -1;
}

const photo_on_display::Photo kLandscape{"landscape.jpg", kPhotoWidth, kPhotoHeight, Landscape, PhotoBox};

TEST_F(PersonWithAPhoto, TheQuickMaskPaintsTheMaskedGroundAndGivesTheSelectionBack) {
  Box box;
  PngImage opened;
  OPEN_PHOTO("quick-mask-on-display", kLandscape, opened, box);
  const int ground = CountBelow(opened, box, Ground);
  ASSERT_GT(ground, 1000);

  // The wand on the sky.
  Tool("key alt+s");
  Tool("key s");
  Tool("key w");
  Tool(At(box.left + 50, box.top + 20) + " click 1");
  PngImage sky;
  int horizon = -1;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-sky", sky, [&](const PngImage& s) {
    horizon = AntRow(s, box);
    return horizon >= 0;
  })) << "no ants after the click (see " << name_ << "-sky.png)";

  // Select > Enter Quick Mask: the ground turns red, the ants go.
  Tool("key alt+s");
  Tool("key q");
  PngImage masked;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-masked", masked, [&](const PngImage& s) {
    return CountBelow(s, box, Masked) > ground * 9 / 10;
  })) << "the ground is not painted red (see " << name_ << "-masked.png)";
  EXPECT_EQ(AntRow(masked, box), -1);

  // Select > Exit Quick Mask: the photo as it was, with the ants along the
  // horizon again.
  Tool("key alt+s");
  Tool("key x");
  PngImage back;
  int again = -1;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-back", back, [&](const PngImage& s) {
    again = AntRow(s, box);
    return again >= 0 && CountBelow(s, box, Masked) == 0;
  })) << "the selection does not come back (see " << name_ << "-back.png)";
  EXPECT_EQ(again, horizon);
}

TEST_F(PersonWithAPhoto, ZoomFactorReducesThePhotoToHalfItsSize) {
  Box box;
  PngImage opened;
  OPEN_PHOTO("zoom-factor-on-display", kLandscape, opened, box);

  // View > Zoom Factor...: a bad value first (one alert, the dialog stays),
  // then 2 and "-" for Reduce.
  Tool("key alt+v");
  Tool("key f");
  PngImage dialog;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-dialog", dialog, [&](const PngImage& s) {
    return WholeDifference(opened, s) > 3000;
  })) << "the Zoom Factor dialog does not open";
  Type("0", 60);
  Tool("key Return");
  PngImage alert;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-alert", alert, [&](const PngImage& s) {
    return WholeDifference(dialog, s) > 2000;
  })) << "no alert for 0";
  Tool("key Return");
  PngImage again;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-again", again, [&](const PngImage& s) {
    return WholeDifference(alert, s) > 2000;
  }));
  Type("2", 60);
  Tool("key minus");
  Tool("key Return");
  PngImage half;
  Box reduced;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-half", half, [&](const PngImage& s) {
    reduced = PhotoBox(s);
    return reduced.right - reduced.left <= kPhotoWidth / 2 + 1 && reduced.right > reduced.left;
  })) << "the photo is not shown at 1:2 (see " << name_ << "-half.png)";
  EXPECT_NEAR(reduced.right - reduced.left, kPhotoWidth / 2, 1);
  EXPECT_NEAR(reduced.bottom - reduced.top, kPhotoHeight / 2, 1);
}

}  // namespace
