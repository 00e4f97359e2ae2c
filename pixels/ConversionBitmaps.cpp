// The conversion suite's routines toward bitmaps and the colour cube:
// ordered dither of RGB planes into the cube, bitmap to grey, and grey to
// bitmap by error diffusion, the ordered matrix or a threshold tile.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pixels/ConversionSuite.h"
#include "pixels/ConversionTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"
#include "pixels/NoiseBuffer.h"

namespace {

// The scratch buffer carries the whole area from the first step to the second, so it must hold
// rows x cols packed pixels. The destination stride is passed on as 16 bits and must fit them.
void DitherRGBToCubeIndex(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out,
                          uint8_t* scratch, int16_t rows, int16_t cols, int16_t ditherRow, int16_t ditherColumn,
                          int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  disp::PlanesToPixels::Call(red, green, blue, scratch, rows, cols, sourceStride, 1);
  disp::PixelsToCubeDither::Call(scratch, out, rows, cols, ditherRow, ditherColumn, int16_t(destinationStride), 1);
}

// The high bit comes first: bit 10 is mask 0x20 of byte 1.
bool BitAt(const uint8_t* row, int32_t bit) { return (row[bit >> 3] & (0x80 >> (bit & 7))) != 0; }

// Each output sample is the share of clear bits in a factor x factor block, so set bits count as
// black. One clear bit in a 2 x 2 block gives (2 + 255) / 4 = 64.
void BitmapToGrayReduce(const uint8_t* bits, uint8_t* out, int16_t rows, int16_t cols, int16_t firstBit,
                        int32_t sourceRowBytes, int32_t destinationStride, int16_t factor) {
  RoutineEntry();
  if (factor <= 0) return;
  const int32_t area = int32_t(factor) * factor;
  for (int r = 0; r < rows; ++r, out += destinationStride) {
    const uint8_t* blockTop = bits + size_t(r) * size_t(factor) * size_t(sourceRowBytes);
    for (int c = 0; c < cols; ++c) {
      int32_t clear = 0;
      const int32_t first = firstBit + c * factor;
      const uint8_t* row = blockTop;
      for (int y = 0; y < factor; ++y, row += sourceRowBytes)
        for (int x = 0; x < factor; ++x) clear += !BitAt(row, first + x);
      out[c] = uint8_t((area / 2 + 255 * clear) / area);
    }
  }
}

// The errors buffer holds two rows of cols + 2 entries, and the parity of firstRow + r tells which
// is current. An area done in strips must keep the same buffer and continue firstRow. Only the
// next row is cleared here, so the current row of the very first call must arrive filled in.
void DiffuseGrayToBilevel(const uint8_t* source, uint8_t* out, int16_t rows, int16_t cols, int16_t firstRow,
                          int32_t sourceStride, int32_t destinationStride, int16_t* errors) {
  RoutineEntry();
  if (cols <= 0) return;
  const int rowEntries = cols + 2;
  for (int r = 0; r < rows; ++r, source += sourceStride, out += destinationStride) {
    const int n = firstRow + r;
    int16_t* current = errors + ((n & 1) ? rowEntries : 0);
    int16_t* next = errors + ((n & 1) ? 0 : rowEntries);
    std::memset(next, 0, size_t(rowEntries) * sizeof(int16_t));
    // The direction flips every two rows: rows 0 and 1 run left to right, rows 2 and 3 right to
    // left.
    const int step = (n & 2) ? -1 : 1;
    for (int k = 0, x = step > 0 ? 0 : cols - 1; k < cols; ++k, x += step) {
      // Noise is requested before the test for pure black and white, so the requests do not depend
      // on the picture. Without noise the jitter is 0.
      const NoiseRun noise = TakeNoise(1);
      const int8_t jitter = noise.count > 0 ? int8_t(noise.bytes[0]) : int8_t(0);
      EndNoiseRow();
      const uint8_t b = source[x];
      // Pure black and white are copied, and error that reached them is dropped, which keeps solid
      // areas free of specks.
      if (b == 0 || b == 255) {
        out[x] = b;
        continue;
      }
      const int c = std::clamp(b + current[x + 1], 0, 255);
      // The jitter moves the threshold within 96..159.
      const int value = c >= 128 + (jitter >> 2) ? 255 : 0;
      out[x] = uint8_t(value);
      const int err = c - value;
      // Three neighbours each get about three eighths of the error: 100 gives (100 - 25) >> 1 =
      // 37. The spare entry at each end of a row catches shares that fall outside, so the edges
      // need no test.
      const int share = (err - (err >> 2)) >> 1;
      next[x + 1 - step] = int16_t(next[x + 1 - step] + share);
      next[x + 1] = int16_t(next[x + 1] + share);
      current[x + 1 + step] = int16_t(current[x + 1 + step] + share);
    }
  }
}

void OrderedGrayToBitmap(const uint8_t* source, uint8_t* bits, int16_t rows, int16_t cols, int16_t ditherRow,
                         int16_t ditherColumn, int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r, source += sourceStride, bits += destinationStride) {
    for (int c = 0; c < cols; ++c) {
      const uint8_t mask = uint8_t(0x80 >> (c & 7));
      // The first bit of each byte clears it, so old contents vanish and unused bits at the end of
      // a row are 0.
      if (mask == 0x80) bits[c >> 3] = 0;
      if (Bayer8(ditherRow + r, ditherColumn + c) + source[c] <= 255) bits[c >> 3] |= mask;
    }
  }
}

// The tile repeats from (tileRow, tileColumn), which must lie inside it, as the positions wrap
// only after a step.
void PatternGrayToBitmap(const uint8_t* source, const uint8_t* tile, uint8_t* bits, int16_t rows, int16_t cols,
                         int16_t tileRow, int16_t tileColumn, int16_t tileHeight, int16_t tileWidth, int16_t firstBit,
                         int32_t sourceStride, int32_t tileStride, int32_t destinationStride) {
  RoutineEntry();
  if (tileHeight <= 0 || tileWidth <= 0) return;
  int ty = tileRow;
  for (int r = 0; r < rows; ++r, source += sourceStride, bits += destinationStride) {
    const uint8_t* thresholds = tile + size_t(ty) * size_t(tileStride);
    int tx = tileColumn;
    for (int c = 0; c < cols; ++c) {
      const int32_t bit = firstBit + c;
      const uint8_t mask = uint8_t(0x80 >> (bit & 7));
      // Dark samples set the bit: threshold 100 sets it up to 155. Single bits are changed, so
      // those before firstBit and after the row survive.
      if (source[c] + thresholds[tx] <= 255) bits[bit >> 3] |= mask;
      else bits[bit >> 3] &= uint8_t(~mask);
      if (++tx >= tileWidth) tx = 0;
    }
    if (++ty >= tileHeight) ty = 0;
  }
}

}  // namespace

void InstallConversionBitmapRoutines() {
  conv::DitherRGBToCubeIndex::Install(&DitherRGBToCubeIndex);
  conv::BitmapToGrayReduce::Install(&BitmapToGrayReduce);
  conv::DiffuseGrayToBilevel::Install(&DiffuseGrayToBilevel);
  conv::OrderedGrayToBitmap::Install(&OrderedGrayToBitmap);
  conv::PatternGrayToBitmap::Install(&PatternGrayToBitmap);
}
