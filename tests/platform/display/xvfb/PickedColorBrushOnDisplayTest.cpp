// A colour typed into the program's picker as a person does it: a photo
// opened from the command line, the Picker palette shown, its foreground
// square clicked; the picker's levels typed, OK; the square shows the colour
// and the next brush stroke across the photo paints in it.
#include <filesystem>
#include <string>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PickerOnDisplay.h"

namespace {

using namespace program_on_display;
using namespace picker_on_display;

constexpr int kPhotoWidth = gradient_photo::kWidth, kPhotoHeight = gradient_photo::kHeight;
// Far from every colour of the photo (its blue is 150 throughout).
constexpr PhotoColour kTyped{230, 200, 0};

// Pixels of a row of the photo (its frame left out) near the colour.
int NearOnRow(const PngImage& shot, const gradient_photo::Box& box, int y, PhotoColour colour) {
  int n = 0;
  for (int x = box.left + 2; x < box.right - 2; ++x) n += Near(PixelAt(shot, x, y), colour, 8);
  return n;
}

TEST_F(PickerOnDisplay, TheColourTypedIntoThePickerIsWhatTheNextBrushStrokePaints) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "picked-colour-brush-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "gradient.jpg", kPhotoWidth, kPhotoHeight, gradient_photo::Gradient);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("picked-colour-brush-on-display", "'" + photo + "'");

  PngImage opened;
  gradient_photo::Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = gradient_photo::PhotoBox(s);
    return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  box = gradient_photo::PhotoBox(opened);
  // The photo's caption is narrower than a dialog's, so the dialogs are
  // found without noting it.
  const int row = (box.top + box.bottom) / 2;

  PngImage palette;
  Corner square;
  ASSERT_TRUE(ShowPickerPalette(square, palette));
  ASSERT_FALSE(Near(SquareColour(palette, square), kTyped, 8)) << "the square has the colour before it is typed";

  // The picker from the square; the three levels typed, OK.
  Caption picker;
  ASSERT_TRUE(OpenPicker("picker", square, picker));
  TypeInto(picker, kRedY, std::to_string(kTyped.r));
  TypeInto(picker, kGreenY, std::to_string(kTyped.g));
  TypeInto(picker, kBlueY, std::to_string(kTyped.b));
  PngImage shot;
  ASSERT_TRUE(Settled("typed", shot));
  Tool(At(picker.left + kOkX, picker.top + kOkY) + " click 1");
  PngImage chosen;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-chosen", chosen, [&](const PngImage& s) {
    return FrontCaption(s, photo_).top < 0;
  })) << "OK did not close the picker (see " << name_ << "-chosen.png)";
  ASSERT_TRUE(Settled("chosen", chosen));
  EXPECT_TRUE(Near(SquareColour(chosen, square), kTyped, 12))
      << "the foreground square does not show the typed colour (see " << name_ << "-chosen.png)";
  ASSERT_EQ(NearOnRow(chosen, box, row, kTyped), 0) << "the photo has the colour before the stroke";

  // Tools > Brush, a drag across the middle of the photo; the pointer then
  // leaves the photo, taking the brush outline with it.
  Tool("key alt+t");
  Tool("key b");
  ASSERT_TRUE(Settled("brush-chosen", shot));
  Tool(At(box.left + 20, row) + " mousedown 1");
  for (int x = box.left + 30; x <= box.right - 20; x += 10) Tool(At(x, row));
  Tool("mouseup 1");
  Tool("mousemove 2 2");
  const int strokeLength = box.right - 20 - (box.left + 20);
  PngImage painted;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-painted", painted, [&](const PngImage& s) {
    return NearOnRow(s, box, row, kTyped) > strokeLength * 3 / 4;
  })) << "the stroke is not in the typed colour (see " << name_ << "-painted.png)";
}

}  // namespace
