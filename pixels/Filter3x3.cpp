// The 3 x 3 kernels of the filter suite: blurs, sharpens, edges, contours,
// local deviation, directions, the 3 x 3 mean and median, and the
// per-sample differences that finish high pass filters.
#include <algorithm>
#include <cstdlib>

#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"
#include "pixels/HypotTable.h"
#include "pixels/MemorySuite.h"

namespace {

// The pointers stand at the centre column of three successive rows, so the index -1 must be
// readable.
int Sum4(const uint8_t* n, const uint8_t* c, const uint8_t* s) { return n[0] + s[0] + c[-1] + c[1]; }
int Corners(const uint8_t* n, const uint8_t* s) { return n[-1] + n[1] + s[-1] + s[1]; }

// The parameter carries the address of a byte table as a number. The callers index it up to 255,
// so it must have 256 entries.
const uint8_t* ParamMap(FilterParam p) { return reinterpret_cast<const uint8_t*>(p); }

}  // namespace

void Blur3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
             int16_t dstStride) {
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 63,
          [](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            // The weights add up to 8, and the 4 rounds to nearest. A centre of 100 among sides of
            // 50 gives 604 >> 3 = 75.
            return uint8_t((4 * c[0] + Sum4(n, c, s) + 4) >> 3);
          });
}

void BlurMore3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                 int16_t dstStride) {
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 63,
          [](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            // Centre and sides weigh 2 and the corners 1, 14 in all; the 7 is half of that, for
            // rounding.
            const int sum = 2 * (c[0] + Sum4(n, c, s)) + Corners(n, s) + 7;
            // 4681 / 65536 stands in for 1/14 and is slightly low, so an exact half goes down: a
            // weighted total of 7 gives 0, and 8 gives 1. The largest total, 3570, still gives
            // 255.
            return uint8_t((sum * 4681) >> 16);
          });
}

void Sharpen3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                int16_t dstStride) {
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 63,
          [](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            // The weights add up to 4, so flat areas keep their value. A centre of 100 among sides
            // of 80 gives 482 >> 2 = 120. Results run from -255 to 510, hence the clamp before
            // narrowing to a byte.
            return ClampByte((8 * c[0] - Sum4(n, c, s) + 2) >> 2);
          });
}

void SharpenMore3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                    int16_t srcStride, int16_t dstStride) {
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 63,
          [](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            // Again a net weight of 4, but with all eight neighbours subtracted, so the range
            // before clamping widens to -510 to 765.
            return ClampByte((12 * c[0] - Sum4(n, c, s) - Corners(n, s) + 2) >> 2);
          });
}

void SobelMagnitudeMapped(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                          int16_t srcStride, int16_t dstStride) {
  // The table is fetched once, before the pass, and each pixel's capped gradient length is looked
  // up in it.
  const uint8_t* map = ParamMap(Filter().params.p1);
  const auto& hypot = HypotTable();
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 31,
          [map, &hypot](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            // Right column minus left, and below it top row minus bottom, with the middle sample
            // counted twice. Only the sizes are used, so the signs do not matter.
            const int gx = 2 * (c[1] - c[-1]) + (n[1] + s[1]) - (n[-1] + s[-1]);
            const int gy = 2 * (n[0] - s[0]) + (n[-1] + n[1]) - (s[-1] + s[1]);
            const uint32_t a = uint32_t(std::max(std::abs(gx), std::abs(gy)));
            const uint32_t b = uint32_t(std::min(std::abs(gx), std::abs(gy)));
            uint32_t m = 0;
            // The length is the larger part times a factor that depends on the ratio of the two.
            // Parts 120 and 90 use index 23040 / 120 = 192, three quarters of 256. Equal parts
            // reach index 256, so the table needs 257 entries. The zero test prevents a division
            // by zero in flat areas.
            if (a != 0) m = ((hypot[(b << 8) / a] * a) & 0x3FFFFFFF) >> 14;
            return map[std::min<uint32_t>(m, 255)];
          });
}

