// The painting suite's buffer, the kernels that move planes in and out of it
// and apply a plane as a mask to image channels, and the installation of its
// defaults. The brush tip, the plane filters and resampling are in
// PaintingBrush.cpp.
#include "pixels/PaintingSuite.h"

#include <algorithm>
#include <array>

#include "pixels/ArithmeticTables.h"
#include "pixels/BlendSuite.h"
#include "pixels/ConversionSuite.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/PaintingBuffer.h"
#include "pixels/PaintingRoutines.h"

namespace {

// Counts arrive as signed 16-bit values, so a negative count is treated like zero rather than
// reaching a loop or a plane address.
bool Empty(int rows, int cols) { return rows <= 0 || cols <= 0; }

// Goes through the suite slot and not straight to the function below, so whatever is installed in
// TouchPlanes hears of the planes before a kernel reads or writes them.
void Touch(int plane, int count = 1) { pntg::TouchPlanes::Call(int16_t(plane), int16_t(count)); }

// Read from the shared buffer on each use, so it follows the latest SetPaintBuffer call.
int16_t BufferStride() { return PaintBuffer().stride; }

// Runs `body(plane row, destination row)` over the rows of a plane area and a
// destination area, after the entry hook; nothing for an empty area.
template <class Body>
void EachPlaneRow(int plane, int row, int col, int rows, int cols, uint8_t* dst, int dstStride,
                  Body body) {
  // The entry hook runs before the empty test, so it runs even when there is nothing to do.
  // Kernels built on this helper must not call it a second time.
  RoutineEntry();
  if (Empty(rows, cols)) return;
  Touch(plane);
  // Row and column place the area inside the plane only; dst must already point at the first
  // sample of its own area. The row product is computed in int, so a 16-bit stride times the row
  // number does not wrap.
  for (int r = 0; r < rows; ++r) body(PaintCell(plane, row + r, col), dst + r * dstStride);
}

// The same for kernels that dither: `body(mask row, destination row, noise)`.
template <class Body>
void EachMaskRow(int plane, int row, int col, int rows, int cols, uint8_t* dst, int dstStride,
                 Body body) {
  // The noise object is built once per row with the full width, even for a row whose mask is all
  // zero, so the step taken in the shared noise does not depend on the mask's content.
  EachPlaneRow(plane, row, col, rows, cols, dst, dstStride, [&](const uint8_t* mask, uint8_t* d) {
    RowNoise noise(cols);
    body(mask, d, noise);
  });
}

// Fills the reserved slots that return nothing, so a call through them has a valid target.
void DoNothing() {}
bool AnswerFalse() { return false; }

// Must run before any kernel that addresses a plane. The buffer memory stays the caller's: only
// the pointer is kept here, so it has to outlive the kernels' use of it.
void SetPaintBuffer(uint8_t* base, int16_t rows, int16_t cols, int16_t stride, int16_t planes) {
  // The values follow the field order of PaintScratchBuffer. Rows are widened before multiplying
  // because a plane can exceed 16 bits: 300 rows at stride 512 give a plane size of 153,600.
  PaintBuffer() = {base, rows, cols, stride, planes, int32_t(rows) * stride};
}

// The default ignores its arguments; the kernels still report their planes through the slot, so a
// routine installed in its place is told which ones are in use.
void TouchPlanes(int16_t, int16_t) {}

// Moves each destination sample toward one value by the mask's share of the distance. The
// difference is signed, so one expression both raises and lowers: from 200 toward 100 with mask
// 128, the change is about half of -100 and the result is near 150.
void BlendToValue(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                  uint8_t* dst, int16_t dstStride, uint8_t value) {
  EachMaskRow(plane, row, col, rows, cols, dst, dstStride,
              [&](const uint8_t* mask, uint8_t* d, RowNoise& noise) {
                // A zero mask leaves the sample exactly as it was and draws no noise byte, so
                // dithering cannot disturb uncovered pixels.
                for (int x = 0; x < cols; ++x)
                  if (mask[x]) d[x] = uint8_t(d[x] + DitheredScale(mask[x], value - d[x], noise.Next()));
              });
}

// Like BlendToValue but one-way: a sample already at or above the value is skipped and draws no
// noise, so this kernel never darkens the destination.
void RaiseToValue(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                  uint8_t* dst, int16_t dstStride, uint8_t value) {
  EachMaskRow(plane, row, col, rows, cols, dst, dstStride,
              [&](const uint8_t* mask, uint8_t* d, RowNoise& noise) {
                for (int x = 0; x < cols; ++x)
                  if (mask[x] && value > d[x])
                    d[x] = uint8_t(d[x] + DitheredScale(mask[x], value - d[x], noise.Next()));
              });
}

// Writes plane A less a fixed level into plane B, clamped at zero, by mapping the whole plane
// through a temporary table. The range is the full plane size, so any padding between the columns
// and the stride is mapped too.
void SubtractLevelPlane(int16_t planeA, int16_t planeB, uint8_t level) {
  RoutineEntry();
  Touch(planeA);
  Touch(planeB);
  // Entries start at zero, and the loop fills only those above the level. With level 100, inputs 0
  // to 100 give 0, 101 gives 1 and 255 gives 155; with level 255 the loop does not run and every
  // result is 0.
  std::array<uint8_t, 257> table{};
  for (int k = level + 1; k < 256; ++k) table[size_t(k)] = uint8_t(k - level);
  // The lookup table is shared state, so the caller's table is remembered before this one replaces
  // it.
  const uint8_t* previous = CurrentLookupTable();
  memo::SetLookupTable::Call(table.data());
  memo::MapBytes::Call(PaintCell(planeA, 0, 0), PaintCell(planeB, 0, 0), PaintBuffer().planeSize);
  // The restore has to come before the return: the temporary table lives on the stack, and the
  // shared pointer would otherwise refer to memory that is gone.
  memo::SetLookupTable::Call(previous);
}

// A hard-edged fill with no blending and no noise. The comparison includes the threshold itself,
// so threshold 0 selects every sample of the area, even where the mask is 0.
void ThresholdToValue(int16_t plane, uint8_t threshold, int16_t row, int16_t col, int16_t rows,
                      int16_t cols, uint8_t* dst, int16_t dstStride, uint8_t value) {
  EachPlaneRow(plane, row, col, rows, cols, dst, dstStride, [&](const uint8_t* mask, uint8_t* d) {
    for (int x = 0; x < cols; ++x)
      if (mask[x] >= threshold) d[x] = value;
  });
}

// The one-bit form of ThresholdToValue. Only bits whose mask reaches the threshold are written,
// and their neighbours in the same byte are kept. The stride counts bytes, while the offset counts
// bits from the start of each row.
void ThresholdToBits(int16_t plane, uint8_t threshold, int16_t row, int16_t col, int16_t rows,
                     int16_t cols, uint8_t* bits, int16_t bitOffset, int16_t stride, uint8_t set) {
  EachPlaneRow(plane, row, col, rows, cols, bits, stride, [&](const uint8_t* mask, uint8_t* d) {
    for (int x = 0; x < cols; ++x) {
      if (mask[x] < threshold) continue;
      // Bits are numbered from the high end of each byte. With offset 6 and x = 5 the position is
      // 11, which is byte 1 and bit 0x80 >> 3 = 0x10. The offset may exceed 7, since the byte
      // index is taken from the sum.
      const int at = bitOffset + x;
      const uint8_t bit = uint8_t(0x80 >> (at & 7));
      // The flag picks between painting and erasing: any nonzero value sets the selected bits,
      // zero clears them.
      if (set)
        d[at >> 3] |= bit;
      else
        d[at >> 3] &= uint8_t(~bit);
    }
  });
}

// Takes the whole step to the value at once, where RaiseToValue takes the mask's share; samples
// already at or above the value are kept.
void ThresholdRaise(int16_t plane, uint8_t threshold, int16_t row, int16_t col, int16_t rows,
                    int16_t cols, uint8_t* dst, int16_t dstStride, uint8_t value) {
  EachPlaneRow(plane, row, col, rows, cols, dst, dstStride, [&](const uint8_t* mask, uint8_t* d) {
    for (int x = 0; x < cols; ++x)
      if (mask[x] >= threshold && d[x] < value) d[x] = value;
  });
}

// Two stages: the mask's share of the change, then the amount's share of that.
int32_t TwoStage(uint8_t mask, uint8_t amount, int32_t delta, RowNoise& noise) {
  // Two separate statements fix the order in which the two noise bytes are drawn. For a delta of
  // 200, mask 128 leaves about 100, and amount 64 then leaves about 25.
  const int32_t first = DitheredScale(mask, delta, noise.Next());
  return DitheredScale(amount, first, noise.Next());
}

// Amount acts as an overall strength on top of the mask. An amount of 0 is not a special case:
// each masked sample still draws its two noise bytes.
void BlendToValueScaled(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                        uint8_t* dst, int16_t dstStride, uint8_t value, uint8_t amount) {
  EachMaskRow(plane, row, col, rows, cols, dst, dstStride,
              [&](const uint8_t* mask, uint8_t* d, RowNoise& noise) {
                for (int x = 0; x < cols; ++x)
                  if (mask[x]) d[x] = uint8_t(d[x] + TwoStage(mask[x], amount, value - d[x], noise));
              });
}

void LoadPlane(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
               const uint8_t* src, int16_t srcStride) {
  RoutineEntry();
  Touch(plane);
  // Source and destination come first and their strides last, in the same order; StorePlane swaps
  // both pairs to copy the other way.
  memo::CopyArea::Call(src, PaintCell(plane, row, col), rows, cols, srcStride, BufferStride());
}

void StorePlane(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols, uint8_t* dst,
                int16_t dstStride) {
  RoutineEntry();
  Touch(plane);
  memo::CopyArea::Call(PaintCell(plane, row, col), dst, rows, cols, BufferStride(), dstStride);
}

// Moves each destination sample where the mask is nonzero toward the source
// plane's sample by `delta(mask, difference, noise)`.
template <class Delta>
void TowardPlane(int16_t maskPlane, int16_t sourcePlane, int16_t row, int16_t col, int16_t rows,
                 int16_t cols, uint8_t* dst, int16_t dstStride, Delta delta) {
  // Both planes are read at the same row and column, while dst is addressed from its own first
  // sample. Only the step size differs between the blends that share this loop, and they supply it
  // as `delta`.
  RoutineEntry();
  if (Empty(rows, cols)) return;
  Touch(maskPlane);
  Touch(sourcePlane);
  for (int r = 0; r < rows; ++r) {
    RowNoise noise(cols);
    const uint8_t* mask = PaintCell(maskPlane, row + r, col);
    const uint8_t* s = PaintCell(sourcePlane, row + r, col);
    uint8_t* d = dst + r * dstStride;
    // The mask test comes before `delta` is called, so uncovered samples keep their value and use
    // no noise.
    for (int x = 0; x < cols; ++x)
      if (mask[x]) d[x] = uint8_t(d[x] + delta(mask[x], s[x] - d[x], noise));
  }
}

void BlendToPlaneScaled(int16_t maskPlane, int16_t sourcePlane, int16_t row, int16_t col,
                        int16_t rows, int16_t cols, uint8_t* dst, int16_t dstStride,
                        uint8_t amount) {
  TowardPlane(maskPlane, sourcePlane, row, col, rows, cols, dst, dstStride,
              [amount](uint8_t m, int32_t difference, RowNoise& noise) {
                return TwoStage(m, amount, difference, noise);
              });
}

void FillPlane(int16_t plane, uint8_t value) {
  RoutineEntry();
  Touch(plane);
  // Fills the plane as one run of bytes, including any padding at the row ends, so no row loop is
  // needed.
  memo::FillBytes::Call(PaintCell(plane, 0, 0), PaintBuffer().planeSize, value);
}

void BlendToPlane(int16_t maskPlane, int16_t sourcePlane, int16_t row, int16_t col, int16_t rows,
                  int16_t cols, uint8_t* dst, int16_t dstStride) {
  TowardPlane(maskPlane, sourcePlane, row, col, rows, cols, dst, dstStride,
              [](uint8_t m, int32_t difference, RowNoise& noise) {
                return DitheredScale(m, difference, noise.Next());
              });
}

// Blends a run of planes into another run by one uniform amount, without a mask. Planes are
// handled in rising order, so overlapping runs feed on their own results: with source 2,
// destination 3 and count 2, plane 3 is changed first and then read as the source for plane 4.
void BlendPlanesByAmount(int16_t sourcePlane, int16_t destinationPlane, int16_t count, int16_t row,
                         int16_t col, int16_t rows, int16_t cols, uint8_t amount) {
  RoutineEntry();
  if (Empty(rows, cols) || count <= 0) return;
  Touch(sourcePlane, count);
  Touch(destinationPlane, count);
  for (int p = 0; p < count; ++p)
    for (int r = 0; r < rows; ++r) {
      RowNoise noise(cols);
      const uint8_t* s = PaintCell(sourcePlane + p, row + r, col);
      uint8_t* d = PaintCell(destinationPlane + p, row + r, col);
      // The test sits after the row's noise object is built, so a zero amount leaves the samples
      // alone but still creates that object for each row.
      if (amount == 0) continue;
      for (int x = 0; x < cols; ++x) d[x] = uint8_t(d[x] + DitheredScale(amount, s[x] - d[x], noise.Next()));
    }
}

void LuminanceToPlane(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                      const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                      int16_t stride) {
  RoutineEntry();
  Touch(plane);
  // The three channels share one stride; the conversion suite does the weighting and writes its
  // gray result straight into the plane.
  conv::PlanarRGBToGrayGamma::Call(red, green, blue, PaintCell(plane, row, col), rows, cols, stride,
                        BufferStride());
}

void BitsToPlane(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                 const uint8_t* bits, int16_t bitOffset, int16_t stride) {
  RoutineEntry();
  Touch(plane);
  // The bit offset belongs to the packed side. The strides follow in source and destination order,
  // so PlaneToBits passes the buffer's stride first instead.
  memo::BitsToBytes::Call(bits, PaintCell(plane, row, col), rows, cols, bitOffset, stride,
                          BufferStride());
}

void PlaneToBits(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                 uint8_t* bits, int16_t bitOffset, int16_t stride) {
  RoutineEntry();
  Touch(plane);
  memo::BytesToBits::Call(PaintCell(plane, row, col), bits, rows, cols, bitOffset, BufferStride(),
                          stride);
}

// The per-channel forms: one slot call per destination or source, in order.
void ThresholdToValue3(int16_t plane, uint8_t threshold, int16_t row, int16_t col, int16_t rows,
                       int16_t cols, uint8_t* d1, uint8_t* d2, uint8_t* d3, int16_t stride,
                       uint8_t v1, uint8_t v2, uint8_t v3) {
  // Each channel is a full pass through the slot, so a routine installed in place of
  // ThresholdToValue also serves this three-channel form.
  for (auto [d, v] : {std::pair{d1, v1}, {d2, v2}, {d3, v3}})
    pntg::ThresholdToValue::Call(plane, threshold, row, col, rows, cols, d, stride, v);
}

void ThresholdToValue4(int16_t plane, uint8_t threshold, int16_t row, int16_t col, int16_t rows,
                       int16_t cols, uint8_t* d1, uint8_t* d2, uint8_t* d3, uint8_t* d4,
                       int16_t stride, uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4) {
  // Built from the three-channel slot plus one single call, so replacing either of those slots
  // changes what this one does.
  pntg::ThresholdToValue3::Call(plane, threshold, row, col, rows, cols, d1, d2, d3, stride, v1, v2,
                                v3);
  pntg::ThresholdToValue::Call(plane, threshold, row, col, rows, cols, d4, stride, v4);
}

void BlendToValue3(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                   uint8_t* d1, uint8_t* d2, uint8_t* d3, int16_t stride, uint8_t v1, uint8_t v2,
                   uint8_t v3) {
  // Channels are processed one after another and not pixel by pixel, so each draws its own noise
  // and the dithering is not shared between them.
  for (auto [d, v] : {std::pair{d1, v1}, {d2, v2}, {d3, v3}})
    pntg::BlendToValue::Call(plane, row, col, rows, cols, d, stride, v);
}

void BlendToValue4(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                   uint8_t* d1, uint8_t* d2, uint8_t* d3, uint8_t* d4, int16_t stride, uint8_t v1,
                   uint8_t v2, uint8_t v3, uint8_t v4) {
  for (auto [d, v] : {std::pair{d1, v1}, {d2, v2}, {d3, v3}, {d4, v4}})
    pntg::BlendToValue::Call(plane, row, col, rows, cols, d, stride, v);
}

void BlendToValueScaled3(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                         uint8_t* d1, uint8_t* d2, uint8_t* d3, int16_t stride, uint8_t v1,
                         uint8_t v2, uint8_t v3, uint8_t amount) {
  // The four-channel form works the same way: each channel has its own value, and the one amount
  // applies to all.
  for (auto [d, v] : {std::pair{d1, v1}, {d2, v2}, {d3, v3}})
    pntg::BlendToValueScaled::Call(plane, row, col, rows, cols, d, stride, v, amount);
}

void BlendToValueScaled4(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                         uint8_t* d1, uint8_t* d2, uint8_t* d3, uint8_t* d4, int16_t stride,
                         uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4, uint8_t amount) {
  for (auto [d, v] : {std::pair{d1, v1}, {d2, v2}, {d3, v3}, {d4, v4}})
    pntg::BlendToValueScaled::Call(plane, row, col, rows, cols, d, stride, v, amount);
}

void LoadPlanes3(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                 const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, int16_t stride) {
  // Sources fill consecutive planes in argument order: with plane 4, s1, s2 and s3 land in planes
  // 4, 5 and 6. The caller must have room for all of them in the buffer.
  int p = plane;
  for (const uint8_t* s : {s1, s2, s3}) pntg::LoadPlane::Call(int16_t(p++), row, col, rows, cols, s, stride);
}

void LoadPlanes4(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                 const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, const uint8_t* s4,
                 int16_t stride) {
  int p = plane;
  for (const uint8_t* s : {s1, s2, s3, s4})
    pntg::LoadPlane::Call(int16_t(p++), row, col, rows, cols, s, stride);
}

void StorePlanes3(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                  uint8_t* d1, uint8_t* d2, uint8_t* d3, int16_t stride) {
  // Mirrors LoadPlanes3, so the same first plane number gets the channels back in the same order.
  int p = plane;
  for (uint8_t* d : {d1, d2, d3}) pntg::StorePlane::Call(int16_t(p++), row, col, rows, cols, d, stride);
}

void StorePlanes4(int16_t plane, int16_t row, int16_t col, int16_t rows, int16_t cols,
                  uint8_t* d1, uint8_t* d2, uint8_t* d3, uint8_t* d4, int16_t stride) {
  int p = plane;
  for (uint8_t* d : {d1, d2, d3, d4})
    pntg::StorePlane::Call(int16_t(p++), row, col, rows, cols, d, stride);
}

void BlendToPlane3(int16_t mask, int16_t source, int16_t row, int16_t col, int16_t rows,
                   int16_t cols, uint8_t* d1, uint8_t* d2, uint8_t* d3, int16_t stride) {
  // Only the source plane advances; the same mask plane is read again for each channel.
  int s = source;
  for (uint8_t* d : {d1, d2, d3})
    pntg::BlendToPlane::Call(mask, int16_t(s++), row, col, rows, cols, d, stride);
}

void BlendToPlane4(int16_t mask, int16_t source, int16_t row, int16_t col, int16_t rows,
                   int16_t cols, uint8_t* d1, uint8_t* d2, uint8_t* d3, uint8_t* d4,
                   int16_t stride) {
  int s = source;
  for (uint8_t* d : {d1, d2, d3, d4})
    pntg::BlendToPlane::Call(mask, int16_t(s++), row, col, rows, cols, d, stride);
}

void BlendToPlaneScaled3(int16_t mask, int16_t source, int16_t row, int16_t col, int16_t rows,
                         int16_t cols, uint8_t* d1, uint8_t* d2, uint8_t* d3, int16_t stride,
                         uint8_t amount) {
  int s = source;
  for (uint8_t* d : {d1, d2, d3})
    pntg::BlendToPlaneScaled::Call(mask, int16_t(s++), row, col, rows, cols, d, stride, amount);
}

void BlendToPlaneScaled4(int16_t mask, int16_t source, int16_t row, int16_t col, int16_t rows,
                         int16_t cols, uint8_t* d1, uint8_t* d2, uint8_t* d3, uint8_t* d4,
                         int16_t stride, uint8_t amount) {
  int s = source;
  for (uint8_t* d : {d1, d2, d3, d4})
    pntg::BlendToPlaneScaled::Call(mask, int16_t(s++), row, col, rows, cols, d, stride, amount);
}

// Where the coverage is nonzero, `change(c, destination, r, x)` changes the
// destination sample and answers the ratio plane's value; where it is 0 the
// ratio plane receives 0.
template <class Change>
void EachCoveredSample(int16_t coveragePlane, int16_t ratioPlane, int16_t row, int16_t col,
                       int16_t rows, int16_t cols, uint8_t* dst, int16_t dstStride, Change change) {
  // Unlike EachPlaneRow, this helper does not run the entry hook, and neither do the kernels built
  // on it.
  if (Empty(rows, cols)) return;
  Touch(coveragePlane);
  Touch(ratioPlane);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* coverage = PaintCell(coveragePlane, row + r, col);
    uint8_t* ratio = PaintCell(ratioPlane, row + r, col);
    uint8_t* d = dst + r * dstStride;
    // `change` gets the destination sample by reference and the coverage by value. The coverage is
    // read before the ratio is written at the same spot, so both may be the same plane. Uncovered
    // samples leave the destination alone but still clear the ratio.
    for (int x = 0; x < cols; ++x) ratio[x] = coverage[x] ? change(coverage[x], d[x], r, x) : 0;
  }
}

