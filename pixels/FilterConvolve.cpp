// Convolution: custom kernels of any shape, and the separable kernel set
// through slot 25 applied across rows, down columns or both.
#include <algorithm>
#include <array>

#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"

namespace {

// Weighted sums of neighbouring samples, clamped to bytes. One path reads a kernel record through
// the filter parameters and handles each tap on its own. The other starts with
// SetConvolutionKernel, which scales the weights into the shared filter state and picks the
// arithmetic; the row and column passes then read that state, so it must be set before they run.
// Both passes prefer byte taps, then 32-bit sums, then 64-bit sums. Wide rows are summed in
// chunks, so the sums fit a fixed array: 5000 columns go as 2048, 2048 and 904.
constexpr int kChunk = 2048;

// The unsigned 32-bit form of the sums, one tap over a run of samples at a
// time, so that the compiler can work on many samples at once.
void AddTap(const uint8_t* p, uint32_t weight, uint32_t* sums, int width) {
  for (int x = 0; x < width; ++x) sums[x] += uint32_t(p[x]) * weight;
}
void StoreSums(const uint32_t* sums, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) dst[x] = uint8_t(std::min<uint32_t>(sums[x], 0x7F800000u) >> 23);
}

// A sum of samples times weights in 1 << 23 units, rounded by 0x404040 by
// the caller, as a byte.
uint8_t KernelResult(int64_t sum) {
  // Negative weights can take the sum below zero, and weights totalling more than one can take it
  // past 255 << 23, which is 0x7F800000. Both ends are cut before the shift, as the cast to a byte
  // would wrap.
  if (sum < 0) return 0;
  if (sum >= 0x7F800000) return 255;
  return uint8_t(sum >> 23);
}

}  // namespace

void ConvolveCustom(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int32_t srcStride,
                    int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  CustomKernelRecord* record = *reinterpret_cast<CustomKernelRecord**>(Filter().params.p1);
  CustomKernelEntry* entries = CustomKernelEntries(record);
  const int count = record->countMinus1 + 1;
  // The offsets depend on the stride alone, so they stay in the record between calls. A changed
  // row or column in an entry goes unnoticed while the stride remains the same.
  if (record->cachedStride != srcStride) {
    for (int i = 0; i < count; ++i)
      entries[i].sourceOffset = entries[i].row * srcStride + entries[i].column;
    record->cachedStride = srcStride;
  }
  // A scale of 0 would divide by zero; it scales by 1.
  const int32_t scale = record->scale == 0 ? 1 : record->scale;
  // A scale of 4 gives 2097152, so a sum of 1000 becomes 250 after the shift by 23.
  const int64_t reciprocal = 8388608 / scale;
  const int shift = record->shift;
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride) {
    for (int x = 0; x < cols; ++x) {
      int64_t sum = 0;
      for (int i = 0; i < count; ++i) {
        const CustomKernelEntry& e = entries[i];
        const int64_t sample = src[x + e.sourceOffset];
        // A negative shift marks a tap that needs a real multiplication. Otherwise the tap is a
        // power of two, and only the sign of its weight counts.
        if (e.shift < 0) {
          sum += e.weight * sample;
        } else {
          const int64_t shifted = sample << std::min<int>(e.shift, 40);
          sum += e.weight < 0 ? -shifted : shifted;
        }
      }
      // Here too a negative shift selects the general form. Otherwise the divisor is 1 << shift
      // and scale gives only its sign. The division rounds toward zero, while the reciprocal's
      // right shift rounds down.
      if (shift < 0) {
        sum = (reciprocal * sum) >> 23;
      } else {
        sum /= int64_t(1) << std::min(shift, 62);
        if (scale < 0) sum = -sum;
      }
      dst[x] = uint8_t(std::clamp<int64_t>(sum + record->offset, 0, 255));
    }
    PollAfter(r, 15);
  }
}

void GetKernelLimits(int16_t* radius, int32_t* weight) {
  *radius = 21;
  *weight = 255;
}

