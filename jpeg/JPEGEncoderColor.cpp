// Encoder side of the colour step: RGB to YCbCr (CMYK to YCCK), chrominance
// reduced 2:1 (averaged with blend), partial blocks filled at the right and
// bottom edges.
#include <algorithm>
#include <array>
#include <cstring>

#include "jpeg/JPEGColorRows.h"
#include "jpeg/JPEGColorTables.h"
#include "jpeg/JPEGEncoderState.h"

namespace {

// Position p of a partial block takes the value at kMirror[p].
constexpr int kMirror[8] = {0, 0, 1, 0, 3, 2, 1, 0};

// Luminance terms, and the chrominance terms of inks for one ink (index
// 0..255) and for a pair's sums (0..510). RGB rows go through RGBRowToYCbCr.
struct EncoderTables {
  std::array<int32_t, 256> yr, yg, yb;
  std::array<int32_t, 256> kcbC, kcbM, kcrM, kcrY;
  // Two samples add up to at most 510, hence 511 entries. The factors are about half the single
  // ones, so a sum yields the pair's average.
  std::array<int32_t, 511> kcbC2, kcbM2, kcrM2, kcrY2;
};

const EncoderTables& Tables() {
  static const EncoderTables t = [] {
    EncoderTables x{};
    for (int i = 0; i < 256; ++i) {
      x.yr[size_t(i)] = 19595 * i;
      x.yg[size_t(i)] = 38470 * i;
      x.yb[size_t(i)] = 7471 * i;
      x.kcbC[size_t(i)] = (512 + 44233 * i) / 1024;
      // 131584 is 512 for rounding plus 128 * 1024, which leaves an extra 128 after the division.
      // The factors 44233 and 86839 add up to 128 * 1024, so equal inks cancel against the 128 *
      // p[2] taken off in ConvertInputRow.
      x.kcbM[size_t(i)] = (131584 + 86839 * i) / 1024;
      x.kcrM[size_t(i)] = (131584 + 109756 * i) / 1024;
      x.kcrY[size_t(i)] = (512 + 21316 * i) / 1024;
    }
    for (int i = 0; i < 511; ++i) {
      x.kcbC2[size_t(i)] = (512 + 22117 * i) / 1024;
      x.kcbM2[size_t(i)] = (131584 + 43419 * i) / 1024;
      x.kcrM2[size_t(i)] = (131584 + 54878 * i) / 1024;
      x.kcrY2[size_t(i)] = (512 + 10658 * i) / 1024;
    }
    return x;
  }();
  return t;
}

void FillRightEdge(const EncoderComponent& c, uint8_t* row) {
  if (c.lastBlockReal == 0) return;
  uint8_t* block = row + c.lastBlockStart;
  // Positions must go upwards, since a source may itself have just been filled. With two real
  // samples a b, position 4 copies position 3, already a, and the block becomes a b b a a b b a.
  for (int p = c.lastBlockReal; p < 8; ++p) block[p] = block[kMirror[p]];
}

}  // namespace