// Screens the coverage into the destination and records how much of the new destination value the
// coverage accounts for.
void ScreenIntoPlane(int16_t coveragePlane, int16_t ratioPlane, int16_t row, int16_t col,
                     int16_t rows, int16_t cols, uint8_t* dst, int16_t dstStride) {
  const uint8_t* div1 = PixelTables().div1;
  EachCoveredSample(coveragePlane, ratioPlane, row, col, rows, cols, dst, dstStride,
                    [div1](uint8_t m, uint8_t& d, int, int) {
                      // Screening multiplies the two inverses and inverts the product. For
                      // coverage 128 over 100, 127 x 155 / 255 is about 77, so the result is near
                      // 178.
                      d = uint8_t(255 - ((ScaleTo88(255 - m, 255 - d) + NextNoiseByte()) >> 8));
                      // Must follow the update, because the column index is the new destination
                      // value. The table has one row of 256 entries per coverage level: 128 over
                      // 178 reads entry 128 x 256 + 178 = 32,946.
                      return div1[m * 256 + d];
                    });
}

// Coverage builds the destination up toward the limit; the ratio plane keeps
// what share of the destination the built-up colour now is.
template <class LimitAt>
void BuildUp(int16_t coveragePlane, int16_t ratioPlane, int16_t row, int16_t col, int16_t rows,
             int16_t cols, uint8_t* dst, int16_t dstStride, LimitAt limitAt) {
  const uint8_t* div1 = PixelTables().div1;
  EachCoveredSample(coveragePlane, ratioPlane, row, col, rows, cols, dst, dstStride,
                    [&](uint8_t c, uint8_t& d, int r, int x) {
                      // The limit is asked for per covered sample, with coordinates relative to
                      // the area, so a constant and a plane of limits can share this code.
                      const uint8_t limit = limitAt(r, x);
                      // One noise byte serves both roundings. For a destination of 0 the step and
                      // the ratio's numerator are then the same expression and agree exactly;
                      // separate bytes could leave them one apart.
                      const uint8_t n = NextNoiseByte();
                      // Samples at or above the limit are not pulled down, but their ratio is
                      // still computed. With coverage 128, limit 200 and destination 100, the step
                      // is about 50 and gives 150.
                      if (d < limit) d = uint8_t(d + ((ScaleTo88(c, limit - d) + n) >> 8));
                      // The numerator is the coverage's share of the limit, not the step just
                      // added: in that example about 100, looked up against the new 150.
                      return div1[((ScaleTo88(c, limit) + n) >> 8) * 256 + d];
                    });
}

