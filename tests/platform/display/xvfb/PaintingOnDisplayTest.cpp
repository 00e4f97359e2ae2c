// Painting as a person meets it on the display: a photo opened from the
// command line, Tools > Brush chosen from the menu bar, a drag across the
// photo paints a band along it; then Select > All and Effects >
// Selection Fill, answered with OK, fill the photo with the foreground
// colour.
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

// Pixels of a row of the photo (its frame left out) that differ from the
// photo as it opened.
int ChangedOnRow(const PngImage& opened, const PngImage& shot, const Box& box, int y) {
  return Changed(opened, shot, box.left + 2, y, box.right - 2, y + 1);
}

TEST_F(PersonAtTheDisplay, TheBrushPaintsAlongADragAndSelectionFillFillsThePhoto) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "painting-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "gradient.jpg", kPhotoWidth, kPhotoHeight, Gradient);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("painting-on-display", "'" + photo + "'");

  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  box = PhotoBox(opened);
  const int row = (box.top + box.bottom) / 2;

  // Tools > Brush, then a drag from left to right across the middle.
  Tool("key alt+t");
  Tool("key b");
  PngImage chosen;
  ASSERT_TRUE(Settled("brush-chosen", chosen));
  Tool(At(box.left + 20, row) + " mousedown 1");
  for (int x = box.left + 30; x <= box.right - 20; x += 10) Tool(At(x, row));
  Tool("mouseup 1");
  const int strokeLength = box.right - 20 - (box.left + 20);
  PngImage painted;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-painted", painted, [&](const PngImage& s) {
    return ChangedOnRow(opened, s, box, row) > strokeLength * 3 / 4 && ChangedOnRow(opened, s, box, box.top + 8) == 0;
  })) << "the brush does not paint along the drag (see " << name_ << "-painted.png)";

  // Select > All, Effects > Selection Fill, OK: one flat colour, the
  // foreground's, where the photo was. The pointer goes off the photo first,
  // taking the brush outline with it.
  Tool("mousemove 2 2");
  Tool("key alt+s");
  Tool("key a");
  Tool("sleep 0.5");
  Tool("key alt+c");
  Tool("key s");
  PngImage dialog;
  ASSERT_TRUE(Settled("fill-dialog", dialog, true));
  Tool("key Return");
  PngImage filled;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-filled", filled, [&](const PngImage& s) {
    const uint32_t centre = PixelAt(s, (box.left + box.right) / 2, box.top + 20);
    int same = 0, inside = 0;
    for (int y = box.top + 3; y < box.bottom - 3; ++y)
      for (int x = box.left + 3; x < box.right - 3; ++x, ++inside) same += PixelAt(s, x, y) == centre ? 1 : 0;
    return same == inside && centre != PixelAt(opened, (box.left + box.right) / 2, box.top + 20) &&
           centre == PixelAt(s, (box.left + box.right) / 2, row);
  })) << "Selection Fill does not fill the photo with the foreground (see " << name_ << "-filled.png)";
}

}  // namespace
