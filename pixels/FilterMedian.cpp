// The median of a (2r + 1) x (2r + 1) window, from a sliding histogram.
#include <algorithm>
#include <array>

#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"

namespace {

// A 256-bin histogram with a 16-bin coarse one (value >> 4) beside it.
struct Histogram {
  std::array<uint32_t, 256> fine{};
  std::array<uint32_t, 16> coarse{};

  void Add(uint8_t v) {
    ++fine[v];
    ++coarse[v >> 4];
  }
  void Remove(uint8_t v) {
    --fine[v];
    --coarse[v >> 4];
  }
  // Adds (or removes) `count` samples down a column.
  void AddColumn(const uint8_t* p, int count, int stride) {
    for (int i = 0; i < count; ++i, p += stride) Add(*p);
  }
  void RemoveColumn(const uint8_t* p, int count, int stride) {
    for (int i = 0; i < count; ++i, p += stride) Remove(*p);
  }
  void AddRow(const uint8_t* p, int count) {
    for (int i = 0; i < count; ++i) Add(p[i]);
  }
  void RemoveRow(const uint8_t* p, int count) {
    for (int i = 0; i < count; ++i) Remove(p[i]);
  }

  // The value below which fewer than half of the n^2 samples lie: coarse
  // bins first, then the fine bins of the coarse bin that crossed.
  uint8_t Median(int64_t half) const {
    int64_t total = -half;
    int c = 0;
    while ((total += coarse[size_t(c)]) <= 0) ++c;
    total -= coarse[size_t(c)];
    int v = c * 16;
    while ((total += fine[size_t(v)]) <= 0) ++v;
    return uint8_t(v);
  }
};

}  // namespace

void MedianRadius(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const int r = std::max<int>(0, Param16(Filter().params.p1));
  const int n = 2 * r + 1;
  const int64_t half = int64_t(n) * n / 2;
  Histogram rowStart;
  for (int y = -r; y <= r; ++y) rowStart.AddRow(src + y * srcStride - r, n);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* centre = src + y * srcStride;
    if (y > 0) {
      rowStart.RemoveRow(centre - (r + 1) * srcStride - r, n);
      rowStart.AddRow(centre + r * srcStride - r, n);
    }
    Histogram window = rowStart;
    const uint8_t* top = centre - r * srcStride;
    uint8_t* out = dst + y * dstStride;
    out[0] = window.Median(half);
    for (int x = 1; x < cols; ++x) {
      window.RemoveColumn(top + x - 1 - r, n, srcStride);
      window.AddColumn(top + x + r, n, srcStride);
      out[x] = window.Median(half);
    }
    PollAfter(y, 7);
  }
}
