// The eyedropper as a person meets it on the display: a photo, half red and
// half teal, opened from the command line; the program's own colour picker
// chosen in File > Preferences and the Picker palette shown from View >
// Palettes. A click on the palette's foreground square opens the picker,
// which samples colours: while it is up the eyedropper is the tool, so a
// click on the red half of the photo gives the picker that red and OK makes
// the foreground square red; the same again with the teal half.
#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/platform/display/xvfb/PickerOnDisplay.h"

namespace {

using namespace program_on_display;
using namespace picker_on_display;

// Large enough that parts of both halves stay in view beside the Picker
// palette and the picker dialog.
constexpr int kPhotoWidth = 640, kPhotoHeight = 480;

PhotoColour Halves(int x, int) { return x < kPhotoWidth / 2 ? PhotoColour{210, 30, 40} : PhotoColour{40, 160, 150}; }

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

// A point of the photo that shows the colour on the screen (x -1: none).
Corner VisiblePart(const PngImage& shot, const Box& box, PhotoColour colour) {
  for (int y = box.top + 10; y < box.bottom - 10; y += 4)
    for (int x = box.left + 10; x < box.right - 10; x += 4) {
      bool all = true;
      for (int d = -3; d <= 3 && all; ++d) all = Near(PixelAt(shot, x + d, y), colour) && Near(PixelAt(shot, x, y + d), colour);
      if (all) return {x, y};
    }
  return {};
}

class EyedropperOnDisplay : public PickerOnDisplay {
 protected:
  // Opens the picker from the square, clicks the photo where it shows the
  // colour and confirms (Return: OK); answers the square's colour afterwards.
  ::testing::AssertionResult SampleInto(const std::string& step, Corner square, const Box& box, PhotoColour colour,
                                        uint32_t& shown) {
    Caption picker;
    if (::testing::AssertionResult opened = OpenPicker(step + "-picker", square, picker); !opened) return opened;
    PngImage withPicker;
    Settled(step + "-picker-up", withPicker);
    const Corner spot = VisiblePart(withPicker, box, colour);
    if (spot.x < 0)
      return ::testing::AssertionFailure() << "the picker hides the photo (see " << name_ << "-" << step
                                           << "-picker-up.png)";
    Tool(At(spot.x, spot.y) + " click 1");
    PngImage sampled;
    Settled(step + "-sampled", sampled);
    Tool("key Return");
    PngImage closed;
    if (!ShotUntil(*server_, name_ + "-" + step, closed, [&](const PngImage& s) { return FrontCaption(s, photo_).top < 0; }))
      return ::testing::AssertionFailure() << "OK did not close the picker (see " << name_ << "-" << step << ".png)";
    Settled(step + "-closed", closed);
    shown = SquareColour(closed, square);
    return ::testing::AssertionSuccess();
  }
};

TEST_F(EyedropperOnDisplay, TheEyedropperGivesTheClickedColourToTheForeground) {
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
  ASSERT_TRUE(NotePhoto(opened));

  PngImage palette;
  Corner square;
  ASSERT_TRUE(ShowPickerPalette(square, palette));
  EXPECT_FALSE(Near(SquareColour(palette, square), Halves(0, 0))) << "the square is not red before the click";

  uint32_t red = 0, teal = 0;
  ASSERT_TRUE(SampleInto("red", square, box, Halves(0, 0), red));
  EXPECT_TRUE(Near(red, Halves(0, 0))) << "the square does not take the red clicked (see " << name_
                                         << "-red-closed.png)";
  ASSERT_TRUE(SampleInto("teal", square, box, Halves(kPhotoWidth, 0), teal));
  EXPECT_TRUE(Near(teal, Halves(kPhotoWidth, 0))) << "the square does not take the teal clicked (see " << name_
                                                    << "-teal-closed.png)";
}

}  // namespace
