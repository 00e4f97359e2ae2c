// Cell means and mosaic, and the window minimum/maximum combination offered
// to plug-ins.
#include <algorithm>
#include <array>
#include <vector>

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

// The cells that [start, start + length) meets when the line is cut at every
// multiple of `size` and at the bounds lo and hi; calls visit(cell offset,
// cell length, offset, length) for each, in order: the whole cell and the
// part of it in the range, as offsets from start. A cell may reach outside
// the range (never by a whole size), never across a bound.
template <class Visit>
void ForEachCell(int32_t start, int32_t length, int32_t size, int32_t lo, int32_t hi, Visit visit) {
  const int32_t end = start + length;
  int32_t at = start;
  while (at < end) {
    int32_t first = FloorDiv(at, size) * size, last = first + size;
    if (at < lo) {
      last = std::min(last, lo);
    } else if (at < hi) {
      first = std::max(first, lo);
      last = std::min(last, hi);
    } else {
      first = std::max(first, hi);
    }
    const int32_t next = std::min(last, end);
    visit(first - start, last - first, at - start, next - at);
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
  // A cell that the band's edges cut is averaged whole from the source
  // around the band (the filter's neighbourhood is a cell on every side),
  // so that it has one value however the image is cut into bands and tiles.
  std::vector<uint8_t> whole;
  ForEachCell(f.originRow, rows, size, bounds->top, bounds->bottom,
              [&](int32_t cellRow, int32_t cellHeight, int32_t row, int32_t height) {
    // Neighbouring cells of one width go to the cell routine together: into
    // the destination when the band holds them whole, else into a scratch
    // row of cells of which the band's part is copied.
    int32_t runCell = 0, runWidth = 0, runCount = 0, runFrom = 0, runTo = 0;
    bool runWhole = false;
    auto flush = [&] {
      if (runCount == 0) return;
      const uint8_t* from = src + cellRow * srcStride + runCell;
      if (runWhole) {
        filt::CellMeans::Call(from, dst + cellRow * dstStride + runCell, srcStride, dstStride, 1,
                              int16_t(runCount), int16_t(cellHeight), int16_t(runWidth), nullptr);
        return;
      }
      const int32_t stride = runCount * runWidth;
      whole.resize(size_t(stride) * size_t(cellHeight));
      filt::CellMeans::Call(from, whole.data(), srcStride, int16_t(stride), 1, int16_t(runCount),
                            int16_t(cellHeight), int16_t(runWidth), nullptr);
      for (int32_t r = row; r < row + height; ++r)
        std::copy_n(whole.data() + (r - cellRow) * stride + (runFrom - runCell), runTo - runFrom,
                    dst + r * dstStride + runFrom);
    };
    ForEachCell(f.originColumn, cols, size, bounds->left, bounds->right,
                [&](int32_t cellColumn, int32_t cellWidth, int32_t column, int32_t width) {
                  const bool inside = cellHeight == height && cellWidth == width;
                  if (cellWidth != runWidth || inside != runWhole || runCount == 1024 ||
                      (runCount + 1) * cellWidth > 32767) {
                    flush();
                    runCell = cellColumn;
                    runWidth = cellWidth;
                    runWhole = inside;
                    runFrom = column;
                    runCount = 0;
                  }
                  ++runCount;
                  runTo = column + width;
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