// Zero samples stay zero and draw no noise. Each sample is read before its own cell is written, so
// source and destination may be the same plane.
void ScalePlane(int16_t sourcePlane, int16_t destinationPlane, int16_t row, int16_t col,
                int16_t rows, int16_t cols, uint8_t factor) {
  if (Empty(rows, cols)) return;
  Touch(sourcePlane);
  Touch(destinationPlane);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* s = PaintCell(sourcePlane, row + r, col);
    uint8_t* d = PaintCell(destinationPlane, row + r, col);
    for (int x = 0; x < cols; ++x)
      d[x] = s[x] ? uint8_t((ScaleTo88(factor, s[x]) + NextNoiseByte()) >> 8) : 0;
  }
}

// The blend slot is a template argument, so multiplying and dividing share the loop. The mask
// plane must lie outside the run of planes: once processed it would be altered, and the planes
// after it would use the changed mask.
template <class Coverage>
void ApplyMaskToPlanes(int16_t first, int16_t count, int16_t maskPlane, int16_t row, int16_t col,
                       int16_t rows, int16_t cols) {
  if (count <= 0) return;
  Touch(first, count);
  Touch(maskPlane);
  const int16_t stride = BufferStride();
  const uint8_t* mask = PaintCell(maskPlane, row, col);
  for (int p = first; p < first + count; ++p) {
    uint8_t* area = PaintCell(p, row, col);
    // The area is passed as both input and output, which makes the operation in place; all three
    // strides are the buffer's own.
    Coverage::Call(area, area, mask, rows, cols, stride, stride, stride);
  }
}

