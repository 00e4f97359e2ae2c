// The Swatches, Commands and Scratch palettes as a person meets them on the
// display: shown from View > Palettes, a click on a swatch makes it the
// foreground colour (Alt+Backspace then fills the selected photo with it), a
// button of the Commands palette, or its function key, runs its command, and
// the scratch image shows its spectrum and takes paint.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

using gradient_photo::Box;
using gradient_photo::PhotoBox;

struct Spot {
  int x = -1, y = -1;
};

// The top-left of the first 11 x 11 block of one colour that passes.
template <class Test>
Spot FindBlock(const PngImage& shot, Test test) {
  for (int y = 0; y + 11 <= shot.height; ++y)
    for (int x = 0; x + 11 <= shot.width; ++x) {
      const uint32_t colour = PixelAt(shot, x, y);
      if (!test(colour)) continue;
      bool whole = true;
      for (int dy = 0; dy < 11 && whole; ++dy)
        for (int dx = 0; dx < 11 && whole; ++dx) whole = PixelAt(shot, x + dx, y + dy) == colour;
      if (whole) return {x, y};
    }
  return {};
}

int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int(p & 0xFF); }
bool IsRed(uint32_t p) { return Red(p) > 200 && Green(p) < 60 && Blue(p) < 60; }
bool IsGreen(uint32_t p) { return Green(p) > 200 && Red(p) < 60 && Blue(p) < 60; }

class PalettesOnDisplay : public photo_on_display::PersonWithAPhoto {
 protected:
  // The items of View > Palettes, from 1.
  static constexpr int kSwatchesItem = 2, kCommandsItem = 3, kScratchItem = 4;
  // View > Palettes, then the item at the position (from 1).
  void ShowPalette(int item) {
    Tool("key alt+v");
    Tool("sleep 0.3 key p sleep 0.3");
    for (int i = 1; i < item; ++i) Tool("key Down");
    Tool("key Return");
  }
};

TEST_F(PalettesOnDisplay, AClickOnASwatchMakesItTheForegroundColour) {
  Box box;
  PngImage opened;
  OPEN_PHOTO("swatches-on-display", gradient_photo::Named("gradient.jpg"), opened, box);
  ShowPalette(kSwatchesItem);
  // The default swatches begin with pure red; green is the fifth.
  PngImage shown;
  Spot red;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-swatches", shown, [&](const PngImage& s) {
    red = FindBlock(s, IsRed);
    return red.x >= 0;
  })) << "the Swatches palette does not show (see " << name_ << "-swatches.png)";
  // Under load the palette may still be drawing: find the swatch on a
  // settled screen.
  ASSERT_TRUE(Settled("swatches-settled", shown));
  red = FindBlock(shown, IsRed);
  ASSERT_GE(red.x, 0) << "the Swatches palette went away (see " << name_ << "-swatches-settled.png)";
  const Spot green{red.x + 4 * 12, red.y};
  const uint32_t greenShown = PixelAt(shown, green.x + 5, green.y + 5);
  ASSERT_TRUE(IsGreen(greenShown)) << "no green swatch beside the red one";

  // A slow press and release, as a person (or a loaded machine) gives it.
  Tool(At(green.x + 5, green.y + 5) + " sleep 0.2 mousedown 1 sleep 0.5 mouseup 1");
  PngImage step;
  ASSERT_TRUE(Settled("picked", step));
  // Select > All and Alt+Backspace fill the photo with the foreground.
  Tool(At((box.left + box.right) / 2, (box.top + box.bottom) / 2) + " click 1");
  ASSERT_TRUE(Settled("photo-clicked", step));
  Tool("key ctrl+a");
  ASSERT_TRUE(Settled("selected", step, true));
  Tool("key alt+BackSpace");
  PngImage filled;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-filled", filled, [&](const PngImage& s) {
    return PixelAt(s, (box.left + box.right) / 2, (box.top + box.bottom) / 2) == greenShown;
  })) << "the photo is not filled with the green swatch (see " << name_ << "-filled.png)";
}

