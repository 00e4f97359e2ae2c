/*
 * Converts runs of four-byte CMYK or Lab pixels to RGB in place, each pixel on its own.
 */
#include "color/ColorPixels.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t Multiply255(uint32_t a, uint32_t b) {
  // A rounded a * b / 255 without a division: 255 * 255 gives 255, and 128 * 255 gives 128.
  const uint32_t t = a * b + 128;
  return uint8_t((t + (t >> 8)) >> 8);
}

uint8_t LinearToSrgb(double v) {
  // Lab can describe colours outside sRGB; they are cut to the nearest end per channel.
  v = std::clamp(v, 0.0, 1.0);
  v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return uint8_t(std::lround(v * 255.0));
}

}  // namespace

void CmykPixelsToRgb(uint8_t* pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i, pixels += 4) {
    // Copied out first because the results overwrite the samples: byte 1 is m on the way in and
    // red on the way out.
    const uint8_t c = pixels[0], m = pixels[1], y = pixels[2], k = pixels[3];
    pixels[0] = 0;
    pixels[1] = Multiply255(c, k);
    pixels[2] = Multiply255(m, k);
    pixels[3] = Multiply255(y, k);
  }
}

void LabPixelsToRgb(uint8_t* pixels, int32_t count) {
  auto inverse = [](double t) {
    return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
  };
  for (int32_t i = 0; i < count; ++i, pixels += 4) {
    const double l = pixels[1] / 2.55, a = pixels[2] - 128.0, b = pixels[3] - 128.0;
    const double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    // The factors on X and Z are the D65 white, so L = 100 with a = b = 0 comes out white.
    const double x = 0.95047 * inverse(fx), y = inverse(fy), z = 1.08883 * inverse(fz);
    pixels[0] = 0;
    pixels[1] = LinearToSrgb(3.2406 * x - 1.5372 * y - 0.4986 * z);
    pixels[2] = LinearToSrgb(-0.9689 * x + 1.8758 * y + 0.0415 * z);
    pixels[3] = LinearToSrgb(0.0557 * x - 0.2040 * y + 1.0570 * z);
  }
}
