// The box mean kernel. The SIMD row loops below are compiled once per
// instruction set and chosen at run time.
#undef HWY_TARGET_INCLUDE
// The row loops are compiled again on each pass over this file, while everything under HWY_ONCE,
// including the public functions, is compiled a single time.
#define HWY_TARGET_INCLUDE "pixels/BoxMean.cpp"
#include "hwy/foreach_target.h"  // must come before highway.h

#include "hwy/highway.h"

// Must be closed by HWY_AFTER_NAMESPACE before the HWY_ONCE part, which is compiled without the
// target's instructions.
HWY_BEFORE_NAMESPACE();
namespace box_mean {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// to[i] = from[i] + entering[i] - leaving[i] (from and to may be the same);
// the sums are exact in 16 bits for boxes up to 257 rows high.
void UpdateColumnSums(const uint16_t* from, uint16_t* to, const uint8_t* entering,
                      const uint8_t* leaving, size_t count) {
  const hn::ScalableTag<uint16_t> d16;
  // Has as many lanes as d16, so one byte load fills exactly one vector of sums.
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const size_t lanes = hn::Lanes(d16);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    // The addition may pass 65535 for a moment, but it wraps modulo 65536 and the subtraction
    // brings it back. Only the final sum has to fit, and 257 x 255 = 65535 just does.
    auto s = hn::Add(hn::LoadU(d16, from + i), hn::PromoteTo(d16, hn::LoadU(d8, entering + i)));
    hn::StoreU(hn::Sub(s, hn::PromoteTo(d16, hn::LoadU(d8, leaving + i))), d16, to + i);
  }
  for (; i < count; ++i) to[i] = uint16_t(from[i] + entering[i] - leaving[i]);
}

// out[i] = ((prefix[i + n] - prefix[i] + half) x reciprocal) >> 23.
void WindowMeans(const uint32_t* prefix, uint8_t* out, size_t count, size_t n, uint32_t half,
                 uint32_t reciprocal) {
  // Reads prefix[0] to prefix[count + n - 1], so the caller must supply count + n entries. For a 3
  // x 3 box, half is 4 and the reciprocal 932067, so a window sum of 900 gives 904 x 932067 >> 23
  // = 100.
  const hn::ScalableTag<uint32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const size_t lanes = hn::Lanes(d32);
  const auto vHalf = hn::Set(d32, half);
  const auto vReciprocal = hn::Set(d32, reciprocal);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto window = hn::Sub(hn::LoadU(d32, prefix + i + n), hn::LoadU(d32, prefix + i));
    // The product stays below 2^32: the window plus half is at most 255.5 areas, and the
    // reciprocal is at most 2^23 / area. For the same reason the mean is at most 255, as the
    // narrowing to bytes requires.
    const auto mean = hn::ShiftRight<23>(hn::Mul(hn::Add(window, vHalf), vReciprocal));
    hn::StoreU(hn::U8FromU32(mean), d8, out + i);
  }
  // The remaining pixels use the same 32-bit arithmetic, so a pixel's value does not depend on
  // where the vectors end.
  for (; i < count; ++i)
    out[i] = uint8_t(((prefix[i + n] - prefix[i] + half) * reciprocal) >> 23);
}

}  // namespace HWY_NAMESPACE
}  // namespace box_mean
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <algorithm>
#include <array>
#include <cstring>

#include "pixels/BoxMean.h"

namespace box_mean {
HWY_EXPORT(UpdateColumnSums);
HWY_EXPORT(WindowMeans);

// Gives the dispatched loop an ordinary function name for the code outside this namespace.
void UpdateSums(const uint16_t* from, uint16_t* to, const uint8_t* entering,
                const uint8_t* leaving, size_t count) {
  HWY_DYNAMIC_DISPATCH(UpdateColumnSums)(from, to, entering, leaving, count);
}
void Means(const uint32_t* prefix, uint8_t* out, size_t count, size_t n, uint32_t half,
           uint32_t reciprocal) {
  HWY_DYNAMIC_DISPATCH(WindowMeans)(prefix, out, count, n, half, reciprocal);
}
}  // namespace box_mean

