#pragma once
// What the filter kernels share: the state of the filter suite (the
// parameters of the current run, the band origin, the two scratch buffers,
// the convolution kernel and the box sequence) and the small helpers of its
// row loops.
#include <algorithm>
#include <array>
#include <cstdint>

#include "pixels/ConvolveTaps.h"
#include "pixels/CoreSuite.h"
#include "pixels/FilterSuite.h"

struct FilterSuiteState {
  FilterParameters params;
  int32_t originRow = 0, originColumn = 0;
  std::array<uint8_t*, 2> scratch{};
  // The convolution kernel: radius r and 2r + 1 weights, each (w << 23) / 255,
  // as long as a 16-bit radius can describe.
  int16_t kernelRadius = 0;
  std::array<int32_t, 2 * 32767 + 1> kernelWeights{};
  // Whether every sum of samples times the weights, with the rounding added,
  // fits in 32 bits unsigned (weights not negative and summing to at most
  // 1 << 23, as a kernel whose weights total 255 does).
  bool sumsFitIn32 = false;
  // The same kernel in the byte form, when it has one.
  ByteTaps byteTaps;
  bool hasByteTaps = false;
  // The box sequence: half-widths, largest first, and their sum.
  std::array<int16_t, 15> boxes{};
  int16_t boxCount = 0;
  int16_t boxSum = 0;
};
FilterSuiteState& Filter();

// The filter parameters read as 16-bit values, as the kernels take them.
inline int16_t Param16(FilterParam p) { return int16_t(p); }

// 'core' slot 1 after each row r with (r & mask) == mask.
inline void PollAfter(int counted, int mask) {
  if ((counted & mask) == mask) core::PollLongOperation::Call();
}

// Scratch rows use the smaller of the two strides.
inline int16_t ScratchStride(int16_t a, int16_t b) { return std::min(a, b); }

inline uint8_t ClampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// A 3 x 3 kernel over every sample of the area: `kernel(n, c, s)` gets the
// rows above, at and below the sample (indexable from -1 to 1) and answers
// the output byte.
template <class Kernel>
void Each3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
             int16_t dstStride, int pollMask, Kernel kernel) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride) {
    const uint8_t* n = src - srcStride;
    const uint8_t* s = src + srcStride;
    for (int x = 0; x < cols; ++x) dst[x] = kernel(n + x, src + x, s + x);
    PollAfter(r, pollMask);
  }
}

// The same, where the kernel also reads the destination sample (directions
// or a blurred value): `kernel(n, c, s, d)` answers the new destination.
template <class Kernel>
void Each3x3WithDestination(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                            int16_t srcStride, int16_t dstStride, int pollMask, Kernel kernel) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride) {
    const uint8_t* n = src - srcStride;
    const uint8_t* s = src + srcStride;
    for (int x = 0; x < cols; ++x) dst[x] = kernel(n + x, src + x, s + x, dst[x]);
    PollAfter(r, pollMask);
  }
}

// The sample of a 3 x 3 neighbourhood in direction 0..8 (row-major, 4 is the
// centre).
inline uint8_t InDirection(const uint8_t* n, const uint8_t* c, const uint8_t* s, int direction) {
  const uint8_t* row = direction < 3 ? n : direction < 6 ? c : s;
  return row[direction % 3 - 1];
}