void MultiplyPlanesByMask(int16_t first, int16_t count, int16_t maskPlane, int16_t row,
                          int16_t col, int16_t rows, int16_t cols) {
  ApplyMaskToPlanes<blnd::MultiplyBlack>(first, count, maskPlane, row, col, rows, cols);
}

void DividePlanesByMask(int16_t first, int16_t count, int16_t maskPlane, int16_t row, int16_t col,
                        int16_t rows, int16_t cols) {
  ApplyMaskToPlanes<blnd::DivideBlack>(first, count, maskPlane, row, col, rows, cols);
}

// Gives uncovered cells beside the mask's edge the data of a covered neighbour. The mask itself is
// never updated, so data moves by one cell only, and covered cells keep theirs as long as the mask
// is not among the data planes.
void SpreadAcrossMaskEdges(int16_t firstData, int16_t count, int16_t maskPlane, int16_t row,
                           int16_t col, int16_t rows, int16_t cols) {
  if (Empty(rows, cols) || count <= 0) return;
  Touch(firstData, count);
  Touch(maskPlane);
  // Copies the data of a covered cell to an uncovered neighbour.
  auto spread = [&](int r0, int c0, int r1, int c1) {
    const bool covered0 = *PaintCell(maskPlane, r0, c0) != 0;
    const bool covered1 = *PaintCell(maskPlane, r1, c1) != 0;
    // Two covered or two uncovered cells have no edge between them, so nothing is copied.
    if (covered0 == covered1) return;
    // The tuple lists the covered cell first, whichever side it is on, so the copy below needs no
    // second case.
    const auto [fromR, fromC, toR, toC] = covered0 ? std::array{r0, c0, r1, c1} : std::array{r1, c1, r0, c0};
    for (int p = firstData; p < firstData + count; ++p) *PaintCell(p, toR, toC) = *PaintCell(p, fromR, fromC);
  };
  // Pairs stop one short of the last column, so no cell outside the area is touched. A cell with
  // several covered neighbours keeps the last copy made: right overrides left here, and the
  // vertical pass then overrides both, with below winning over above.
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c + 1 < col + cols; ++c) spread(r, c, r, c + 1);
  for (int r = row; r + 1 < row + rows; ++r)
    for (int c = col; c < col + cols; ++c) spread(r, c, r + 1, c);
}

