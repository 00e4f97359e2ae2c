// Painting as a person meets it on the display: a photo opened from the
// command line, Tools > Brush chosen from the menu bar, a drag across the
// photo paints a band along it; then Select > All and Effects >
// Selection Fill, answered with OK, fill the photo with the foreground
// colour. The Brush palette shows its grid of brushes; the brush outline
// leaves the photo with the pointer, also when the pointer leaves the
// program's window; a fast drag paints to its end; a large
// soft brush chosen in the grid paints a wider band.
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

// Pixels of a column of the photo that differ from a shot before painting.
int ChangedInColumn(const PngImage& before, const PngImage& shot, const Box& box, int x) {
  return Changed(before, shot, x, box.top + 1, x + 1, box.bottom - 1);
}

TEST_F(PersonAtTheDisplay, TheBrushGridGivesAWiderSoftBrushAndAFastDragPaintsToItsEnd) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "brush-grid-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "gradient.jpg", kPhotoWidth, kPhotoHeight, Gradient);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("brush-grid-on-display", "'" + photo + "'");

  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  box = PhotoBox(opened);

  // Tools > Brush (Ctrl+J): the Brush palette opens above the photo, its
  // sixteen brushes in rows of six cells of 32 pixels under the colour (with
  // the pointer in the left part of the screen the palette ends at 640,
  // right of the photo).
  Tool("mousemove 300 700");
  Tool("key ctrl+j");
  PngImage chosen;
  ASSERT_TRUE(Settled("brush-palette", chosen));
  Box hint{chosen.width, chosen.height, 0, 0};
  for (int y = 0; y < box.bottom; ++y)
    for (int x = box.right + 8; x < chosen.width; ++x)
      if (PixelAt(chosen, x, y) != PixelAt(opened, x, y)) {
        hint.left = std::min(hint.left, x), hint.top = std::min(hint.top, y);
        hint.right = std::max(hint.right, x + 1), hint.bottom = std::max(hint.bottom, y + 1);
      }
  ASSERT_GT(hint.bottom - hint.top, 16 + 32 + 3 * 32) << "no Brush palette (see " << name_ << "-brush-palette.png)";
  const int gridLeft = hint.left + 3, gridTop = hint.top + 3 + 16 + 32;
  auto cellInk = [&](int cell) {
    const int x = gridLeft + cell % 6 * 32, y = gridTop + cell / 6 * 32;
    int n = 0;
    for (int v = y + 4; v < y + 28; ++v)
      for (int h = x + 4; h < x + 28; ++h) n += Dark(PixelAt(chosen, h, v)) ? 1 : 0;
    return n;
  };
  for (int cell = 0; cell < 16; ++cell) EXPECT_GT(cellInk(cell), 0) << "brush " << cell + 1 << " does not show";
  for (int cell = 16; cell < 18; ++cell) EXPECT_EQ(cellInk(cell), 0) << "cell " << cell + 1 << " is not empty";
  // Larger brushes show larger in their cells.
  EXPECT_GT(cellInk(13), cellInk(7));

  // Over the photo the brush's outline shows; the pointer jumps onto the
  // menu bar in one move and the outline goes with it.
  const int row = (box.top + box.bottom) / 2;
  Tool(At(box.left + 60, row));
  PngImage outlined;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-outline", outlined, [&](const PngImage& s) {
    return Changed(chosen, s, box.left, box.top, box.right, box.bottom) > 0;
  })) << "no brush outline over the photo (see " << name_ << "-outline.png)";
  Tool("mousemove " + std::to_string(box.left + 60) + " 30");
  PngImage left;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-outline-gone", left, [&](const PngImage& s) {
    return Changed(chosen, s, box.left, box.top, box.right, box.bottom) == 0;
  })) << "the outline stays on the photo after the pointer left it (see " << name_ << "-outline-gone.png)";
  // Back over the photo, then off the program's X window altogether (the
  // display is wider than the program's screen): the outline goes too.
  Tool(At(box.left + 60, row));
  PngImage again;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-outline-again", again, [&](const PngImage& s) {
    return Changed(chosen, s, box.left, box.top, box.right, box.bottom) > 0;
  })) << "no brush outline over the photo again (see " << name_ << "-outline-again.png)";
  ASSERT_GT(again.width, GetSystemMetrics(SM_CXSCREEN) + 20) << "the display is no wider than the program's screen";
  Tool(At(again.width - 10, row));
  PngImage outside;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-outline-off-window", outside, [&](const PngImage& s) {
    return Changed(chosen, s, box.left, box.top, box.right, box.bottom) == 0;
  })) << "the outline stays on the photo after the pointer left the program's window (see " << name_
      << "-outline-off-window.png)";

  // A fast drag (press, one move, release at once) paints to the release
  // point, a band as high as the tool's brush.
  const int from = box.left + 20, to = box.right - 40, middle = (from + to) / 2;
  auto fastDrag = [&](int y) {
    Tool(At(from, y) + " mousedown 1 " + At(to, y) + " mouseup 1");
    Tool("mousemove " + std::to_string(box.left + 60) + " 30");
  };
  fastDrag(box.top + 30);
  PngImage thin;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-fast-drag", thin, [&](const PngImage& s) {
    return ChangedInColumn(chosen, s, box, to - 2) > 4 && ChangedInColumn(chosen, s, box, middle) > 4;
  })) << "the fast drag does not paint to its end (see " << name_ << "-fast-drag.png)";
  ASSERT_TRUE(Settled("fast-drag-settled", thin));
  const int thinHeight = ChangedInColumn(chosen, thin, box, middle);

  // The 45-pixel soft brush (the second cell of the third row) paints wider.
  Tool(At(gridLeft + 32 + 16, gridTop + 64 + 16) + " click 1");
  PngImage soft;
  ASSERT_TRUE(Settled("soft-brush", soft));
  fastDrag(box.bottom - 35);
  PngImage wide;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-wide", wide, [&](const PngImage& s) {
    return ChangedInColumn(soft, s, box, middle) > thinHeight + 15;
  })) << "the soft brush chosen in the grid paints no wider (" << thinHeight << " high; see " << name_
      << "-wide.png)";
}

}  // namespace
