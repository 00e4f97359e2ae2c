// The mask kernels of the 'sele' suite: spreading, classification, the
// anti-aliased ellipse, defringing, subtraction and minimum combinations,
// enlargement, outlines and zoomed mask bits.
#include <algorithm>
#include <cstdlib>

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/SelectionSuite.h"
#include "pixels/SelectionSuiteParts.h"

namespace {

void SpreadWithDecay(uint8_t* plane, int16_t lines, int16_t samples, int16_t lineStep, int16_t sampleStep,
                     int16_t decrement) {
  RoutineEntry();
  for (int16_t line = 0; line < lines; ++line) {
    uint8_t* p = plane + int32_t(line) * lineStep;
    int previous = samples > 0 ? p[0] : 0;
    for (int16_t j = 1; j < samples; ++j) {
      uint8_t& sample = p[int32_t(j) * sampleStep];
      const int floor = std::max(previous - decrement, 0);
      if (sample < floor) sample = uint8_t(floor);
      // Takes the sample after it was raised, which is what carries the decay on across a run of
      // low samples.
      previous = sample;
    }
  }
}

// Returns 0 for all zero, 1 for all below 128 with some nonzero, 2 for values on both sides of
// 128, 3 for all at 128 or above with some below 255, and 4 for all 255.
int16_t ClassifyMask(const uint8_t* mask, int16_t rows, int16_t columns, int16_t stride) {
  RoutineEntry();
  bool low = false, high = false, nonzero = false, below255 = false;
  for (int16_t y = 0; y < rows; ++y, mask += stride)
    for (int16_t x = 0; x < columns; ++x) {
      const uint8_t v = mask[x];
      if (v >= 128) high = true;
      else low = true;
      if (v != 0) nonzero = true;
      if (v != 255) below255 = true;
      // Nothing further on can change this answer, so the scan may stop.
      if (low && high) return 2;
    }
  // Must come before the test for 4: an empty area leaves below255 false as well and would pass as
  // full.
  if (!nonzero) return 0;  // also an empty area
  if (!below255) return 4;
  return high ? 3 : 1;
}

// Normalised squared distance from the centre, in 32.32 (1.0 = 2^32), of an
// edge at `edge` pixels from the box corner along an axis of `diameter`.
int64_t SquaredEdge(int64_t edge, int64_t diameter) {
  // Measures in diameters, so both axes of an ellipse share one scale. With diameter 10, edge 0
  // gives -10 * 65536 / 20 = -32768, whose square is 2^30. The diameter must not be 0; the caller
  // filters that out.
  const int64_t n = ((2 * edge - diameter) * 65536) / (2 * diameter);
  return n * n;
}

void RenderEllipseMask(uint8_t* destination, int16_t rows, int16_t columns, int16_t stride, int32_t height,
                       int32_t width, int32_t top, int32_t left) {
  RoutineEntry();
  // The outline lies half a diameter from the centre, and 0.5 squared is 0.25, or 2^30 in this
  // scale.
  constexpr int64_t kQuarter = int64_t(1) << 30;
  for (int16_t y = 0; y < rows; ++y, destination += stride) {
    if (y != 0 && y % 32 == 0) core::PollLongOperation::Call();
    if (height <= 0 || width <= 0) {
      // No ellipse: nothing inside it.
      std::fill(destination, destination + std::max<int16_t>(columns, 0), uint8_t(0));
      continue;
    }
    const int64_t y0 = SquaredEdge(int64_t(top) + y, height), y1 = SquaredEdge(int64_t(top) + y + 1, height);
    const int64_t yLow = std::min(y0, y1), yHigh = std::max(y0, y1);
    for (int16_t x = 0; x < columns; ++x) {
      const int64_t x0 = SquaredEdge(int64_t(left) + x, width), x1 = SquaredEdge(int64_t(left) + x + 1, width);
      // Bounds the squared distance over the pixel by its nearest and farthest corners. If the far
      // corner is inside, the pixel is full; if the near one is outside, it is empty; the rest are
      // blended.
      const int64_t lower = yLow + std::min(x0, x1), upper = yHigh + std::max(x0, x1);
      uint8_t value;
      if (upper <= kQuarter) {
        value = 255;
      } else if (lower >= kQuarter) {
        value = 0;
      } else {
        // Coverage is taken as the share of the span from lower to upper that lies inside the
        // outline. For the corner pixel of a 4 x 4 ellipse, lower is 2^29 and upper 2^31, so the
        // share is 1/3 and the value 85. The divisor cannot be 0, as lower is below and upper
        // above the quarter.
        int64_t numerator = kQuarter - lower, divisor = upper - lower;
        // Halving both keeps their ratio, less the bits shifted out, and brings the divisor down
        // to 16 bits.
        while (divisor > 0xFFFF) {
          numerator >>= 1;
          divisor >>= 1;
        }
        value = uint8_t(std::min<int64_t>((255 * numerator + divisor - 1) / divisor, 255));
      }
      destination[x] = value;
    }
  }
}

// Carries the colour of the last kept pixel along the line over pixels with a weaker mask. With
// mask 3, 0, 0, 0, 5 the first colour fills the next three pixels, and the last one, being
// stronger, keeps its own and becomes the new source. Mask and image must share the same steps.
void DefringeLines(uint8_t* mask, uint8_t* image, int16_t lines, int16_t length, int32_t lineStep,
                   int32_t sampleStep, uint8_t writeBack) {
  RoutineEntry();
  for (int16_t line = 0; line < lines; ++line) {
    if (line != 0 && line % 16 == 0) core::PollLongOperation::Call();
    uint8_t* m = mask + int64_t(line) * lineStep;
    uint8_t* p = image + int64_t(line) * lineStep;
    if (length <= 0) continue;
    int distance = m[0];
    uint8_t colour = p[0];
    for (int16_t j = 1; j < length; ++j) {
      uint8_t& maskByte = m[int64_t(j) * sampleStep];
      uint8_t& imageByte = p[int64_t(j) * sampleStep];
      // Stops at 1, not 0, so a colour once picked up still covers zero-mask pixels however far
      // the gap runs.
      if (distance > 1) --distance;
      // Distance 0 means that there is no source colour yet. A tie goes to the carried colour.
      if (distance != 0 && distance >= maskByte) {
        imageByte = colour;
        // Stores the faded distance, so a later pass, such as one in the opposite direction, sees
        // these pixels as already claimed.
        if (writeBack) maskByte = uint8_t(distance);
      } else {
        distance = maskByte;
        colour = imageByte;
      }
    }
  }
}

void SubtractMask(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns, int16_t sourceStride,
                  int16_t destinationStride, uint8_t invert) {
  RoutineEntry();
  for (int16_t y = 0; y < rows; ++y, source += sourceStride, destination += destinationStride)
    for (int16_t x = 0; x < columns; ++x) {
      // From a destination of 200, a source of 80 leaves 120, or 200 - 175 = 25 when inverted.
      // Results below 0 are held at 0.
      const int amount = invert ? 255 - source[x] : source[x];
      destination[x] = uint8_t(std::max(0, destination[x] - amount));
    }
}

void ReplicatePixels(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                     int16_t verticalPhase, int16_t horizontalPhase, int16_t sourceStride, int16_t destinationStride,
                     int16_t factor) {
  RoutineEntry();
  // A factor of 0 or less would give no copies for any source row, and the loop below would never
  // end.
  if (rows <= 0 || columns <= 0 || factor <= 0) return;
  int16_t out = 0;
  for (int32_t sourceRow = 0; out < rows; ++sourceRow) {
    // The phases say how much of the first row and column lies before the area.
    const int32_t copies = sourceRow == 0 ? factor - verticalPhase : factor;
    // A phase as large as the factor hides the first source row completely, so no output row is
    // used up.
    if (copies <= 0) continue;
    const uint8_t* s = source + sourceRow * sourceStride;
    uint8_t* first = destination + int32_t(out) * destinationStride;
    int32_t x = 0;
    for (int32_t j = 0; x < columns; ++j) {
      const int32_t times = j == 0 ? factor - horizontalPhase : factor;
      // With factor 4, phase 1 and 6 columns, the first source pixel is written three times and
      // the second three times, its fourth copy cut off by the column limit.
      for (int32_t k = 0; k < times && x < columns; ++k) first[x++] = s[j];
    }
    ++out;
    // Only the first row of a group is expanded pixel by pixel; the rest are copies, cut off at
    // the bottom of the area.
    for (int32_t k = 1; k < copies && out < rows; ++k, ++out)
      memo::CopyBytes::Call(first, destination + int32_t(out) * destinationStride, columns);
  }
}

void MaskOutline(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns, int16_t sourceStride,
                 int16_t destinationStride, uint8_t mode) {
  RoutineEntry();
  const int32_t rowBytes = (int32_t(columns) + 7) / 8;
  for (int16_t y = 0; y < rows; ++y, source += sourceStride, destination += destinationStride) {
    // Edge bits are only ever OR-ed in, so the row has to start at zero. The size is rounded up to
    // whole bytes: 10 columns clear 2.
    memo::FillBytes::Call(destination, rowBytes, 0);
    for (int16_t x = 0; x < columns; ++x) {
      const uint8_t here = source[x];
      // Reads one pixel beyond the area on all four sides, so the source needs a readable border
      // there, and its values decide whether border pixels are edges.
      const uint8_t around[4] = {source[x - 1], source[x + 1], source[x - sourceStride], source[x + sourceStride]};
      bool edge;
      if (mode == 0) {
        edge = here >= 128 && std::any_of(around, around + 4, [](uint8_t v) { return v < 128; });
      } else {
        edge = here != 0 && std::any_of(around, around + 4, [](uint8_t v) { return v == 0; });
      }
      // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1. Edges are marked on the
      // inner side, on the selected pixel and not its neighbour.
      if (edge) destination[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

inline void PutBits(uint8_t* row, int32_t first, int32_t count, bool set) {
  // Touches just the bits of the run, so neighbours sharing a byte keep their values.
  for (int32_t b = first; b < first + count; ++b) {
    const uint8_t mask = uint8_t(0x80 >> (b & 7));
    if (set) row[b >> 3] |= mask;
    else row[b >> 3] &= uint8_t(~mask);
  }
}

// Copies bit row i x zoom to the next zoom - 1 rows.
void RepeatBitRow(uint8_t* row, int32_t stride, int32_t bytes, int16_t zoom) {
  // Works in whole bytes, so bits before the offset and after the last column are also copied from
  // the first row of the group.
  for (int16_t k = 1; k < zoom; ++k) memo::CopyBytes::Call(row, row + int32_t(k) * stride, bytes);
}

void MaskToBitsZoomed(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns, int16_t offset,
                      int16_t sourceStride, int16_t destinationStride, uint8_t lowThreshold, uint8_t invert,
                      int16_t zoom) {
  RoutineEntry();
  if (zoom <= 0) return;
  const int threshold = lowThreshold ? 1 : 128;
  // The offset counts too: 5 columns at zoom 3 from bit 2 need 17 bits, hence 3 bytes.
  const int32_t bytes = (int32_t(columns) * zoom + offset + 7) / 8;
  for (int16_t y = 0; y < rows; ++y, source += sourceStride) {
    uint8_t* row = destination + int32_t(y) * zoom * destinationStride;
    for (int16_t x = 0; x < columns; ++x)
      PutBits(row, offset + int32_t(x) * zoom, zoom, (source[x] >= threshold) != (invert != 0));
    RepeatBitRow(row, destinationStride, bytes, zoom);
  }
}

void ClearBitsByThresholdZoomed(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                                int16_t offset, int16_t columnStep, int16_t rowStride, int16_t destinationStride,
                                uint8_t threshold, uint8_t invert, int16_t zoom) {
  RoutineEntry();
  if (zoom <= 0) return;
  const int32_t bytes = (int32_t(columns) * zoom + offset + 7) / 8;
  for (int16_t y = 0; y < rows; ++y) {
    const uint8_t* s = source + int32_t(y) * rowStride;
    uint8_t* row = destination + int32_t(y) * zoom * destinationStride;
    for (int16_t x = 0; x < columns; ++x) {
      const uint8_t v = s[int32_t(x) * columnStep];
      // Threshold 10 clears for values 0 to 9, or 246 to 255 when inverted; threshold 0 clears
      // nothing either way. Bits are never set here, so the destination must already hold a bitmap
      // to cut from.
      const bool clear = invert ? v > 255 - threshold : v < threshold;
      if (clear) PutBits(row, offset + int32_t(x) * zoom, zoom, false);
    }
    RepeatBitRow(row, destinationStride, bytes, zoom);
  }
}

// The three sources share one stride. Each pixel is read before its result is written, so the
// destination may be one of the sources if the strides agree.
template <class Combine>
void EachOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* destination, int16_t rows,
                 int16_t columns, int32_t sourceStride, int32_t destinationStride, Combine&& combine) {
  RoutineEntry();
  for (int16_t y = 0; y < rows; ++y) {
    const int32_t o = int32_t(y) * sourceStride;
    uint8_t* d = destination + int32_t(y) * destinationStride;
    for (int16_t x = 0; x < columns; ++x) d[x] = combine(a[o + x], b[o + x], c[o + x]);
  }
}

void ExcessOverMax(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* destination, int16_t rows,
                   int16_t columns, int16_t sourceStride, int16_t destinationStride) {
  const uint8_t* mul1 = PixelTables().mul1;
  EachOfThree(a, b, c, destination, rows, columns, sourceStride, destinationStride, [mul1](int va, int vb, int vc) {
    const int m = std::max(vb, vc);
    // Besides giving 0 for no excess, this keeps va - m positive for the table index below.
    if (va <= m) return uint8_t(0);
    // For 200 against 120 and 90 the excess is 80, and the mul1 entry at 55 * 256 + 80 is added to
    // it, with the sum held at 255.
    return uint8_t(std::min(255, (va - m) + mul1[(255 - va) * 256 + (va - m)]));
  });
}

void ShortfallUnderMin(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* destination, int16_t rows,
                       int16_t columns, int16_t sourceStride, int16_t destinationStride) {
  const uint8_t* mul1 = PixelTables().mul1;
  EachOfThree(a, b, c, destination, rows, columns, sourceStride, destinationStride, [mul1](int va, int vb, int vc) {
    // The shortfall is measured from the smaller value, but the table row comes from the larger:
    // 50 against 120 and 90 is short by 40 and looks up 135 * 256 + 40.
    const int n = std::min(vb, vc), most = std::max(vb, vc);
    if (va >= n) return uint8_t(0);
    return uint8_t(std::min(255, (n - va) + mul1[(255 - most) * 256 + (n - va)]));
  });
}

void MinOfThreeTables(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* destination,
                      const uint8_t* tableA, const uint8_t* tableB, const uint8_t* tableC, int16_t rows,
                      int16_t columns, int32_t sourceStride, int32_t destinationStride) {
  EachOfThree(a, b, c, destination, rows, columns, sourceStride, destinationStride, [&](int va, int vb, int vc) {
    // Each value goes through its own 256-entry table, and the lowest result is kept.
    return std::min({tableA[va], tableB[vb], tableC[vc]});
  });
}

}  // namespace

// Also runs the installers of the suite's histogram and region parts, so the start-up code needs
// one call for the suite.
void InstallSelectionRoutines() {
  InstallSelectionHistogramRoutines();
  InstallSelectionRegionRoutines();
  sele::SpreadWithDecay::Install(&SpreadWithDecay);
  sele::ClassifyMask::Install(&ClassifyMask);
  sele::RenderEllipseMask::Install(&RenderEllipseMask);
  sele::DefringeLines::Install(&DefringeLines);
  sele::SubtractMask::Install(&SubtractMask);
  sele::ReplicatePixels::Install(&ReplicatePixels);
  sele::MaskOutline::Install(&MaskOutline);
  sele::MaskToBitsZoomed::Install(&MaskToBitsZoomed);
  sele::ClearBitsByThresholdZoomed::Install(&ClearBitsByThresholdZoomed);
  sele::ExcessOverMax::Install(&ExcessOverMax);
  sele::ShortfallUnderMin::Install(&ShortfallUnderMin);
  sele::MinOfThreeTables::Install(&MinOfThreeTables);
}