// Marks the pixels just inside a region bounded by a level, over a background of map[0]. The
// source must be readable one pixel beyond the area on all four sides.
void TraceContour(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  const uint8_t* map = ParamMap(f.params.p3);
  // The background is laid before any source pixel is read, so the source and destination must not
  // overlap.
  memo::FillArea::Call(dst, rows, cols, dstStride, map[0]);
  // A negative level switches its contour off.
  const int32_t upper = int32_t(f.params.p1), lower = int32_t(f.params.p2);
  const uint8_t edge = map[255];
  for (int r = 0; r < rows; ++r) {
    const uint8_t* c = src + r * srcStride;
    const uint8_t* n = c - srcStride;
    const uint8_t* s = c + srcStride;
    uint8_t* d = dst + r * dstStride;
    // A pixel at or above the level is marked when one of its four side neighbours is below it.
    // With level 128, the 130 in a row of 100, 130, 140 is marked by the 100 on its left.
    if (upper >= 0)
      for (int x = 0; x < cols; ++x)
        if (c[x] >= upper && (n[x] < upper || s[x] < upper || c[x - 1] < upper || c[x + 1] < upper))
          d[x] = edge;
    // The mirror case: pixels at or below the lower level with a side neighbour above it. Both
    // tests write the same value, so a pixel that meets both needs no ordering.
    if (lower >= 0)
      for (int x = 0; x < cols; ++x)
        if (c[x] <= lower && (n[x] > lower || s[x] > lower || c[x - 1] > lower || c[x + 1] > lower))
          d[x] = edge;
    PollAfter(r, 63);
  }
}

// Gives nearly twice the standard deviation of the nine samples. 9q - s^2 is 81 times the
// variance, and 3120 / 65536 is about 1/21, so the root taken below is about 1.96 deviations.
// Eight samples of 100 and one of 190 deviate by 28.3 and give 55.
void LocalDeviation3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                       int16_t srcStride, int16_t dstStride) {
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 15,
          [](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            uint32_t sum = 0, squares = 0;
            for (const uint8_t* row : {n, c, s})
              for (int i = -1; i <= 1; ++i) {
                sum += row[i];
                squares += uint32_t(row[i]) * row[i];
              }
            // 9q - s^2 is never negative and at most 1,300,500, so the
            // product stays within 32 unsigned bits.
            const uint32_t v = ((9 * squares - sum * sum) * 3120u) >> 16;
            uint32_t d = 0;
            // An integer square root built from the top bit down: a bit stays if the square still
            // fits in v. For v = 3084 the bits 32, 16, 4, 2 and 1 stay, making 55. Eight bits are
            // enough, as v is at most 61913.
            for (uint32_t bit = 128; bit != 0; bit >>= 1)
              if ((d + bit) * (d + bit) <= v) d += bit;
            return uint8_t(d);
          });
}

// Writes direction codes 0 to 8 rather than samples, in the numbering of InDirection, which the
// three kernels taking a direction from the destination also use. Among equal neighbours the
// earliest in the order wins.
void MinimumDirection3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                         int16_t srcStride, int16_t dstStride) {
  // The candidates in the order they are tried; only a strictly smaller
  // sample replaces the one found so far, so the centre wins ties.
  static constexpr int kOrder[9] = {4, 5, 3, 1, 7, 6, 2, 8, 0};
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 31,
          [](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            int best = 4;
            uint8_t smallest = c[0];
            for (int direction : kOrder) {
              const uint8_t v = InDirection(n, c, s, direction);
              if (v < smallest) {
                smallest = v;
                best = direction;
              }
            }
            return uint8_t(best);
          });
}

void BoxMean3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                int16_t dstStride) {
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 31,
          [](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            const int sum = c[0] + Sum4(n, c, s) + Corners(n, s);
            // 7281 / 65536 is just under 1/9 and the 4 is for rounding. A flat area keeps its
            // value, up to 255, where 2299 x 7281 >> 16 is still 255.
            return uint8_t(((sum + 4) * 7281) >> 16);
          });
}

