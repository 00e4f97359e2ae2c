// Mode changes as a person makes them on the display: a colour photo opened
// from the command line becomes greyscale through Quality > Mode >
// Grayscale (answering the alert), then a bitmap by diffusion through
// Quality > Mode > Bitmap; the screen shows the grey photo and then black
// and white dots; Edit > Undo brings the grey photo back and Ctrl+Z the
// bitmap again.
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 240, kPhotoHeight = 160;


// Pure black and white pixels side by side on a row: a dithered bitmap.
int Speckles(const PngImage& shot) {
  int n = 0;
  for (size_t i = 1; i < shot.pixels.size(); ++i) {
    const uint32_t a = shot.pixels[i - 1] & 0xFFFFFF, b = shot.pixels[i] & 0xFFFFFF;
    n += (a == 0 && b == 0xFFFFFF) || (a == 0xFFFFFF && b == 0);
  }
  return n;
}

class ModeOnDisplay : public PersonAtTheDisplay {};

TEST_F(ModeOnDisplay, GreyscaleThenBitmapByDiffusionUndoAndRedo) {
  for (const char* tool : {"/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "mode-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Red across, green down, a blue wave: every grey level somewhere.
  const std::string photo = MakeJpegPhoto(folder / "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE colour.jpg", kPhotoWidth,
                                          kPhotoHeight, [](int x, int y) {
                                            return PhotoColour{uint8_t(255 * x / (kPhotoWidth - 1)),
                                                               uint8_t(255 * y / (kPhotoHeight - 1)),
                                                               uint8_t((x * 7 + y * 3) % 256)};
                                          });
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("mode-on-display", "'" + photo + "'");
  PngImage step;

  // Quality > Mode > Grayscale, and OK in the alert about the colours.
  Tool("key alt+q");
  ASSERT_TRUE(Settled("quality-menu", step));
  Tool("key m");
  ASSERT_TRUE(Settled("mode-menu", step));
  Tool("key g");
  ASSERT_TRUE(Settled("greyscale-alert", step));
  Tool("key Return");
  PngImage grey;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-greyscale", grey, [](const PngImage& s) { return GreyPixels(s) > 20000; }))
      << "the photo did not turn grey (see " << name_ << "-greyscale.png)";
  ASSERT_TRUE(Settled("greyscale", grey));
  // Quality > Mode > Bitmap, Diffusion Dither at the photo's resolution.
  Tool("key alt+q");
  ASSERT_TRUE(Settled("quality-menu-again", step));
  Tool("key m");
  ASSERT_TRUE(Settled("mode-menu-again", step));
  Tool("key b");
  ASSERT_TRUE(Settled("bitmap-dialog", step));
  Tool("key alt+d");
  ASSERT_TRUE(Settled("bitmap-diffusion", step));
  Tool("key Return");
  PngImage bits;
  // The windows' own frames draw black beside white too: the dots are
  // counted over what the screen showed at the start.
  const int frames = Speckles(start_);
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-bitmap", bits, [&](const PngImage& s) { return Speckles(s) > frames + 5000; }))
      << "the photo did not become a bitmap (see " << name_ << "-bitmap.png)";
  ASSERT_TRUE(Settled("bitmap", bits));

  // Edit > Undo (the first item of the Edit menu) shows the grey photo again.
  Tool("key alt+e");
  ASSERT_TRUE(Settled("edit-menu", step));
  Tool("key Return");
  PngImage undone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undone", undone,
                        [&](const PngImage& s) { return GreyPixels(s) > 20000 && Speckles(s) < frames + 1000; }))
      << "undo did not bring the grey photo back (see " << name_ << "-undone.png)";
  ASSERT_TRUE(Settled("undone", undone));
  // Ctrl+Z redoes the bitmap.
  Tool("key ctrl+z");
  PngImage redone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-redone", redone, [&](const PngImage& s) { return Speckles(s) > frames + 5000; }))
      << "redo did not bring the bitmap back (see " << name_ << "-redone.png)";
}

}  // namespace
