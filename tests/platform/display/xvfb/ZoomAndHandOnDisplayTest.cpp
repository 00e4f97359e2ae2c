// Zooming and scrolling as a person does it with the keys that lend the zoom
// and hand tools: Ctrl+Space and a click zooms the window's photo in around
// the click, Space and a drag moves the enlarged photo with the pointer.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

// After the test headers: X11's macros would collide with theirs.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::BoxOf;
using photo_on_display::PersonWithAPhoto;
using photo_on_display::Photo;

constexpr int kPhotoWidth = 180, kPhotoHeight = 120;

// Red grows to the right, green downwards: a pixel's colour tells where in
// the photo it lies.
PhotoColour Gradient(int x, int y) {
  return {uint8_t(40 + x * 200 / kPhotoWidth), uint8_t(40 + y * 200 / kPhotoHeight), uint8_t(150)};
}

Box PhotoBox(const PngImage& shot) {
  return BoxOf(shot, [](uint32_t p) {
    return std::abs(int(p & 0xFF) - 150) <= 12 && ((p >> 16) & 0xFF) >= 30 && ((p >> 8) & 0xFF) >= 30;
  });
}

// The serial of the cursor the X server shows: it changes when the program
// shows another cursor, as when a held key lends it another tool.
unsigned long ShownCursor(const XvfbServer& server) {
  Display* display = XOpenDisplay(server.Name().c_str());
  if (display == nullptr) return 0;
  unsigned long serial = 0;
  if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
    serial = image->cursor_serial;
    XFree(image);
  }
  XCloseDisplay(display);
  return serial;
}

int Red(const PngImage& shot, int x, int y) { return int((PixelAt(shot, x, y) >> 16) & 0xFF); }
int Green(const PngImage& shot, int x, int y) { return int((PixelAt(shot, x, y) >> 8) & 0xFF); }

TEST_F(PersonWithAPhoto, CtrlSpaceClickZoomsInAndSpaceDragScrolls) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("zoom-on-display", Photo{"verlauf grün.jpg", kPhotoWidth, kPhotoHeight, Gradient, PhotoBox},
             opened, box);
  const int midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;
  const int leftRed = Red(opened, box.left + 2, midY);

  // Ctrl+Space and a click in the middle: the photo doubles around the
  // click, so the window's left edge now shows a redder part of it.
  // A person presses only once the pointer shows the tool the keys lend.
  Tool(At(midX, midY));
  const unsigned long arrow = ShownCursor(*server_);
  Tool("keydown ctrl keydown space");
  EXPECT_TRUE(WaitFor([&] { return ShownCursor(*server_) != arrow; }, std::chrono::seconds(20)))
      << "Ctrl+Space does not show the zoom cursor";
  Tool("click 1");
  Tool("keyup space keyup ctrl");
  PngImage zoomed;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-zoomed", zoomed, [&](const PngImage& s) {
    return Red(s, box.left + 2, midY) > leftRed + 30;
  })) << "the click does not zoom in (see " << name_ << "-zoomed.png)";
  ASSERT_TRUE(Settled("zoomed", zoomed));

  // Space and a drag to the right and down: the photo follows the pointer,
  // so the same window pixel shows a part further left and up.
  const int redBefore = Red(zoomed, midX, midY), greenBefore = Green(zoomed, midX, midY);
  Tool(At(midX - 20, midY - 15));
  const unsigned long before = ShownCursor(*server_);
  Tool("keydown space");
  EXPECT_TRUE(WaitFor([&] { return ShownCursor(*server_) != before; }, std::chrono::seconds(20)))
      << "Space does not show the hand cursor";
  // Paced as a hand moves: a busy program still sees the button held while
  // the pointer travels.
  Tool("mousedown 1 sleep 0.3");
  for (int step = 1; step <= 4; ++step) Tool(At(midX - 20 + 15 * step, midY - 15 + 8 * step) + " sleep 0.1");
  Tool("sleep 0.2 mouseup 1");
  Tool("keyup space");
  PngImage scrolled;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-scrolled", scrolled, [&](const PngImage& s) {
    return Red(s, midX, midY) < redBefore - 8 && Green(s, midX, midY) < greenBefore - 6;
  })) << "the hand does not scroll (see " << name_ << "-scrolled.png)";
}

}  // namespace
