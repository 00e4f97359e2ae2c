// The 'memo' gradients: linear and radial, through the 8-bit ramp or through
// the 16-bit ramp dithered with the noise buffer.
#include <cmath>
#include <cstdint>

#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/WideArithmetic.h"

namespace {

constexpr int32_t kRampEnd = 4096;

// Square root rounded down, by digit pairs.
uint32_t FloorSquareRoot(uint32_t value) {
  uint32_t root = 0, remainder = 0;
  for (int pair = 15; pair >= 0; --pair) {
    remainder = (remainder << 2) | ((value >> (2 * pair)) & 3u);
    const uint32_t trial = (root << 2) | 1u;
    root <<= 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1u;
    }
  }
  return root;
}

// The ramp index of the linear gradient from (vs, hs) to (ve, he) along one
// row: m steps by dh per column.
struct LinearRamp {
  int64_t dv, dh, length;
  int shift;  // halvings of the length to bring it to 65,535 or below
  int64_t halved;

  LinearRamp(int16_t vs, int16_t hs, int16_t ve, int16_t he) {
    dv = int64_t(ve) - vs;
    dh = int64_t(he) - hs;
    length = dv * dv + dh * dh;
    shift = 0;
    while ((length >> shift) > 65535) ++shift;
    halved = length >> shift;
  }
  int32_t Index(int64_t m) const {
    if (m <= 0) return 0;
    if (m >= length) return kRampEnd;
    const int64_t scaled = shift < 12 ? m << (12 - shift) : m >> (shift - 12);
    return int32_t((scaled + halved / 2) / halved);
  }
};

// Calls pixel(column, index) for each pixel of a row of a linear gradient.
template <class Pixel>
void LinearRows(uint8_t* destination, int16_t vs, int16_t hs, int16_t ve, int16_t he,
                int16_t rows, int16_t columns, int32_t stride, Pixel pixel) {
  if (rows <= 0 || columns <= 0) return;
  const LinearRamp ramp(vs, hs, ve, he);
  int64_t rowStart = ramp.dv * (0 - int64_t(vs)) + ramp.dh * (0 - int64_t(hs));
  for (int y = 0; y < rows; ++y, destination += stride, rowStart += ramp.dv) {
    int64_t m = rowStart;
    for (int x = 0; x < columns; ++x, m += ramp.dh) pixel(destination, x, ramp.Index(m));
  }
}

int64_t SquaredDistance(int16_t vs, int16_t hs, int y, int x) {
  const int64_t a = int64_t(vs) - y, b = int64_t(hs) - x;
  return a * a + b * b;
}

void LinearGradient8(uint8_t* destination, int16_t vs, int16_t hs, int16_t ve, int16_t he,
                     int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  const uint8_t* ramp = CurrentGradientRamp8();
  LinearRows(destination, vs, hs, ve, he, rows, columns, stride,
             [ramp](uint8_t* row, int x, int32_t index) { row[x] = ramp[index]; });
}

void RadialGradient8(uint8_t* destination, int16_t vs, int16_t hs, int32_t squaredRadius,
                     int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  if (rows <= 0 || columns <= 0) return;
  const uint8_t* ramp = CurrentGradientRamp8();
  for (int y = 0; y < rows; ++y, destination += stride)
    for (int x = 0; x < columns; ++x) {
      const int64_t e = SquaredDistance(vs, hs, y, x);
      int32_t index = kRampEnd;
      int32_t quotient = 0;
      if (e < squaredRadius && !WideDivide(e << 24, squaredRadius, &quotient))
        index = int32_t(FloorSquareRoot(uint32_t(quotient)));
      destination[x] = ramp[index];
    }
}

// One 16-bit ramp level plus a noise byte, high byte kept.
inline uint8_t Dithered(uint16_t level, uint8_t noise) { return uint8_t((level + noise) >> 8); }

void LinearGradient16(uint8_t* destination, int16_t vs, int16_t hs, int16_t ve, int16_t he,
                      int16_t rows, int16_t columns, int32_t stride) {
  if (rows <= 0 || columns <= 0) return;
  const uint16_t* ramp = CurrentGradientRamp16();
  const LinearRamp line(vs, hs, ve, he);
  int64_t rowStart = line.dv * (0 - int64_t(vs)) + line.dh * (0 - int64_t(hs));
  for (int y = 0; y < rows; ++y, destination += stride, rowStart += line.dv) {
    int64_t m = rowStart;
    for (int x = 0; x < columns;) {
      const NoiseRun noise = TakeNoise(columns - x);
      if (noise.count == 0) return;
      for (int32_t i = 0; i < noise.count; ++i, ++x, m += line.dh)
        destination[x] = Dithered(ramp[line.Index(m)], noise.bytes[i]);
    }
    EndNoiseRow();
  }
}

void RadialGradient16(uint8_t* destination, int16_t vs, int16_t hs, int32_t squaredRadius,
                      int16_t rows, int16_t columns, int32_t stride) {
  if (rows <= 0 || columns <= 0) return;
  const uint16_t* ramp = CurrentGradientRamp16();
  // A radius of 0 leaves no inside: every pixel takes the ramp's end entry.
  const double scale = squaredRadius > 0 ? 16777216.0 / squaredRadius : 0.0;
  for (int y = 0; y < rows; ++y, destination += stride) {
    for (int x = 0; x < columns;) {
      const NoiseRun noise = TakeNoise(columns - x);
      if (noise.count == 0) return;
      for (int32_t i = 0; i < noise.count; ++i, ++x) {
        const int64_t e = SquaredDistance(vs, hs, y, x);
        int32_t index = kRampEnd;
        if (e <= squaredRadius && squaredRadius > 0)
          index = int32_t(FloorSquareRoot(uint32_t(std::trunc(scale * double(e)))));
        destination[x] = Dithered(ramp[index], noise.bytes[i]);
      }
    }
    EndNoiseRow();
  }
}

}  // namespace

void InstallMemoryGradientRoutines() {
  memo::LinearGradient8::Install(&LinearGradient8);
  memo::RadialGradient8::Install(&RadialGradient8);
  memo::LinearGradient16::Install(&LinearGradient16);
  memo::RadialGradient16::Install(&RadialGradient16);
}
