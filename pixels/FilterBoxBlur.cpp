// Box means and the Gaussian blur made of a sequence of box means: the plan
// of the sequence, the two-dimensional pass, the separate horizontal and
// vertical passes, and motion blur.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "pixels/BoxMean.h"
#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"
#include "pixels/MemorySuite.h"

int16_t PlanBoxSequence(int32_t spread, uint8_t fewerBoxes) {
  // The variance of a box of half-width j is j (j + 1) / 3: the boxes share
  // out a budget of 3 s^2 between them.
  const int64_t c = int64_t(spread) * 3 / 65536;
  int64_t budget = int64_t(spread) * c / 65536;
  int n = fewerBoxes ? 3 : 5;
  FilterSuiteState& f = Filter();
  int count = 0, sum = 0;
  while (budget > 0) {
    const int64_t d = n > 1 ? budget / n : budget;
    int64_t j = 0;
    while (j < 127 && (j + 1) * (j + 2) <= d) ++j;
    if (count >= 7 && j > 0 && j < 127 && 2 * (budget - j * (j + 1)) >= j) ++j;
    if (j > 0) {
      f.boxes[size_t(count++)] = int16_t(j);
      sum += int(j);
      budget -= j * (j + 1);
    } else if (n < 2) {
      break;
    }
    --n;
    if (count == 15) break;
  }
  std::sort(f.boxes.begin(), f.boxes.begin() + count, std::greater<>());
  f.boxCount = int16_t(count);
  f.boxSum = int16_t(sum);
  return int16_t(sum);
}

void BoxMeanRadius(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                   int16_t srcStride, int16_t dstStride, int16_t radius) {
  RoutineEntry();
  BoxMeanArea(src, dst, rows, cols, srcStride, dstStride, radius);
}

void BoxSequenceBlur(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                     int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  const int count = f.boxCount;
  if (count == 0) {
    memo::CopyArea::Call(src, dst, rows, cols, srcStride, dstStride);
    return;
  }
  // Every box but the last writes its whole result, margins included, at
  // the top left of dst's margin or of S0, alternating so that the last box
  // reads S0 and writes dst.
  const int total = f.boxSum;
  const uint8_t* current = src - total * (srcStride + 1);
  int16_t currentStride = srcStride;
  uint8_t* dstMargin = dst - total * (dstStride + 1);
  const int16_t st = ScratchStride(srcStride, dstStride);
  int margin = total;
  for (int k = 0; k < count; ++k) {
    core::CheckCancelAndRaise::Call();
    const int r = f.boxes[size_t(k)];
    margin -= r;
    const bool last = k == count - 1;
    const bool intoDst = (count - k) % 2 == 1;
    uint8_t* out = last ? dst : intoDst ? dstMargin : f.scratch[0];
    const int16_t outStride = last || intoDst ? dstStride : st;
    const int outRows = last ? rows : rows + 2 * margin;
    const int outCols = last ? cols : cols + 2 * margin;
    const uint8_t* in = current + r * (currentStride + 1);
    // Slot 31 keeps its column sums for at most 2,048 columns.
    const int chunk = std::max(1, 2 * (1024 - r));
    for (int first = 0; first < outCols; first += chunk)
      filt::BoxMeanRadius::Call(in + first, out + first, int16_t(outRows),
                                int16_t(std::min(chunk, outCols - first)), currentStride,
                                outStride, int16_t(r));
    current = out;
    currentStride = outStride;
  }
}

void BoxMeanRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                 int16_t dstStride, int16_t size) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || size <= 0) return;
  const uint32_t n = uint32_t(size), half = n / 2, reciprocal = 8388608u / n;
  for (int y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum += src[i];
    for (int x = 0;; ++x) {
      dst[x] = uint8_t(((sum + half) * reciprocal) >> 23);
      if (x + 1 == cols) break;
      sum += src[uint32_t(x) + n] - src[x];
    }
    PollAfter(y, 63);
  }
}

void BoxMeanColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                    int16_t srcStride, int16_t dstStride, int16_t size) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || size <= 0) return;
  const uint32_t n = uint32_t(size), half = n / 2, reciprocal = 8388608u / n;
  // Running sums of each column, for one chunk of columns at a time.
  constexpr int kChunk = 2048;
  std::array<uint32_t, kChunk> sums;
  for (int first = 0; first < cols; first += kChunk) {
    const int width = std::min(kChunk, cols - first);
    std::fill_n(sums.begin(), width, 0u);
    const uint8_t* top = src + first;
    for (uint32_t i = 0; i < n; ++i)
      for (int x = 0; x < width; ++x) sums[size_t(x)] += top[int(i) * srcStride + x];
    for (int y = 0;; ++y) {
      uint8_t* out = dst + y * dstStride + first;
      for (int x = 0; x < width; ++x) out[x] = uint8_t(((sums[size_t(x)] + half) * reciprocal) >> 23);
      if (y + 1 == rows) break;
      const uint8_t* leaving = top + y * srcStride;
      const uint8_t* entering = top + (y + int(n)) * srcStride;
      for (int x = 0; x < width; ++x) sums[size_t(x)] += entering[x] - leaving[x];
    }
    // The columns are the units of progress here: one poll for a chunk that
    // passes a column c with (c & 63) = 63.
    if (((first + width) >> 6) > (first >> 6)) core::PollLongOperation::Call();
  }
}

namespace {

// Runs every box of the sequence, largest first, alternating between dst and
// src (which is overwritten); each result sits at its own position, so that
// the final one covers the area itself.
template <class BoxPass, class Offset>
void RunBoxSequence(uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                    int16_t dstStride, BoxPass pass, Offset offset) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  uint8_t* from = src;
  uint8_t* to = dst;
  int16_t fromStride = srcStride, toStride = dstStride;
  int before = f.boxSum;
  for (int k = 0; k < f.boxCount; ++k) {
    core::CheckCancelAndRaise::Call();
    const int r = f.boxes[size_t(k)];
    const int after = before - r;
    pass(from - offset(before, fromStride), to - offset(after, toStride), after, fromStride,
         toStride, int16_t(2 * r + 1));
    std::swap(from, to);
    std::swap(fromStride, toStride);
    before = after;
  }
  if (f.boxCount % 2 == 0) memo::CopyArea::Call(src, dst, rows, cols, srcStride, dstStride);
}

}  // namespace

void BoxSequenceRows(uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                     int16_t dstStride) {
  RunBoxSequence(
      src, dst, rows, cols, srcStride, dstStride,
      [rows, cols](const uint8_t* in, uint8_t* out, int margin, int16_t inStride,
                   int16_t outStride, int16_t n) {
        filt::BoxMeanRows::Call(in, out, rows, int16_t(cols + 2 * margin), inStride, outStride, n);
      },
      [](int margin, int16_t) { return margin; });
}

void BoxSequenceColumns(uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                        int16_t dstStride) {
  RunBoxSequence(
      src, dst, rows, cols, srcStride, dstStride,
      [rows, cols](const uint8_t* in, uint8_t* out, int margin, int16_t inStride,
                   int16_t outStride, int16_t n) {
        filt::BoxMeanColumns::Call(in, out, int16_t(rows + 2 * margin), cols, inStride, outStride,
                                   n);
      },
      [](int margin, int16_t stride) { return margin * stride; });
}

void MotionBlurRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                    int16_t srcStride, int16_t dstStride) {
  const int length = std::abs(int(Param16(Filter().params.p2)));
  filt::BoxMeanRows::Call(src - length / 2, dst, rows, cols, srcStride, dstStride,
                          int16_t(length + 1));
}

void MotionBlurColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                       int16_t srcStride, int16_t dstStride) {
  const int length = std::abs(int(Param16(Filter().params.p1)));
  filt::BoxMeanColumns::Call(src - length / 2 * srcStride, dst, rows, cols, srcStride, dstStride,
                             int16_t(length + 1));
}
