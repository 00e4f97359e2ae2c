#pragma once
// The smooth mid-tone photo the selection and fill display tests open (no
// pixel of it is black or white, so ants and flat fills stand out), and
// where it shows on a screenshot.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace gradient_photo {

using program_on_display::PhotoColour;
using program_on_display::PixelAt;

constexpr int kWidth = 180, kHeight = 120;

inline PhotoColour Gradient(int x, int y) {
  return {uint8_t(60 + x * 100 / kWidth), uint8_t(90 + y * 80 / kHeight), uint8_t(150)};
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Where the photo shows: the box of the pixels near its colours.
inline Box PhotoBox(const PngImage& shot) {
  Box box{shot.width, shot.height, 0, 0};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t p = PixelAt(shot, x, y);
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      if (std::abs(b - 150) > 12 || r < 48 || r > 172 || g < 78 || g > 182) continue;
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

}  // namespace gradient_photo
