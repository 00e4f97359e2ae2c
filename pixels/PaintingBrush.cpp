// The brush tip, sub-pixel shifts, the in-place blur and sharpen of planes,
// and plane resampling of the painting suite.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/HypotTable.h"
#include "pixels/MemorySuite.h"
#include "pixels/PaintingBuffer.h"
#include "pixels/PaintingRoutines.h"

const uint16_t* BrushFalloffTable() {
  // A Gaussian of t = index / 1,024 that is pulled down to nothing over the
  // last few entries: the logarithm runs straight in t^2 between these rows.
  static const std::array<uint16_t, 1024> table = [] {
    struct Row {
      int index;
      double level;
    };
    static constexpr Row kRows[] = {{0, 65280}, {64, 63709}, {128, 59221}, {256, 44214},
                                    {384, 27166}, {512, 13737}, {640, 5717},  {768, 1958},
                                    {896, 552},   {1016, 32},   {1023, 4}};
    std::array<uint16_t, 1024> t{};
    for (size_t k = 0; k + 1 < std::size(kRows); ++k) {
      const Row& a = kRows[k];
      const Row& b = kRows[k + 1];
      const double ta = double(a.index) * a.index, tb = double(b.index) * b.index;
      for (int i = a.index; i <= b.index; ++i) {
        const double u = (double(i) * i - ta) / (tb - ta);
        const double level = std::exp(std::log(a.level) + u * (std::log(b.level) - std::log(a.level)));
        t[size_t(i)] = uint16_t(std::lround(level));
      }
    }
    return t;
  }();
  return table.data();
}

void RenderBrushTip(uint8_t* dst, int16_t rows, int16_t cols, int16_t stride, int16_t fractionV,
                    int16_t fractionH, int16_t radiusA, int16_t radiusB, int16_t cosine,
                    int16_t sine, int16_t mode, uint16_t hardness) {
  if (rows <= 0 || cols <= 0) return;
  // The radii and the hardness divide: a radius of 0 is the thinnest tip of
  // radius 1, and a hardness of 0 the hardest, a solid tip.
  const int64_t a = std::max<int16_t>(radiusA, 1), b = std::max<int16_t>(radiusB, 1);
  const uint32_t hard = std::max<uint16_t>(hardness, 1);
  const auto& ratio = HypotTable();
  const uint16_t* falloff = BrushFalloffTable();
  for (int i = 0; i < rows; ++i) {
    const int64_t w = 16 * i + 8 - 4 * fractionV;  // sixteenths of a pixel
    uint8_t* out = dst + i * stride;
    for (int j = 0; j < cols; ++j) {
      const int64_t t = 16 * j + 8 - 4 * fractionH;
      int64_t p = std::abs(t * cosine - w * sine) / a;
      int64_t q = std::abs(w * cosine + t * sine) / b;
      uint8_t value = 0;
      if (p <= 65535 && q <= 65535) {
        if (p > q) std::swap(p, q);
        if (q == 0) {
          value = 255;
        } else {
          // The elliptical distance in 2.14.
          const uint32_t d = uint32_t(ratio[size_t(p * 256 / q)]) * uint32_t(q);
          if (d <= 0x3FFFFFFF) {
            const uint32_t level = uint32_t(-(4 * (d & ~0x3FFFu))) / hard;
            if (level > 65535)
              value = 255;
            else if (mode == 0)
              value = uint8_t(uint16_t(falloff[((65536 - level) & 0xFFC0) >> 6] + NextNoiseByte()) >> 8);
            else
              value = uint8_t((255 * level - 1) >> 16);
          }
        }
      }
      out[j] = value;
    }
  }
}

namespace {

// A sub-pixel shift between each sample and the next one `step` bytes on.
void Interpolate(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t stride,
                 int16_t phase, int step) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || phase < 1 || phase > 3) return;
  for (int r = 0; r < rows; ++r) {
    RowNoise noise(cols);
    const uint8_t* s = src + r * stride;
    uint8_t* d = dst + r * stride;
    for (int x = 0; x < cols; ++x) {
      const int a = s[x], b = s[x + step], n = noise.Next();
      switch (phase) {
        case 1: d[x] = uint8_t((3 * a + b + (n & 3)) >> 2); break;
        case 2: d[x] = uint8_t((a + b + (n & 1)) >> 1); break;
        default: d[x] = uint8_t((a + 3 * b + (n & 3)) >> 2); break;
      }
    }
  }
}