void ConvertInputRow(JPEGEncoderState& e, const uint8_t* in) {
  const int n = e.colours;
  const int cols = e.columns;
  uint8_t* dst[4] = {};
  for (int i = 0; i < n; ++i) {
    EncoderComponent& c = e.comp[size_t(i)];
    // Rows of a group lie one after another even where c.v is below vMax. With v = 1 and vMax = 2,
    // group 3 uses rows 3 and 4, and group 4 then overwrites row 4.
    dst[i] = c.band.data() + size_t(e.lineGroup * c.v + e.rowInGroup) * c.stride;
  }
  const EncoderTables& t = Tables();
  const bool pairs = n > 1 && e.comp[1].h < e.hMax;

  if (e.transform == kTransformYCbCr) {
    RGBRowToYCbCr(in, size_t(cols), pairs, e.blend, dst[0], dst[1], dst[2]);
  } else if (e.transform == kTransformYCCK) {
    for (int x = 0; x < cols; ++x) {
      const uint8_t* p = in + size_t(x) * size_t(n);
      int32_t y = t.yr[p[0]] + t.yg[p[1]] + t.yb[p[2]];
      // 16744448 is 255 * 65536 + 32768, so this is 255 minus the rounded weighted ink: no ink
      // gives 255, full ink gives 0.
      dst[0][x] = uint8_t((16744448 - y) >> 16);
      dst[3][x] = p[3];
    }
    const int chroma = pairs ? (cols + 1) / 2 : cols;
    for (int j = 0; j < chroma; ++j) {
      int32_t cb, cr;
      if (!pairs || !e.blend) {
        const uint8_t* p = in + size_t(pairs ? 2 * j : j) * size_t(n);
        cb = t.kcbC[p[0]] + t.kcbM[p[1]] + 32767 - 128 * p[2];
        cr = 32767 - 128 * p[0] + t.kcrM[p[1]] + t.kcrY[p[2]];
      } else {
        // The last pixel of an odd row stands for its pair alone.
        const uint8_t* p = in + size_t(2 * j) * size_t(n);
        const uint8_t* q = 2 * j + 1 < cols ? p + n : p;
        size_t a = size_t(p[0] + q[0]), g = size_t(p[1] + q[1]), b = size_t(p[2] + q[2]);
        cb = t.kcbC2[a] + t.kcbM2[g] + 32767 - 64 * int32_t(b);
        cr = 32767 - 64 * int32_t(a) + t.kcrM2[g] + t.kcrY2[b];
      }
      // No clamp is needed, as the sums for single pixels run from 255 to 65535. Ink (255, 0, 0)
      // gives cb = 11015 + 128 + 32767 = 43910, stored as 171, and cr = 255, stored as 0.
      dst[1][j] = uint8_t(cb >> 8);
      dst[2][j] = uint8_t(cr >> 8);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const EncoderComponent& c = e.comp[size_t(i)];
      uint8_t* d = dst[i];
      if (c.h == e.hMax) {
        if (n == 1) {
          std::memcpy(d, in, size_t(cols));
        } else {
          for (int x = 0; x < cols; ++x) d[x] = in[size_t(x) * size_t(n) + size_t(i)];
        }
      } else {
        for (int j = 0; j < (cols + 1) / 2; ++j) {
          int a = in[size_t(2 * j) * size_t(n) + size_t(i)];
          // The last pixel of an odd row is its own partner: with 5 columns and j = 2, min(5, 4)
          // picks column 4 again.
          int b = in[size_t(std::min(2 * j + 1, cols - 1)) * size_t(n) + size_t(i)];
          d[j] = uint8_t(e.blend ? (a + b + 1) >> 1 : a);
        }
      }
    }
  }
  for (int i = 0; i < n; ++i) FillRightEdge(e.comp[size_t(i)], dst[i]);

  // Vertical reduction: the group's second row joins the first.
  if (e.rowInGroup == e.vMax - 1 && e.vMax > 1) {
    for (int i = 0; i < n; ++i) {
      EncoderComponent& c = e.comp[size_t(i)];
      // Without blend the first row of the group simply stands for both.
      if (c.v == e.vMax || !e.blend) continue;
      uint8_t* first = c.band.data() + size_t(e.lineGroup * c.v) * c.stride;
      const uint8_t* second = first + c.stride;
      AverageRowInto(first, second, c.stride);
    }
  }
}

void CompleteLastBand(JPEGEncoderState& e, const uint8_t* in) {
  // Repeats the last row until its group is full, so that the vertical averaging still runs.
  while (e.rowInGroup + 1 < e.vMax) {
    ++e.rowInGroup;
    ConvertInputRow(e, in);
  }
  for (int i = 0; i < e.colours; ++i) {
    EncoderComponent& c = e.comp[size_t(i)];
    int filled = (e.lineGroup + 1) * c.v;
    int k = filled % 8;
    uint8_t* band = c.band.data();
    // Missing rows are mirrored like the columns, again upwards. With 4 rows filled, rows 4 to 7
    // copy rows 3, 2, 1 and 0.
    if (k != 0) {
      int start = filled - k;
      for (int p = k; p < 8; ++p)
        std::memcpy(band + size_t(start + p) * c.stride, band + size_t(start + kMirror[p]) * c.stride,
                    c.stride);
    }
    int end = (filled + 7) / 8 * 8;
    // Block rows wholly below the image would otherwise keep samples of the previous band.
    for (int r = end; r < 8 * c.v; ++r) std::memset(band + size_t(r) * c.stride, 0, c.stride);
  }
  e.lineGroup = 7;
}