namespace {

// Bounds the column buffers on the stack. It counts the margins on both sides of the box as well
// as the output columns.
constexpr int kMaxColumns = 2048;

void CopyRows(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcStride, int dstStride) {
  // memmove allows a row to be copied onto itself or onto bytes that overlap it.
  for (int y = 0; y < rows; ++y) std::memmove(dst + y * dstStride, src + y * srcStride, size_t(cols));
}

struct BoxShape {
  // Members are initialised in the order of their declaration, so n must stay ahead of area, and
  // area ahead of the two values derived from it. Radius 1 gives n = 3, area = 9, half = 4 and
  // reciprocal = 932067, which is 2^23 / 9 rounded down.
  explicit BoxShape(int radius)
      : n(2 * radius + 1),
        area(uint64_t(n) * uint64_t(n)),
        half(area / 2),
        reciprocal(8388608 / area) {}
  int n;
  uint64_t area, half, reciprocal;
};

// Boxes too wide for the column sums: each column's sum is formed where it
// is needed. Slow, but exact and safe for any radius.
void BoxMeanWide(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcStride,
                 int dstStride, int radius) {
  const BoxShape box(radius);
  // The column is relative to the first output column and is negative in the left margin. Source
  // pixels must therefore be readable for radius rows and columns beyond the area on all sides.
  auto columnSum = [&](const uint8_t* top, int column) {
    uint64_t sum = 0;
    for (int i = 0; i < box.n; ++i) sum += top[i * srcStride + column];
    return sum;
  };
  for (int y = 0; y < rows; ++y) {
    const uint8_t* top = src + (y - radius) * srcStride;
    uint64_t sum = 0;
    for (int j = -radius; j <= radius; ++j) sum += columnSum(top, j);
    for (int x = 0;; ++x) {
      dst[y * dstStride + x] = uint8_t(((sum + box.half) * box.reciprocal) >> 23);
      // Leaving before the slide avoids reading a column beyond the right margin.
      if (x + 1 == cols) break;
      // The difference may wrap when the leaving column is larger, but unsigned arithmetic makes
      // the new sum come out right.
      sum += columnSum(top, x + radius + 1) - columnSum(top, x - radius);
    }
  }
}

}  // namespace

void BoxMeanAreaReference(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcStride,
                          int dstStride, int radius) {
  if (rows <= 0 || cols <= 0) return;
  if (radius <= 0) return CopyRows(src, dst, rows, cols, srcStride, dstStride);
  // From this width on, a chunk would have no room for output columns. At radius 1023, n is 2047
  // and a chunk still holds 2.
  if (2 * radius + 1 >= kMaxColumns) return BoxMeanWide(src, dst, rows, cols, srcStride, dstStride, radius);
  const BoxShape box(radius);
  const uint32_t half = uint32_t(box.half), reciprocal = uint32_t(box.reciprocal);
  // Neighbouring chunks share 2 x radius source columns. With radius 10 each yields up to 2028
  // output columns.
  const int chunk = kMaxColumns - 2 * radius;
  std::array<uint32_t, kMaxColumns> sums;
  for (int first = 0; first < cols; first += chunk) {
    const int width = std::min(chunk, cols - first), span = width + 2 * radius;
    // Points at the top left corner of the first box, radius rows up and radius columns left. With
    // radius 2 and a stride of 100 that is 202 bytes before the chunk's first pixel.
    const uint8_t* top = src + first - radius * (srcStride + 1);
    std::fill_n(sums.begin(), span, 0u);
    for (int i = 0; i < box.n; ++i)
      for (int j = 0; j < span; ++j) sums[size_t(j)] += top[i * srcStride + j];
    for (int y = 0; y < rows; ++y) {
      // Sliding at the start of a row rather than at its end means that no row below the bottom
      // margin is read.
      if (y > 0) {
        const uint8_t* leaving = top + (y - 1) * srcStride;
        const uint8_t* entering = top + (y - 1 + box.n) * srcStride;
        for (int j = 0; j < span; ++j) sums[size_t(j)] += entering[j] - leaving[j];
      }
      uint32_t sum = 0;
      for (int j = 0; j < box.n; ++j) sum += sums[size_t(j)];
      uint8_t* out = dst + y * dstStride + first;
      for (int x = 0;; ++x) {
        out[x] = uint8_t(((sum + half) * reciprocal) >> 23);
        // After the last pixel, sums[x + n] would lie past the span filled for this chunk.
        if (x + 1 == width) break;
        sum += sums[size_t(x + box.n)] - sums[size_t(x)];
      }
    }
  }
}

