// Filling as a person meets it on the display: a photo opened from the
// command line, Select > All and Alt+Backspace fill the photo with the
// foreground colour (one flat colour where the gradient was), and Edit >
// Undo gives the photo back.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = gradient_photo::kWidth, kPhotoHeight = gradient_photo::kHeight;

using gradient_photo::Box;
using gradient_photo::Gradient;
using gradient_photo::PhotoBox;

// Pixels inside the box (its frame left out for the ants) that pass.
template <class Test>
int CountInside(const PngImage& shot, const Box& box, Test test) {
  int n = 0;
  for (int y = box.top + 2; y < box.bottom - 2; ++y)
    for (int x = box.left + 2; x < box.right - 2; ++x) n += test(PixelAt(shot, x, y));
  return n;
}
int InsidePixels(const Box& box) { return (box.right - box.left - 4) * (box.bottom - box.top - 4); }

TEST_F(PersonAtTheDisplay, AltBackspaceFillsTheSelectionWithTheForegroundAndUndoTakesItBack) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "fill-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "gradient.jpg", kPhotoWidth, kPhotoHeight, Gradient);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("fill-on-display", "'" + photo + "'");

  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  box = PhotoBox(opened);
  const int inside = InsidePixels(box);

  // Select > All, then Alt+Backspace: the photo becomes one flat colour.
  Tool("key alt+s");
  Tool("key a");
  Tool("sleep 0.5");
  Tool("key alt+BackSpace");
  PngImage filled;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-filled", filled, [&](const PngImage& s) {
    const uint32_t centre = PixelAt(s, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    return CountInside(s, box, [&](uint32_t p) { return p == centre; }) == inside &&
           Changed(opened, s, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2) > inside / 2;
  })) << "the selection is not filled with one colour (see " << name_ << "-filled.png)";

  // Edit > Undo: the photo is back.
  Tool("key alt+e");
  Tool("key Return");
  PngImage undone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undone", undone, [&](const PngImage& s) {
    return Changed(opened, s, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2) == 0;
  })) << "Undo does not give the photo back (see " << name_ << "-undone.png)";
}

}  // namespace