// Leaves the product of planes a and b in plane c. Plane c may be the same as a, but it must not
// be b when a differs, since the copy would overwrite b before the multiply reads it.
void CompositePlanes(int16_t a, int16_t b, int16_t c, int16_t row, int16_t col, int16_t rows,
                     int16_t cols) {
  Touch(a);
  Touch(b);
  Touch(c);
  const int16_t stride = BufferStride();
  // When a and c are the same plane the first factor is already in place, so only the multiply is
  // needed.
  if (a != c)
    memo::CopyArea::Call(PaintCell(a, row, col), PaintCell(c, row, col), rows, cols, stride, stride);
  blnd::Multiply::Call(PaintCell(b, row, col), PaintCell(c, row, col), rows, cols, stride, stride);
}

void BuildUpToLimit(int16_t coveragePlane, int16_t ratioPlane, int16_t row, int16_t col,
                    int16_t rows, int16_t cols, uint8_t* dst, int16_t dstStride, uint8_t limit) {
  BuildUp(coveragePlane, ratioPlane, row, col, rows, cols, dst, dstStride,
          [limit](int, int) { return limit; });
}

void BuildUpToPlane(int16_t coveragePlane, int16_t ratioPlane, int16_t limitPlane, int16_t row,
                    int16_t col, int16_t rows, int16_t cols, uint8_t* dst, int16_t dstStride) {
  // BuildUp reports only the coverage and ratio planes, so the limit plane has to be reported
  // here.
  Touch(limitPlane);
  // The callback's row is relative to the area, so the area's first row is added back; x is
  // already an offset from the cell at `col`.
  BuildUp(coveragePlane, ratioPlane, row, col, rows, cols, dst, dstStride,
          [=](int r, int x) { return PaintCell(limitPlane, row + r, col)[x]; });
}

}  // namespace