// Gets each mean from column sums kept in 16 bits and updated from row to row. Source rows are
// read again when they leave the box, so for a positive radius dst must not overwrite src.
void BoxMeanArea(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcStride,
                 int dstStride, int radius) {
  // Column sums of boxes up to 255 rows high fit 16 bits.
  if (radius > 127 || radius <= 0)
    return BoxMeanAreaReference(src, dst, rows, cols, srcStride, dstStride, radius);
  if (rows <= 0 || cols <= 0) return;
  const BoxShape box(radius);
  const uint32_t half = uint32_t(box.half), reciprocal = uint32_t(box.reciprocal);
  const int chunk = kMaxColumns - 2 * radius;
  // Two rows at a time: their prefix sums are two independent chains.
  std::array<uint16_t, kMaxColumns> sums, next;
  // One entry more than the columns, because prefix[0] = 0 stands before the first one.
  std::array<uint32_t, kMaxColumns + 1> prefix, nextPrefix;
  for (int first = 0; first < cols; first += chunk) {
    const int width = std::min(chunk, cols - first), span = width + 2 * radius;
    const uint8_t* top = src + first - radius * (srcStride + 1);
    auto row = [&](int i) { return top + i * srcStride; };
    std::fill_n(sums.begin(), span, uint16_t(0));
    for (int i = 0; i < box.n; ++i)
      for (int j = 0; j < span; ++j) sums[size_t(j)] = uint16_t(sums[size_t(j)] + row(i)[j]);
    // On entry to each pass, sums holds the column sums of the box around row y.
    for (int y = 0; y < rows; y += 2) {
      // The sum of any n column sums is a difference of two prefix sums.
      uint8_t* out = dst + y * dstStride + first;
      prefix[0] = 0;
      // With an odd number of rows the last one has no partner, as y = 4 of 5 rows, and forming
      // the next sums would read below the bottom margin.
      if (y + 1 == rows) {
        for (int j = 0; j < span; ++j) prefix[size_t(j) + 1] = prefix[size_t(j)] + sums[size_t(j)];
        box_mean::Means(prefix.data(), out, size_t(width), size_t(box.n), half, reciprocal);
        break;
      }
      // Drops the top row of the box and adds the one below it, which gives the sums for y + 1.
      // They go to next because sums is still needed for row y.
      box_mean::UpdateSums(sums.data(), next.data(), row(y + box.n), row(y), size_t(span));
      nextPrefix[0] = 0;
      for (int j = 0; j < span; ++j) {
        prefix[size_t(j) + 1] = prefix[size_t(j)] + sums[size_t(j)];
        nextPrefix[size_t(j) + 1] = nextPrefix[size_t(j)] + next[size_t(j)];
      }
      box_mean::Means(prefix.data(), out, size_t(width), size_t(box.n), half, reciprocal);
      box_mean::Means(nextPrefix.data(), out + dstStride, size_t(width), size_t(box.n), half,
                      reciprocal);
      // Carries the sums on to row y + 2. After the last pair this is skipped, as the entering row
      // would lie below the bottom margin.
      if (y + 2 < rows)
        box_mean::UpdateSums(next.data(), sums.data(), row(y + 1 + box.n), row(y + 1), size_t(span));
    }
  }
}

#endif  // HWY_ONCE