// Expects 2 * radius + 1 weights, centre in the middle; a negative radius counts as 0 and reads
// one weight.
void SetConvolutionKernel(const int32_t* weights, int16_t radius) {
  FilterSuiteState& f = Filter();
  f.kernelRadius = std::max<int16_t>(radius, 0);
  int64_t total = 0;
  bool negative = false;
  for (int i = 0; i <= 2 * f.kernelRadius; ++i) {
    // A weight of 255 stands for one and becomes 1 << 23; 128 becomes 4210752, which is 0x404040,
    // the rounding term.
    const int32_t weight = int32_t((int64_t(weights[i]) << 23) / 255);
    f.kernelWeights[size_t(i)] = weight;
    total += weight;
    negative |= weight < 0;
  }
  // With no negative weight and a total of at most one, the largest sum is 255 * (1 << 23) +
  // 0x404040 = 0x7FC04040, which fits 32 unsigned bits.
  f.sumsFitIn32 = !negative && total <= (int64_t(1) << 23);
  f.hasByteTaps = MakeByteTaps(weights, f.kernelRadius, f.byteTaps);
}

int32_t GetKernelBudget() { return 131072; }

// Reads kernelRadius samples beyond both ends of each row, so the source must have them.
void ConvolveRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  const int r = f.kernelRadius;
  const int32_t* w = f.kernelWeights.data();
  if (f.hasByteTaps) {
    for (int y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
      ConvolveByteTaps(src, 1, dst, size_t(cols), f.byteTaps);
      PollAfter(y, 127);
    }
    return;
  }
  if (f.sumsFitIn32) {
    std::array<uint32_t, kChunk> sums;
    for (int y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
      for (int first = 0; first < cols; first += kChunk) {
        const int width = std::min(kChunk, cols - first);
        std::fill_n(sums.begin(), width, 0x404040u);
        // Tap i reads the row shifted by i - r, so the middle tap falls on the output sample
        // itself.
        for (int i = 0; i <= 2 * r; ++i) AddTap(src + first - r + i, uint32_t(w[i]), sums.data(), width);
        StoreSums(sums.data(), dst + first, width);
      }
      PollAfter(y, 127);
    }
    return;
  }
  for (int y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
    for (int x = 0; x < cols; ++x) {
      const uint8_t* p = src + x - r;
      int64_t sum = 0x404040;
      for (int i = 0; i <= 2 * r; ++i) sum += int64_t(p[i]) * w[i];
      dst[x] = KernelResult(sum);
    }
    PollAfter(y, 127);
  }
}

void ConvolveColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                     int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  const int r = f.kernelRadius;
  const int32_t* w = f.kernelWeights.data();
  if (f.hasByteTaps) {
    for (int y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
      ConvolveByteTaps(src, srcStride, dst, size_t(cols), f.byteTaps);
      PollAfter(y, 127);
    }
    return;
  }
  // Row by row: every tap adds one weighted source row to the sums.
  if (f.sumsFitIn32) {
    std::array<uint32_t, kChunk> sums;
    for (int y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
      for (int first = 0; first < cols; first += kChunk) {
        const int width = std::min(kChunk, cols - first);
        std::fill_n(sums.begin(), width, 0x404040u);
        // Starts r rows above the output row; the source needs r readable rows above and below the
        // area.
        const uint8_t* p = src + first - r * srcStride;
        for (int i = 0; i <= 2 * r; ++i, p += srcStride) AddTap(p, uint32_t(w[i]), sums.data(), width);
        StoreSums(sums.data(), dst + first, width);
      }
      PollAfter(y, 127);
    }
    return;
  }
  std::array<int64_t, kChunk> sums;
  for (int y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
    for (int first = 0; first < cols; first += kChunk) {
      const int width = std::min(kChunk, cols - first);
      std::fill_n(sums.begin(), width, 0x404040);
      const uint8_t* p = src + first - r * srcStride;
      for (int i = 0; i <= 2 * r; ++i, p += srcStride)
        for (int x = 0; x < width; ++x) sums[size_t(x)] += int64_t(p[x]) * w[i];
      for (int x = 0; x < width; ++x) dst[first + x] = KernelResult(sums[size_t(x)]);
    }
    PollAfter(y, 127);
  }
}

void ConvolveSeparable(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                       int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  const int r = f.kernelRadius;
  uint8_t* s0 = f.scratch[0];
  // The column pass needs r rows on either side, so these are filtered as well: with r = 2, 10
  // rows become 14. The scratch buffer keeps the source stride and must hold that many rows of it.
  filt::ConvolveRows::Call(src - r * srcStride, s0, int16_t(rows + 2 * r), cols, srcStride,
                           srcStride);
  // Scratch row r holds output row 0.
  filt::ConvolveColumns::Call(s0 + r * srcStride, dst, rows, cols, srcStride, dstStride);
}
