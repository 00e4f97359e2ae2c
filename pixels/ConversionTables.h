#pragma once
// Fixed tables of the conversion suite, shared with the display suite.
#include <array>
#include <cstdint>

// Luminance parts of red, green and blue: about 0.30 i, 0.59 i and 0.11 i,
// each within 0.7 of the product, adding up to i (217 for 216). Grey =
// LumaR[R] + LumaG[G] + LumaB[B].
extern const std::array<uint8_t, 256> kLumaR;
extern const std::array<uint8_t, 256> kLumaG;
extern const std::array<uint8_t, 256> kLumaB;
inline uint8_t LumaGray(uint8_t red, uint8_t green, uint8_t blue) {
  return uint8_t(kLumaR[red] + kLumaG[green] + kLumaB[blue]);
}

// The share of one primary at a hue of 0..255 (255 around its own hue, 0
// opposite it); the other two primaries read it at hue - 85 and hue + 85.
extern const std::array<uint8_t, 256> kHueRamp;

// The 8 x 8 ordered-dither matrix (values 3..252), row-major.
extern const std::array<uint8_t, 64> kBayer8;
inline uint8_t Bayer8(int row, int column) { return kBayer8[size_t(((row & 7) << 3) | (column & 7))]; }

// The colour cell of the inverse table and the histogram.
inline int ColorCell(uint8_t red, uint8_t green, uint8_t blue) {
  return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
}
