// Filling as a person meets it on the display: a photo opened from the
// command line, Select > All and Alt+Backspace fill the photo with the
// foreground colour (one flat colour where the gradient was), and Edit >
// Undo gives the photo back.
#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::PersonWithAPhoto;

// Pixels inside the box (its frame left out for the ants) that pass.
template <class Test>
int CountInside(const PngImage& shot, const Box& box, Test test) {
  int n = 0;
  for (int y = box.top + 2; y < box.bottom - 2; ++y)
    for (int x = box.left + 2; x < box.right - 2; ++x) n += test(PixelAt(shot, x, y));
  return n;
}
int InsidePixels(const Box& box) { return (box.right - box.left - 4) * (box.bottom - box.top - 4); }

TEST_F(PersonWithAPhoto, AltBackspaceFillsTheSelectionWithTheForegroundAndUndoTakesItBack) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("fill-on-display", gradient_photo::Named("gradient.jpg"), opened, box);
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