// Copies the area's edge rows and columns outward where asked, then filters
// every sample of the area in place, each result one row and one column up
// and to the left of its centre: in raster order no sample is overwritten
// before every centre that reads it has been read.
template <class Kernel>
void FilterPlanesInPlace(int16_t first, int16_t count, int16_t row, int16_t col, int16_t rows,
                         int16_t cols, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right,
                         Kernel kernel) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || count <= 0) return;
  const int16_t stride = PaintBuffer().stride;
  for (int p = first; p < first + count; ++p) {
    pntg::TouchPlanes::Call(int16_t(p), 1);
    auto copyRow = [&](int from, int to, int r0, int n) {
      memo::CopyStrided::Call(PaintCell(p, from, r0), PaintCell(p, to, r0), 1, int16_t(n), stride,
                              stride, 1, 1);
    };
    auto copyColumn = [&](int from, int to, int r0, int n) {
      memo::CopyStrided::Call(PaintCell(p, r0, from), PaintCell(p, r0, to), int16_t(n), 1, stride,
                              stride, 1, 1);
    };
    // A repeated row takes the corner cells beside it too (the columns
    // repeated afterwards overwrite them where they are missing as well).
    int firstRow = row, rowCount = rows;
    if (top) {
      copyRow(firstRow, firstRow - 1, col - 1, cols + 2);
      --firstRow;
      ++rowCount;
    }
    if (bottom) {
      copyRow(firstRow + rowCount - 1, firstRow + rowCount, col - 1, cols + 2);
      ++rowCount;
    }
    if (left) copyColumn(col, col - 1, firstRow, rowCount);
    if (right) copyColumn(col + cols - 1, col + cols, firstRow, rowCount);
    for (int r = row; r < row + rows; ++r) {
      const uint8_t* n = PaintCell(p, r - 1, col);
      const uint8_t* c = PaintCell(p, r, col);
      const uint8_t* s = PaintCell(p, r + 1, col);
      uint8_t* out = PaintCell(p, r - 1, col - 1);
      for (int x = 0; x < cols; ++x) {
        const int corners = n[x - 1] + n[x + 1] + s[x - 1] + s[x + 1];
        const int edges = n[x] + s[x] + c[x - 1] + c[x + 1];
        out[x] = kernel(corners, edges, c[x]);
      }
    }
  }
}

// One axis of a plane resampling: output line i from the source lines around
// position m (in 1/64 line).
template <class Line>
void ResampleAxis(int lines, int offset, int scale, Line line) {
  const uint8_t* mul1 = PixelTables().mul1;
  for (int i = 0; i < lines; ++i) {
    const int64_t m = 16 * offset + (int64_t(4 * i - offset + 2) * 4080) / scale - 32;
    const int w = int((4 * m) & 0xFF);
    const int64_t k = m >> 6;
    line(i, [&](auto sample) -> uint8_t {
      if (m + 64 <= 0 || m >= 64 * lines) return 0;
      if (m < 0) return mul1[w * 256 + sample(0)];
      if (m > 64 * lines - 64) return mul1[(255 - w) * 256 + sample(lines - 1)];
      if (m % 64 == 0) return sample(int(k));
      return uint8_t(mul1[w * 256 + sample(int(k) + 1)] + mul1[(255 - w) * 256 + sample(int(k))]);
    });
  }
}

}  // namespace

void InterpolateColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                        int16_t stride, int16_t phase) {
  Interpolate(src, dst, rows, cols, stride, phase, 1);
}

void InterpolateRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t stride,
                     int16_t phase) {
  Interpolate(src, dst, rows, cols, stride, phase, stride);
}

void BlurPlanes(int16_t first, int16_t count, int16_t row, int16_t col, int16_t rows, int16_t cols,
                uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
  FilterPlanesInPlace(first, count, row, col, rows, cols, top, bottom, left, right,
                      [](int corners, int edges, int c) {
                        return uint8_t((corners + 2 * edges + 4 * c) >> 4);
                      });
}

void SharpenPlanes(int16_t first, int16_t count, int16_t row, int16_t col, int16_t rows,
                   int16_t cols, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
  FilterPlanesInPlace(first, count, row, col, rows, cols, top, bottom, left, right,
                      [](int corners, int edges, int c) {
                        return uint8_t(std::clamp((24 * c - corners - edges + 8) >> 4, 0, 255));
                      });
}

void ResamplePlane(int16_t sourcePlane, int16_t destinationPlane, int16_t scratchPlane,
                   int16_t offsetV, int16_t offsetH, int16_t scale) {
  const PaintScratchBuffer& buffer = PaintBuffer();
  // A scale of 0 has no positions to take.
  if (scale == 0 || buffer.rows <= 0 || buffer.columns <= 0) return;
  for (int16_t plane : {sourcePlane, destinationPlane, scratchPlane})
    pntg::TouchPlanes::Call(plane, 1);
  const int rows = buffer.rows, cols = buffer.columns;
  ResampleAxis(rows, offsetV, scale, [&](int i, auto value) {
    uint8_t* out = PaintCell(scratchPlane, i, 0);
    for (int x = 0; x < cols; ++x)
      out[x] = value([&](int r) { return *PaintCell(sourcePlane, r, x); });
  });
  ResampleAxis(cols, offsetH, scale, [&](int j, auto value) {
    for (int y = 0; y < rows; ++y) {
      const uint8_t* in = PaintCell(scratchPlane, y, 0);
      PaintCell(destinationPlane, y, 0)[j] = value([&](int c) { return in[c]; });
    }
  });
}
