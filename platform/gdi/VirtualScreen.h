#pragma once
// The one screen every window lives on: pixels in memory, 32 bits each,
// 1024 x 768 unless configured otherwise. A screen may report a smaller
// depth (8 makes it a palette display) while its pixels stay 32-bit.
#include "platform/gdi/Bitmap.h"

class VirtualScreen {
 public:
  static constexpr int kDefaultWidth = 1024;
  static constexpr int kDefaultHeight = 768;
  static constexpr int kMaxWidth = 4095;
  static constexpr int kMaxHeight = 4095;

  // Reshapes and clears the screen (white); answers false and changes nothing
  // for a size or depth it cannot take.
  static bool Configure(int width, int height, int bitsPixel = 32);
  static Bitmap& Surface();
  static int Width() { return Surface().Width(); }
  static int Height() { return Surface().Height(); }
  // The depth the display reports.
  static int BitsPixel();
  static bool IsPaletteDisplay() { return BitsPixel() <= 8; }
};