// The destination is input as well: it must hold direction codes on entry, and each is replaced by
// the sample found there. The codes are used up by the call, so another pass needs them written
// again.
void FetchByDirection(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                      int16_t srcStride, int16_t dstStride) {
  Each3x3WithDestination(src, dst, rows, cols, srcStride, dstStride, 63,
                         [](const uint8_t* n, const uint8_t* c, const uint8_t* s, uint8_t d) {
                           // Bytes above 8 are no direction and pass through unchanged.
                           return d <= 8 ? InDirection(n, c, s, d) : d;
                         });
}

void MinWithDirection(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                      int16_t srcStride, int16_t dstStride) {
  Each3x3WithDestination(src, dst, rows, cols, srcStride, dstStride, 63,
                         [](const uint8_t* n, const uint8_t* c, const uint8_t* s, uint8_t d) {
                           // Takes the sample in the coded direction only if it is darker than the
                           // centre, so the result never exceeds the centre where a code was
                           // present.
                           return d <= 8 ? std::min(c[0], InDirection(n, c, s, d)) : d;
                         });
}

void MaxWithDirection(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                      int16_t srcStride, int16_t dstStride) {
  Each3x3WithDestination(src, dst, rows, cols, srcStride, dstStride, 63,
                         [](const uint8_t* n, const uint8_t* c, const uint8_t* s, uint8_t d) {
                           return d <= 8 ? std::max(c[0], InDirection(n, c, s, d)) : d;
                         });
}

void Median3x3(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
               int16_t dstStride) {
  // Sorts in place through references. The third comparison is needed because the second may bring
  // the smallest value to the middle: 3, 2, 1 passes through 2, 1, 3.
  auto sort3 = [](uint8_t& a, uint8_t& b, uint8_t& c) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
  };
  Each3x3(src, dst, rows, cols, srcStride, dstStride, 31,
          [&sort3](const uint8_t* n, const uint8_t* c, const uint8_t* s) {
            // Each column sorted; the median of nine is the median of the
            // largest minimum, the middle median and the smallest maximum.
            uint8_t col[3][3];
            for (int i = 0; i < 3; ++i) {
              col[i][0] = n[i - 1];
              col[i][1] = c[i - 1];
              col[i][2] = s[i - 1];
              sort3(col[i][0], col[i][1], col[i][2]);
            }
            // With sorted columns 1 2 9, 4 5 6 and 3 7 8, the largest minimum is 4, the middle
            // median 5 and the smallest maximum 6; the median of these, 5, is that of all nine.
            uint8_t lo = std::max({col[0][0], col[1][0], col[2][0]});
            uint8_t mid0 = col[0][1], mid1 = col[1][1], mid2 = col[2][1];
            sort3(mid0, mid1, mid2);
            uint8_t hi = std::min({col[0][2], col[1][2], col[2][2]});
            uint8_t mid = mid1;
            sort3(lo, mid, hi);
            return mid;
          });
}

// The destination holds the smoothed image on entry and is replaced by the difference.
void HighPassDifference(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                        int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride) {
    // Equal samples give the mid value 128; source 140 over smoothed 120 gives 148. The sum is
    // formed as an int, since it can run from -127 to 383.
    for (int x = 0; x < cols; ++x) dst[x] = ClampByte(src[x] - dst[x] + 128);
    PollAfter(r, 127);
  }
}

// The same difference with the caller's choice of mid value; an offset of 128 matches
// HighPassDifference. With offset 0, source 90 less 120 is -30, which the clamp has to catch.
void DifferenceWithOffset(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                          int16_t srcStride, int16_t dstStride, int16_t offset) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride)
    for (int x = 0; x < cols; ++x) dst[x] = ClampByte(src[x] - dst[x] + offset);
}
