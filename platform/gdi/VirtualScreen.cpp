/*
 * Keeps one in-memory screen bitmap and its reported depth, created white on first use. Configure
 * checks its arguments before touching either, so a refused call leaves the picture as it was.
 */
#include "platform/gdi/VirtualScreen.h"

#include "platform/gdi/Palette.h"

namespace {

struct Screen {
  Bitmap surface{VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight, 32};
  int bitsPixel = 32;
  Screen() { surface.Fill(0xFFFFFF); }
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

}  // namespace

bool VirtualScreen::Configure(int width, int height, int bitsPixel) {
  if (width < 1 || height < 1 || width > kMaxWidth || height > kMaxHeight) return false;
  if (bitsPixel != 1 && bitsPixel != 4 && bitsPixel != 8 && bitsPixel != 16 && bitsPixel != 24 &&
      bitsPixel != 32)
    return false;
  Screen& screen = TheScreen();
  // The pixels stay 32-bit whatever depth is reported. The bitmap object is reshaped in place, so
  // references from Surface() still name the current screen.
  screen.surface.Reset(width, height, 32);
  screen.surface.Fill(0xFFFFFF);
  screen.bitsPixel = bitsPixel;
  ResetSystemPalette();
  return true;
}

Bitmap& VirtualScreen::Surface() { return TheScreen().surface; }

int VirtualScreen::BitsPixel() { return TheScreen().bitsPixel; }
