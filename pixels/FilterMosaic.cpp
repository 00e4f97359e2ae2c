// Cell means and mosaic, and the window minimum/maximum combination offered
// to plug-ins.
#include <algorithm>
#include <array>

#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"

void CellMeans(const uint8_t* src, uint8_t* dst, int16_t srcStride, int16_t dstStride,
               int16_t cellRows, int16_t cellCols, int16_t height, int16_t width, uint8_t*) {
  RoutineEntry();
  if (cellRows <= 0 || cellCols <= 0 || height <= 0 || width <= 0) return;
  const int64_t area = int64_t(width) * height;
  const double reciprocal = 1.0 / double(area);
  // The sums of one row of cells, 1,024 cells at a time.
  constexpr int kCells = 1024;
  std::array<uint64_t, kCells> sums;
  for (int cr = 0; cr < cellRows; ++cr) {
    const uint8_t* rowSrc = src + cr * height * srcStride;
    uint8_t* rowDst = dst + cr * height * dstStride;
    for (int first = 0; first < cellCols; first += kCells) {
      const int cells = std::min(kCells, cellCols - first);
      std::fill_n(sums.begin(), cells, uint64_t(area >> 1));
      for (int i = 0; i < height; ++i) {
        const uint8_t* p = rowSrc + i * srcStride + first * width;
        for (int k = 0; k < cells; ++k)
          for (int j = 0; j < width; ++j) sums[size_t(k)] += *p++;
      }
      for (int k = 0; k < cells; ++k) {
        const uint8_t mean = uint8_t(double(sums[size_t(k)]) * reciprocal);
        for (int i = 0; i < height; ++i)
          std::fill_n(rowDst + i * dstStride + (first + k) * width, width, mean);
      }
    }
    PollAfter(cr, 15);
  }
}

void MosaicUnaligned(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                     int16_t srcStride, int16_t dstStride, int16_t size) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || size <= 0) return;
  const int16_t fullRows = int16_t(rows / size), restRows = int16_t(rows % size);
  const int16_t fullCols = int16_t(cols / size), restCols = int16_t(cols % size);
  const int right = fullCols * size, bottom = fullRows * size;
  auto cells = [&](int row, int col, int16_t cellRows, int16_t cellCols, int16_t h, int16_t w) {
    filt::CellMeans::Call(src + row * srcStride + col, dst + row * dstStride + col, srcStride,
                          dstStride, cellRows, cellCols, h, w, nullptr);
  };
  cells(0, 0, fullRows, fullCols, size, size);
  cells(0, right, fullRows, 1, size, restCols);
  cells(bottom, 0, 1, fullCols, restRows, size);
  cells(bottom, right, 1, 1, restRows, restCols);
}

namespace {

int32_t FloorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The pieces that [start, start + length) falls into when it is cut at every
// multiple of `size` and at the bounds lo and hi; calls visit(offset, length)
// for each, in order.
template <class Visit>
void ForEachPiece(int32_t start, int32_t length, int32_t size, int32_t lo, int32_t hi,
                  Visit visit) {
  const int32_t end = start + length;
  int32_t at = start;
  while (at < end) {
    int32_t next = (FloorDiv(at, size) + 1) * size;
    if (at < lo) next = std::min(next, lo);
    if (at < hi) next = std::min(next, hi);
    next = std::min(next, end);
    visit(at - start, next - at);
    at = next;
  }
}

}  // namespace

void MosaicAligned(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                   int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  const FilterSuiteState& f = Filter();
  const int32_t size = Param16(f.params.p1);
  if (rows <= 0 || cols <= 0 || size <= 0) return;
  const auto* bounds = reinterpret_cast<const FilterBounds*>(f.params.p3);
  ForEachPiece(f.originRow, rows, size, bounds->top, bounds->bottom, [&](int32_t row, int32_t h) {
    // Neighbouring pieces of one width go to the cell routine together.
    int32_t runStart = 0, runWidth = 0, runCount = 0;
    auto flush = [&] {
      if (runCount > 0)
        filt::CellMeans::Call(src + row * srcStride + runStart, dst + row * dstStride + runStart,
                              srcStride, dstStride, 1, int16_t(runCount), int16_t(h),
                              int16_t(runWidth), nullptr);
    };
    ForEachPiece(f.originColumn, cols, size, bounds->left, bounds->right,
                 [&](int32_t col, int32_t w) {
                   if (w != runWidth || runCount == 1024) {
                     flush();
                     runStart = col;
                     runWidth = w;
                     runCount = 0;
                   }
                   ++runCount;
                 });
    flush();
  });
}

void WindowMinMaxCombine(const uint8_t* a, const uint8_t* b, uint8_t* dst, int16_t rows,
                         int16_t cols, int16_t srcStride, int16_t dstStride, int16_t window,
                         uint8_t* maxima, uint8_t* minima) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || window < 0) return;
  const int w = window;
  // Windows of w + 1 samples that lie inside the row (one window of the
  // whole row when it is shorter), stored w positions in, the ends repeated.
  const int windows = std::max(1, cols - w), span = std::min(w + 1, int(cols));
  for (int r = 0; r < rows; ++r, a += srcStride, b += srcStride, dst += dstStride) {
    for (int x = 0; x < windows; ++x) {
      maxima[w + x] = *std::max_element(a + x, a + x + span);
      minima[w + x] = *std::min_element(b + x, b + x + span);
    }
    std::fill_n(maxima, w, maxima[w]);
    std::fill_n(minima, w, minima[w]);
    std::fill(maxima + w + windows, maxima + cols + w, maxima[w + windows - 1]);
    std::fill(minima + w + windows, minima + cols + w, minima[w + windows - 1]);
    // The window that ends at each sample, then the one that starts there.
    for (int shift : {0, w})
      for (int x = 0; x < cols; ++x) {
        const int rise = b[x] - minima[x + shift], fall = maxima[x + shift] - a[x];
        dst[x] = uint8_t(std::max<int>(dst[x], std::clamp(std::min(rise, fall), 0, 255)));
      }
  }
}
