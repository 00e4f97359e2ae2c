// The colour wand as a person meets it on the display: a landscape photo
// opened from the command line, the wand chosen from Select > Selection
// Tools, a click on the sky outlines the sky with marching ants along the
// horizon, and Select > Expand moves that outline down into the ground by
// the pixels typed in its dialog.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 180, kPhotoHeight = 120, kHorizon = 60;

// A sky that brightens slowly towards the horizon over a textured brown
// ground.
PhotoColour Landscape(int x, int y) {
  if (y < kHorizon) return {uint8_t(70 + y / 6), uint8_t(130 + y / 4), uint8_t(225)};
  const int grain = ((x * 37 + y * 91) % 23) - 11;
  return {uint8_t(140 + grain), uint8_t(95 + grain), uint8_t(50)};
}

bool BlackOrWhite(uint32_t p) { return p == 0 || p == 0xFFFFFF; }

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

bool SkyOrGround(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return (b > 200 && r < 100 && g > 110) || (b < 80 && r > 115 && r < 170 && g > 70 && g < 125);
}

Box PhotoBox(const PngImage& shot) {
  Box box{shot.width, shot.height, 0, 0};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      if (!SkyOrGround(PixelAt(shot, x, y))) continue;
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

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

TEST_F(PersonAtTheDisplay, TheWandSelectsTheSkyAndExpandGrowsIt) {
  for (const char* tool : {"/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "wand-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "ciel du soir é.jpg", kPhotoWidth, kPhotoHeight, Landscape);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("wand-on-display", "'" + photo + "'");

  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  box = PhotoBox(opened);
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