TEST_F(PalettesOnDisplay, ACommandsButtonAndItsKeyRunTheirCommands) {
  Box box;
  PngImage opened;
  OPEN_PHOTO("commands-on-display", gradient_photo::Named("gradient.jpg"), opened, box);
  ShowPalette(kCommandsItem);
  PngImage shown;
  ASSERT_TRUE(Settled("commands", shown));
  // The palette is what changed; its buttons are the rows of one grey in it.
  int left = shown.width, top = shown.height, right = 0, bottom = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      if (PixelAt(shown, x, y) != PixelAt(opened, x, y) && (x < box.left || x >= box.right || y < box.top || y >= box.bottom)) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
      }
  ASSERT_LT(left, right) << "the Commands palette does not show (see " << name_ << "-commands.png)";
  // The first button: the first row of light pixels that repeats for the
  // next three buttons, 16 rows apart, across most of the palette's width
  // (the labels take only a few of its pixels).
  int undoY = -1;
  const int middle = (left + right) / 2;
  for (int y = top; y + 48 < bottom && undoY < 0; ++y) {
    int repeating = 0;
    for (int x = left; x < right; ++x) {
      const uint32_t p = PixelAt(shown, x, y);
      repeating += Red(p) + Green(p) + Blue(p) > 3 * 150 && p == PixelAt(shown, x, y + 16) &&
                   p == PixelAt(shown, x, y + 32) && p != PixelAt(shown, x, y - 1);
    }
    if (repeating * 10 > (right - left) * 6) undoY = y + 4;
  }
  ASSERT_GE(undoY, 0) << "no button found in the Commands palette (see " << name_ << "-commands.png)";

  // Flip the photo (Ctrl+[), then the Undo button gives it back.
  Tool(At((box.left + box.right) / 2, (box.top + box.bottom) / 2) + " click 1");
  Tool("sleep 0.3 key ctrl+bracketleft");
  PngImage flipped;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-flipped", flipped, [&](const PngImage& s) {
    return Changed(opened, s, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2) > 1000;
  })) << "the photo does not flip (see " << name_ << "-flipped.png)";
  // Held for a while before it is let go: the button still runs.
  Tool(At(middle, undoY) + " sleep 0.2 mousedown 1 sleep 0.5 mouseup 1");
  PngImage undone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undone", undone, [&](const PngImage& s) {
    return Changed(opened, s, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2) < 50;
  })) << "the Undo button does not give the photo back (see " << name_ << "-undone.png)";

  // F2 is Cut's key: with the photo selected it runs Cut.
  Tool(At((box.left + box.right) / 2, (box.top + box.bottom) / 2) + " click 1");
  Tool("sleep 0.3 key ctrl+a sleep 0.5");
  PngImage selected;
  ASSERT_TRUE(Screenshot(*server_, name_ + "-selected", selected));
  // Changes away from the marching ants along the photo's edge.
  auto changedOffAnts = [&](const PngImage& s) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const bool nearEdge = x >= box.left - 3 && x < box.right + 3 && y >= box.top - 3 && y < box.bottom + 3 &&
                              !(x >= box.left + 3 && x < box.right - 3 && y >= box.top + 3 && y < box.bottom - 3);
        n += !nearEdge && PixelAt(s, x, y) != PixelAt(selected, x, y);
      }
    return n;
  };
  Tool("key F2");
  PngImage cut;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-cut", cut, [&](const PngImage& s) { return changedOffAnts(s) > 500; }))
      << "F2 does not run Cut (see " << name_ << "-cut.png)";
}

// View > Palettes > Show Scratch: the scratch image shows its spectrum,
// pure red, green and blue among its colours; a slow click with the
// paintbrush lays the foreground colour into it.
TEST_F(PalettesOnDisplay, TheScratchShowsItsSpectrumAndTakesPaint) {
  Box box;
  PngImage opened;
  OPEN_PHOTO("scratch-on-display", gradient_photo::Named("gradient.jpg"), opened, box);
  // The paintbrush first (Tools > Brush, Ctrl+J, which shows its palette
  // too); then the scratch in front.
  Tool("key ctrl+j sleep 0.3");
  ShowPalette(kScratchItem);
  // The centre of the first 3 x 3 block of the colour outside the photo (the
  // brush tips of the Brushes palette have single pixels of pure colours at
  // their edges; the scratch spectrum has blocks of them).
  auto find = [&](const PngImage& s, auto test) {
    Spot at;
    for (int y = 1; y + 1 < s.height && at.x < 0; ++y)
      for (int x = 1; x + 1 < s.width; ++x) {
        if (x >= box.left - 1 && x <= box.right && y >= box.top - 1 && y <= box.bottom) continue;
        bool all = true;
        for (int dy = -1; dy <= 1 && all; ++dy)
          for (int dx = -1; dx <= 1 && all; ++dx) all = test(PixelAt(s, x + dx, y + dy));
        if (all) {
          at = {x, y};
          break;
        }
      }
    return at;
  };
  auto isBlue = [](uint32_t p) { return Blue(p) > 230 && Red(p) < 30 && Green(p) < 30; };
  PngImage shown;
  Spot red, green, blue;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-scratch", shown, [&](const PngImage& s) {
    red = find(s, IsRed), green = find(s, IsGreen), blue = find(s, isBlue);
    return red.x >= 0 && green.x >= 0 && blue.x >= 0;
  })) << "the scratch spectrum does not show (see " << name_ << "-scratch.png)";
  ASSERT_TRUE(Settled("scratch-settled", shown));
  // Red lies at the left end of the middle row, blue right of green.
  EXPECT_LT(red.x, green.x);
  EXPECT_LT(green.x, blue.x);

  // A slow press on the green.
  green = find(shown, IsGreen);
  ASSERT_GE(green.x, 0);
  Tool(At(green.x, green.y) + " sleep 0.2 mousedown 1 sleep 0.5 mouseup 1");
  PngImage painted;
  const uint32_t before = PixelAt(shown, green.x, green.y);
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-painted", painted, [&](const PngImage& s) {
    const uint32_t p = PixelAt(s, green.x, green.y);
    return std::abs(Red(p) - Red(before)) + std::abs(Green(p) - Green(before)) + std::abs(Blue(p) - Blue(before)) > 120;
  })) << "the paintbrush leaves no paint on the scratch (see " << name_ << "-painted.png)";
}

}  // namespace
