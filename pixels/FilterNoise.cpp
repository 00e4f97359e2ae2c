// Noise and diffusion: the random tables that add noise and diffuse build,
// and the kernels that apply them to a band.
#include <algorithm>
#include <cstdlib>

#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"
#include "pixels/MathRoutines.h"

void RandomDirections(uint8_t* buffer, int32_t count) {
  RoutineEntry();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t direction = uint8_t(CallRandom() & 7);
    buffer[i] = direction == 4 ? 8 : direction;  // never the centre
    PollAfter(i, 255);
  }
}

void RandomSpacedValues(int16_t* buffer, int32_t count, uint16_t mask, int16_t distance) {
  RoutineEntry();
  int32_t previous = 0;
  for (int32_t i = 0; i < count; ++i) {
    // When no value under the mask lies that far from the previous one, the
    // first draw is kept rather than drawing for ever.
    const bool reachable = std::max(previous, mask - previous) >= distance;
    int32_t value = int32_t(uint32_t(CallRandom()) & mask);
    while (reachable && std::abs(value - previous) < distance)
      value = int32_t(uint32_t(CallRandom()) & mask);
    buffer[i] = int16_t(value);
    previous = value;
    PollAfter(i, 255);
  }
}

void CopyRowsFromOffsets(uint8_t* dst, int16_t rows, int16_t cols, int16_t dstStride,
                         const uint8_t* base, const int16_t* offsets, int32_t first,
                         int32_t extra) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r, dst += dstStride) {
    std::copy_n(base + offsets[first + r] + extra, cols, dst);
    PollAfter(r, 255);
  }
}

void RandomOffsets(int16_t* buffer, int32_t count, int16_t range) {
  RoutineEntry();
  // A negative range would take the remainder of a division by zero or less.
  const int32_t r = std::max<int16_t>(range, 0);
  const uint32_t span = uint32_t(2 * r + 1);
  for (int32_t i = 0; i < count; ++i) {
    buffer[i] = int16_t(int32_t(uint32_t(CallRandom()) % span) - r);
    PollAfter(i, 255);
  }
}

void GaussianNoise(int16_t* buffer, int32_t count, int16_t amount) {
  RoutineEntry();
  for (int32_t i = 0; i < count; ++i) {
    // The sum of six uniform draws is close to normal.
    int32_t sum = 0;
    for (int k = 0; k < 6; ++k) sum += int16_t(CallRandom() & 0xFFFF) / 16;
    const int16_t t = int16_t((92680 * sum + 32768) >> 16);
    buffer[i] = int16_t((int32_t(t) * amount + 2048) >> 12);
    PollAfter(i, 63);
  }
}

void AddNoiseRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride, const int16_t* noise, const int16_t* offsets, int32_t first,
                  int32_t extra) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride) {
    const int16_t* n = noise + offsets[first + r] + extra;
    for (int x = 0; x < cols; ++x) dst[x] = ClampByte(src[x] + n[x]);
    PollAfter(r, 255);
  }
}

namespace {

// Where the band lies in the tables of rows that P2 offsets: the origin
// relative to the image bounds in P3.
struct BandPlace {
  int32_t first, extra;
};
BandPlace PlaceOfBand() {
  const FilterSuiteState& f = Filter();
  const auto* bounds = reinterpret_cast<const FilterBounds*>(f.params.p3);
  return {f.originRow - bounds->top, f.originColumn - bounds->left};
}

template <class ByDirection>
void Diffuse(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
             int16_t dstStride) {
  const FilterSuiteState& f = Filter();
  const BandPlace place = PlaceOfBand();
  filt::CopyRowsFromOffsets::Call(dst, rows, cols, dstStride, reinterpret_cast<const uint8_t*>(f.params.p1),
                                  reinterpret_cast<const int16_t*>(f.params.p2), place.first, place.extra);
  ByDirection::Call(src, dst, rows, cols, srcStride, dstStride);
}

}  // namespace

void AddNoiseBand(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride) {
  const FilterSuiteState& f = Filter();
  const BandPlace place = PlaceOfBand();
  filt::AddNoiseRows::Call(src, dst, rows, cols, srcStride, dstStride,
                           reinterpret_cast<const int16_t*>(f.params.p1),
                           reinterpret_cast<const int16_t*>(f.params.p2), place.first, place.extra);
}

void DiffuseNormal(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                   int16_t dstStride) {
  Diffuse<filt::FetchByDirection>(src, dst, rows, cols, srcStride, dstStride);
}

void DiffuseDarken(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                   int16_t dstStride) {
  Diffuse<filt::MinWithDirection>(src, dst, rows, cols, srcStride, dstStride);
}

void DiffuseLighten(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                    int16_t srcStride, int16_t dstStride) {
  Diffuse<filt::MaxWithDirection>(src, dst, rows, cols, srcStride, dstStride);
}
