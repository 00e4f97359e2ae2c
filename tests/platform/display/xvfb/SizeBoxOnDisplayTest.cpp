// The size box as a person meets it on the display: below the bottom left of
// a photo that fits its window it shows the document's sizes, and still does
// once the photo is zoomed past the window and scrolls; holding the button
// down on it shows the size information, and the photo does not scroll.
#include <cstdlib>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::BoxOf;
using photo_on_display::PersonWithAPhoto;
using photo_on_display::Photo;

constexpr int kPhotoWidth = 320, kPhotoHeight = 200;

// A light green field with darker stripes, far from the box's grey and black.
PhotoColour Field(int x, int y) {
  const bool stripe = (x / 20 + y / 20) % 2 == 0;
  return {uint8_t(120), uint8_t(stripe ? 200 : 230), uint8_t(120)};
}

Box FieldBox(const PngImage& shot) {
  return BoxOf(shot, [](uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return std::abs(r - 120) <= 12 && g >= 185 && std::abs(b - 120) <= 12;
  });
}

// The black pixels of the readout in the strip below the photo's bottom left.
int Readout(const PngImage& shot, const Box& photo) {
  int ink = 0;
  for (int y = photo.bottom; y < photo.bottom + 16; ++y)
    for (int x = photo.left; x < photo.left + 100; ++x) ink += (PixelAt(shot, x, y) & 0xFFFFFF) == 0;
  return ink;
}

TEST_F(PersonWithAPhoto, TheSizeBoxShowsBelowThePhotoAndAnswersAPress) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("size-box-on-display", Photo{"size box.jpg", kPhotoWidth, kPhotoHeight, Field, FieldBox}, opened, box);
  EXPECT_GT(Readout(opened, box), 20) << "no size box below the photo (see " << name_ << "-opened.png)";

  // Zoomed in twice (View > Zoom In) the photo scrolls; the box stays.
  for (int i = 0; i < 2; ++i) {
    Tool("key alt+v");
    Tool("sleep 0.3 key i sleep 0.5");
  }
  PngImage zoomed;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-zoomed", zoomed, [&](const PngImage& s) {
    const Box now = FieldBox(s);
    return now.bottom - now.top > kPhotoHeight + 20 && Readout(s, now) > 20;
  })) << "zoomed in, the size box does not show (see " << name_ << "-zoomed.png)";
  const Box inWindow = FieldBox(zoomed);

  // Held down, the box shows the size information; nothing scrolls.
  Tool(At(inWindow.left + 30, inWindow.bottom + 7) + " mousedown 1");
  PngImage held;
  const bool popup = ShotUntil(*server_, name_ + "-held", held, [&](const PngImage& s) {
    return Changed(s, zoomed, inWindow.left, inWindow.top, inWindow.right, inWindow.bottom) > 200;
  });
  Tool("mouseup 1");
  EXPECT_TRUE(popup) << "holding the box shows nothing (see " << name_ << "-held.png)";
  PngImage released;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-released", released, [&](const PngImage& s) {
    return Changed(s, zoomed, inWindow.left, inWindow.top, inWindow.right, inWindow.bottom) == 0;
  })) << "the photo moved after the press (see " << name_ << "-released.png)";
}

}  // namespace
