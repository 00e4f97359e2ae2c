// The eyedropper as a person meets it on the display: a photo, half red and
// half teal, opened from the command line; the eyedropper chosen from the
// tools palette; a click on the red half makes the foreground swatch that
// red, and a click on the teal half makes it teal.
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 180, kPhotoHeight = 120;

PhotoColour Halves(int x, int) { return x < kPhotoWidth / 2 ? PhotoColour{210, 30, 40} : PhotoColour{40, 160, 150}; }

int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int(p & 0xFF); }

bool Near(uint32_t p, PhotoColour c, int slack = 24) {
  return std::abs(Red(p) - c.r) <= slack && std::abs(Green(p) - c.g) <= slack && std::abs(Blue(p) - c.b) <= slack;
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

Box PhotoBox(const PngImage& shot) {
  Box box{shot.width, shot.height, 0, 0};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t p = PixelAt(shot, x, y);
      if (!Near(p, Halves(0, 0), 12) && !Near(p, Halves(kPhotoWidth, 0), 12)) continue;
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

// The foreground swatch of the tools palette: a square of one colour inside
// a white frame inside a black one, 34 pixels wide and 24 high, near the
// left of the screen. Answers its top-left corner (x -1: not found).
struct Corner {
  int x = -1, y = -1;
};
Corner ForegroundSwatch(const PngImage& shot) {
  for (int y = 0; y + 24 < shot.height; ++y)
    for (int x = 0; x < 200 && x + 34 < shot.width; ++x) {
      if (PixelAt(shot, x, y) != 0 || PixelAt(shot, x + 33, y + 23) != 0) continue;
      if (PixelAt(shot, x + 1, y + 1) != 0xFFFFFF || PixelAt(shot, x + 32, y + 22) != 0xFFFFFF) continue;
      const uint32_t inside = PixelAt(shot, x + 2, y + 2);
      if (PixelAt(shot, x + 31, y + 21) != inside || PixelAt(shot, x + 16, y + 11) != inside) continue;
      if (PixelAt(shot, x + 33, y) != 0 || PixelAt(shot, x, y + 23) != 0) continue;
      return {x, y};
    }
  return {};
}

uint32_t SwatchColour(const PngImage& shot, Corner c) { return PixelAt(shot, c.x + 10, c.y + 8); }

// Disabled: nothing in the program shows the tools palette yet, so a person
// cannot reach the eyedropper's button. Enable once the palette is shown; the
// eyedropper itself is covered by EyedropperTest.
TEST_F(PersonAtTheDisplay, DISABLED_TheEyedropperMakesTheClickedColourTheForeground) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "eyedropper-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "halves.jpg", kPhotoWidth, kPhotoHeight, Halves);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("eyedropper-on-display", "'" + photo + "'");

  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  box = PhotoBox(opened);
  const Corner swatch = ForegroundSwatch(opened);
  ASSERT_GE(swatch.x, 0) << "no foreground swatch on the tools palette (see " << name_ << "-opened.png)";
  EXPECT_FALSE(Near(SwatchColour(opened, swatch), Halves(0, 0))) << "the swatch is not red before the click";

  // The eyedropper's button lies 69 pixels above the swatch and 39 to the right.
  Tool(At(swatch.x + 39, swatch.y - 69) + " click 1");
  PngImage chosen;
  ASSERT_TRUE(Settled("eyedropper-chosen", chosen));
  Tool(At(box.left + 30, box.top + 60) + " click 1");
  PngImage red;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-red", red, [&](const PngImage& s) {
    return Near(SwatchColour(s, swatch), Halves(0, 0));
  })) << "the swatch does not take the red clicked (see " << name_ << "-red.png)";

  Tool(At(box.right - 30, box.top + 60) + " click 1");
  PngImage teal;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-teal", teal, [&](const PngImage& s) {
    return Near(SwatchColour(s, swatch), Halves(kPhotoWidth, 0));
  })) << "the swatch does not take the teal clicked (see " << name_ << "-teal.png)";
}

}  // namespace
