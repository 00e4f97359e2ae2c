// The quick mask and the Zoom Factor dialog as a person meets them on the
// display: the sky of a photo selected with the wand, Select > Enter Quick
// Mask paints the ground (the masked part) in the mask's red and takes the
// outline away, Select > Exit Quick Mask brings the outline back along the
// horizon; View > Zoom Factor... with 2 and "-" shows the photo at half size.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 180, kPhotoHeight = 120, kHorizon = 60;

PhotoColour Landscape(int x, int y) {
  if (y < kHorizon) return {uint8_t(70 + y / 6), uint8_t(130 + y / 4), uint8_t(225)};
  const int grain = ((x * 37 + y * 91) % 23) - 11;
  return {uint8_t(140 + grain), uint8_t(95 + grain), uint8_t(50)};
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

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

Box PhotoBox(const PngImage& shot) {
  Box box{shot.width, shot.height, 0, 0};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t p = PixelAt(shot, x, y);
      if (!Sky(p) && !Ground(p)) continue;
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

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

class QuickMaskOnDisplay : public PersonAtTheDisplay {
 protected:
  // The photo opened from the command line; its box on the screen.
  void Open(const std::string& name, Box& box, PngImage& opened) {
    const std::filesystem::path folder = std::filesystem::path(kOutput) / (name + "-files");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string photo = MakeJpegPhoto(folder / "landscape.jpg", kPhotoWidth, kPhotoHeight, Landscape);
    ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
    START_PROGRAM(name, "'" + photo + "'");
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
      box = PhotoBox(s);
      return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
    })) << "the photo does not show (see " << name_ << "-opened.png)";
    ASSERT_TRUE(Settled("opened", opened));
    box = PhotoBox(opened);
  }
};

TEST_F(QuickMaskOnDisplay, TheQuickMaskPaintsTheMaskedGroundAndGivesTheSelectionBack) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  Box box;
  PngImage opened;
  Open("quick-mask-on-display", box, opened);
  if (HasFatalFailure() || IsSkipped()) return;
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

TEST_F(QuickMaskOnDisplay, ZoomFactorReducesThePhotoToHalfItsSize) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  Box box;
  PngImage opened;
  Open("zoom-factor-on-display", box, opened);
  if (HasFatalFailure() || IsSkipped()) return;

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
