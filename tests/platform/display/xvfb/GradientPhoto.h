#pragma once
// The smooth mid-tone photo the selection and fill display tests open (no
// pixel of it is black or white, so ants and flat fills stand out), and
// where it shows on a screenshot.
#include <cstdlib>
#include <string>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"

namespace gradient_photo {

using photo_on_display::Box;
using program_on_display::PhotoColour;

constexpr int kWidth = 180, kHeight = 120;

inline PhotoColour Gradient(int x, int y) {
  return {uint8_t(60 + x * 100 / kWidth), uint8_t(90 + y * 80 / kHeight), uint8_t(150)};
}

// Where the photo shows: the box of the pixels near its colours.
inline Box PhotoBox(const PngImage& shot) {
  return photo_on_display::BoxOf(shot, [](uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return std::abs(b - 150) <= 12 && r >= 48 && r <= 172 && g >= 78 && g <= 182;
  });
}

// The photo, saved under the name given.
inline photo_on_display::Photo Named(const std::string& file) { return {file, kWidth, kHeight, Gradient, PhotoBox}; }

}  // namespace gradient_photo
