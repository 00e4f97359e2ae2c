// Minimum and maximum: of three areas, over a 3 x 3 square or plus, and over
// a radius as a sequence of such passes.
#include <algorithm>

#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"
#include "pixels/MemorySuite.h"

void MinOrMaxOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* dst,
                     int16_t rows, int16_t cols, int16_t aStride, int16_t bStride,
                     int16_t cStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const bool maximum = Filter().params.p1 != 0;
  for (int r = 0; r < rows; ++r, a += aStride, b += bStride, c += cStride, dst += dstStride) {
    if (maximum)
      for (int x = 0; x < cols; ++x) dst[x] = std::max({a[x], b[x], c[x]});
    else
      for (int x = 0; x < cols; ++x) dst[x] = std::min({a[x], b[x], c[x]});
    PollAfter(r, 127);
  }
}

void MinOrMax3x3(const uint8_t* src, uint8_t* dst, uint8_t* scratch, int16_t rows, int16_t cols,
                 int16_t srcStride, int16_t dstStride, uint8_t square) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const int16_t st = ScratchStride(srcStride, dstStride);
  if (square) {
    // Across each row (the rows above and below too), then down the results.
    const uint8_t* above = src - srcStride;
    filt::MinOrMaxOfThree::Call(above - 1, above, above + 1, scratch, int16_t(rows + 2), cols,
                                srcStride, srcStride, srcStride, st);
    filt::MinOrMaxOfThree::Call(scratch, scratch + st, scratch + 2 * st, dst, rows, cols, st, st,
                                st, dstStride);
  } else {
    filt::MinOrMaxOfThree::Call(src - 1, src, src + 1, scratch, rows, cols, srcStride, srcStride,
                                srcStride, st);
    filt::MinOrMaxOfThree::Call(src - srcStride, scratch, src + srcStride, dst, rows, cols,
                                srcStride, st, srcStride, dstStride);
  }
}

namespace {

// One 3 x 3 pass of a radius, from `in` to `out`. Its rows across are kept
// in a ring of three rows here, so that the passes need no buffer beyond the
// two scratch buffers they alternate between; the columns go in chunks that
// fit the ring.
void MinOrMaxPass(const uint8_t* in, uint8_t* out, int rows, int cols, int16_t inStride,
                  int16_t outStride, bool square) {
  constexpr int kChunk = 2048;
  uint8_t ring[3][kChunk];
  auto across = [&](int row, int first, int width, uint8_t* into) {
    const uint8_t* p = in + row * inStride + first;
    filt::MinOrMaxOfThree::Call(p - 1, p, p + 1, into, 1, int16_t(width), 0, 0, 0, 0);
  };
  for (int first = 0; first < cols; first += kChunk) {
    const int width = std::min(kChunk, cols - first);
    const int16_t w = int16_t(width);
    if (square) {
      across(-1, first, width, ring[0]);
      across(0, first, width, ring[1]);
      for (int y = 0; y < rows; ++y) {
        across(y + 1, first, width, ring[(y + 2) % 3]);
        filt::MinOrMaxOfThree::Call(ring[y % 3], ring[(y + 1) % 3], ring[(y + 2) % 3],
                                    out + y * outStride + first, 1, w, 0, 0, 0, 0);
      }
    } else {
      for (int y = 0; y < rows; ++y) {
        across(y, first, width, ring[0]);
        const uint8_t* p = in + y * inStride + first;
        filt::MinOrMaxOfThree::Call(p - inStride, ring[0], p + inStride,
                                    out + y * outStride + first, 1, w, 0, 0, 0, 0);
      }
    }
  }
}

}  // namespace

void MinOrMaxRadius(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                    int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  const int radius = Param16(f.params.p3);
  if (radius <= 0) {
    memo::CopyArea::Call(src, dst, rows, cols, srcStride, dstStride);
    return;
  }
  const bool maximum = f.params.p1 != 0, alternate = f.params.p2 != 0;
  // Every pass is the square unless the shapes alternate; then a maximum
  // starts with the square and a minimum with the plus.
  auto squareFor = [&](int pass) { return !alternate || ((pass % 2 == 0) == maximum); };
  if (radius == 1) {
    filt::MinOrMax3x3::Call(src, dst, f.scratch[0], rows, cols, srcStride, dstStride,
                            uint8_t(squareFor(0)));
    return;
  }
  // Pass k leaves the margin that the passes after it still need; each
  // intermediate result starts at the top left of its scratch buffer.
  const int16_t st = ScratchStride(srcStride, dstStride);
  const uint8_t* in = src - (radius - 1) * (srcStride + 1);
  int16_t inStride = srcStride;
  for (int pass = 0; pass < radius; ++pass) {
    core::CheckCancelAndRaise::Call();
    const int margin = radius - 1 - pass;
    const bool last = margin == 0;
    uint8_t* out = last ? dst : f.scratch[pass % 2];
    const int16_t outStride = last ? dstStride : st;
    MinOrMaxPass(in, out, rows + 2 * margin, cols + 2 * margin, inStride, outStride,
                 squareFor(pass));
    in = out + outStride + 1;
    inStride = outStride;
  }
}