// The single buffer description that all kernels share. It is created on first use, so it is valid
// at any point of start-up; until SetPaintBuffer runs, its pointer is null and its sizes are 0.
PaintScratchBuffer& PaintBuffer() {
  static PaintScratchBuffer buffer;
  return buffer;
}

// A read-only view for code outside the suite; it refers to the live object, so it changes with
// the next SetPaintBuffer call.
const PaintScratchBuffer& CurrentPaintBuffer() { return PaintBuffer(); }

// Fills all 49 slots, reserved ones included. It has to run before any kernel is used, because
// kernels reach one another and TouchPlanes through the slots.
void InstallPaintingRoutines() {
  pntg::RenderBrushTip::Install(&::RenderBrushTip);
  pntg::InterpolateColumns::Install(&::InterpolateColumns);
  pntg::InterpolateRows::Install(&::InterpolateRows);
  pntg::SetPaintBuffer::Install(&SetPaintBuffer);
  pntg::Reserved4::Install(&DoNothing);
  pntg::TouchPlanes::Install(&TouchPlanes);
  pntg::BlendToValue::Install(&BlendToValue);
  pntg::RaiseToValue::Install(&RaiseToValue);
  pntg::SubtractLevelPlane::Install(&SubtractLevelPlane);
  pntg::ThresholdToValue::Install(&ThresholdToValue);
  pntg::ThresholdToBits::Install(&ThresholdToBits);
  pntg::ThresholdRaise::Install(&ThresholdRaise);
  pntg::BlendToValueScaled::Install(&BlendToValueScaled);
  pntg::LoadPlane::Install(&LoadPlane);
  pntg::StorePlane::Install(&StorePlane);
  pntg::BlendToPlaneScaled::Install(&BlendToPlaneScaled);
  pntg::BlurPlanes::Install(&::BlurPlanes);
  pntg::SharpenPlanes::Install(&::SharpenPlanes);
  pntg::FillPlane::Install(&FillPlane);
  pntg::BlendToPlane::Install(&BlendToPlane);
  pntg::BlendPlanesByAmount::Install(&BlendPlanesByAmount);
  pntg::LuminanceToPlane::Install(&LuminanceToPlane);
  pntg::Reserved22::Install(&DoNothing);
  pntg::BitsToPlane::Install(&BitsToPlane);
  pntg::PlaneToBits::Install(&PlaneToBits);
  // This reserved slot returns a bool, so it needs its own placeholder instead of DoNothing.
  pntg::Reserved25::Install(&AnswerFalse);
  pntg::ThresholdToValue3::Install(&ThresholdToValue3);
  pntg::ThresholdToValue4::Install(&ThresholdToValue4);
  pntg::BlendToValue3::Install(&BlendToValue3);
  pntg::BlendToValue4::Install(&BlendToValue4);
  pntg::BlendToValueScaled3::Install(&BlendToValueScaled3);
  pntg::BlendToValueScaled4::Install(&BlendToValueScaled4);
  pntg::LoadPlanes3::Install(&LoadPlanes3);
  pntg::LoadPlanes4::Install(&LoadPlanes4);
  pntg::StorePlanes3::Install(&StorePlanes3);
  pntg::StorePlanes4::Install(&StorePlanes4);
  pntg::BlendToPlane3::Install(&BlendToPlane3);
  pntg::BlendToPlane4::Install(&BlendToPlane4);
  pntg::BlendToPlaneScaled3::Install(&BlendToPlaneScaled3);
  pntg::BlendToPlaneScaled4::Install(&BlendToPlaneScaled4);
  pntg::ScreenIntoPlane::Install(&ScreenIntoPlane);
  pntg::ScalePlane::Install(&ScalePlane);
  pntg::MultiplyPlanesByMask::Install(&MultiplyPlanesByMask);
  pntg::DividePlanesByMask::Install(&DividePlanesByMask);
  pntg::SpreadAcrossMaskEdges::Install(&SpreadAcrossMaskEdges);
  pntg::CompositePlanes::Install(&CompositePlanes);
  pntg::BuildUpToLimit::Install(&BuildUpToLimit);
  pntg::BuildUpToPlane::Install(&BuildUpToPlane);
  pntg::ResamplePlane::Install(&::ResamplePlane);
}
