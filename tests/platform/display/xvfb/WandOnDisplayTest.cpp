// The colour wand as a person meets it on the display: a landscape photo
// opened from the command line, the wand chosen from Select > Selection
// Tools, a click on the sky outlines the sky with marching ants along the
// horizon, and Select > Expand moves that outline down into the ground by
// the pixels typed in its dialog.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::BoxOf;
using photo_on_display::PersonWithAPhoto;
using photo_on_display::Photo;

constexpr int kPhotoWidth = 180, kPhotoHeight = 120, kHorizon = 60;

// A sky that brightens slowly towards the horizon over a textured brown
// ground.
PhotoColour Landscape(int x, int y) {
  if (y < kHorizon) return {uint8_t(70 + y / 6), uint8_t(130 + y / 4), uint8_t(225)};
  const int grain = ((x * 37 + y * 91) % 23) - 11;
  return {uint8_t(140 + grain), uint8_t(95 + grain), uint8_t(50)};
}

bool BlackOrWhite(uint32_t p) { return p == 0 || p == 0xFFFFFF; }

bool SkyOrGround(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return (b > 200 && r < 100 && g > 110) || (b < 80 && r > 115 && r < 170 && g > 70 && g < 125);
}

Box PhotoBox(const PngImage& shot) { return BoxOf(shot, SkyOrGround); }

// The black and white pixels of one row inside the photo's columns.
int AntsOnRow(const PngImage& shot, const Box& box, int y) {
  int n = 0;
  for (int x = box.left + 2; x < box.right - 2; ++x) n += BlackOrWhite(PixelAt(shot, x, y));
  return n;
}

// The row of the photo that the ants follow across its width (-1: none).
int AntRow(const PngImage& shot, const Box& box) {
  const int wide = (box.right - box.left - 4) * 9 / 10;
  for (int y = box.top + 2; y < box.bottom - 2; ++y)
    if (AntsOnRow(shot, box, y) >= wide) return y - box.top;
  return -1;
}

TEST_F(PersonWithAPhoto, TheWandSelectsTheSkyAndExpandGrowsIt) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("wand-on-display", Photo{"ciel du soir é.jpg", kPhotoWidth, kPhotoHeight, Landscape, PhotoBox},
             opened, box);
  EXPECT_EQ(AntRow(opened, box), -1) << "no outline before a selection";

  // Select > Selection Tools > Color Wand, then a click on the sky.
  Tool("key alt+s");
  Tool("key s");
  Tool("key w");
  Tool(At(box.left + 50, box.top + 20) + " click 1");
  PngImage sky;
  int horizon = -1;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-sky", sky, [&](const PngImage& s) {
    horizon = AntRow(s, box);
    return horizon >= 0;
  })) << "no ants across the photo after the click (see " << name_ << "-sky.png)";
  EXPECT_GE(horizon, kHorizon - 2);
  EXPECT_LE(horizon, kHorizon + 1) << "the ants follow the horizon";

  // Select > Expand by 4 pixels: the outline moves down into the ground.
  Tool("key alt+s");
  Tool("key e");
  PngImage dialog;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-expand-dialog", dialog, [&](const PngImage& s) {
    return WholeDifference(sky, s) > 3000;
  })) << "the Expand dialog does not open";
  // Tab reaches the value with its text selected; 4 replaces it.
  Tool("key Tab");
  Type("4", 60);
  Tool("key Return");
  PngImage grown;
  int expanded = -1;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-expanded", grown, [&](const PngImage& s) {
    expanded = AntRow(s, box);
    return expanded > horizon;
  })) << "Expand does not move the outline (see " << name_ << "-expanded.png)";
  EXPECT_EQ(expanded, horizon + 4);
}

}  // namespace
