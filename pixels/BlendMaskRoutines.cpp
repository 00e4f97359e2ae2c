// Mask routines of the blend suite: transparency, layer masks and blend-if
// ranges for the compositing engine.
#include <cstddef>

#include "pixels/BlendArithmetic.h"
#include "pixels/BlendCells.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendSuite.h"
#include "pixels/BlendTables.h"

using namespace blend;

// Combines 8-bit coverage planes pixel by pixel: products, unions, quotients, replacement of
// zeros, and scaling by a 256-entry table looked up from a channel or a luminance. MaskMultiply
// writes to a separate output; the others update a buffer in place. The blend-if routines take a
// mask that limits how far the table acts, and with no mask they pass the work to the plain table
// multiplies through the suite's cells, so a replacement routine in a cell receives the call,
// stamp and slot number included. The table-driven routines run without the entry hook; the rest
// call it first.
void MaskZeroToFull(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                    BlendRowBytes srcRB, BlendRowBytes dstRB) {
  CallEntryHook();
  ForEach2(src, dst, rows, cols, srcRB, dstRB, [](int s, int d) { return s == 0 ? 255 : d; });
}

void MaskUnionShare(uint8_t* values, uint8_t* coverage, BlendCount rows, BlendCount cols,
                    BlendRowBytes valuesRB, BlendRowBytes coverageRB) {
  CallEntryHook();
  for (int r = 0; r < rows; ++r, values += valuesRB, coverage += coverageRB)
    for (int j = 0; j < cols; ++j) {
      const int c = coverage[j];
      // The union is the complement of the product of both complements. With coverage 128 and
      // value 128, the product of 127 and 127 is 63, so u is 192.
      const int u = 255 - Mul1(255 - c, 255 - values[j]);
      // The value becomes the part of the union that coverage did not already hold: (192 - 128) /
      // 192 on the 255 scale is 85. Both inputs are read before either is overwritten, because the
      // union needs the old pair.
      values[j] = uint8_t(Div1(u - c, u));
      coverage[j] = uint8_t(u);
    }
}

void MaskMultiply(const uint8_t* a, const uint8_t* b, uint8_t* out, BlendCount rows,
                  BlendCount cols, BlendRowBytes aRB, BlendRowBytes bRB, BlendRowBytes outRB,
                  uint8_t invertA, uint8_t invertB, uint8_t invertResult) {
  CallEntryHook();
  // XOR with 255 turns a byte v into 255 - v, and any non-zero flag selects it. Setting all three
  // flags turns the product into a union of a and b.
  const int xa = invertA ? 255 : 0, xb = invertB ? 255 : 0, xr = invertResult ? 255 : 0;
  // ForEachOut takes the output and its row bytes second, unlike this routine's own parameter
  // order.
  ForEachOut(a, out, b, rows, cols, aRB, outRB, bRB,
             [=](int va, int vb) { return Mul1(va ^ xa, vb ^ xb) ^ xr; });
}

void MaskMultiplyByLut(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                       BlendRowBytes srcRB, BlendRowBytes dstRB, const uint8_t* table, int32_t,
                       int32_t) {
  ForEach2(src, dst, rows, cols, srcRB, dstRB, [table](int s, int d) { return Mul1(table[s], d); });
}

namespace {

// The mask keeps the result within the 256 entries of the table it indexes.
int Lum3(int r, int g, int b) { return Luminance(r, g, b) & 255; }
// The fourth channel scales the luminance of the first three, so where it is 0 the table is read
// at entry 0.
int Lum4(int a, int b, int c, int d) { return Mul1(Luminance(a, b, c) & 255, d); }

}  // namespace

void MaskMultiplyByLumLut3(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dst,
                           BlendCount rows, BlendCount cols, BlendRowBytes srcRB,
                           BlendRowBytes dstRB, const uint8_t* table, int32_t, int32_t) {
  // One row-bytes value advances all three source planes, so they must share a layout. A zero
  // destination stays zero under any factor, so the luminance and table lookup are skipped there.
  for (int row = 0; row < rows; ++row, r += srcRB, g += srcRB, b += srcRB, dst += dstRB)
    for (int j = 0; j < cols; ++j)
      if (dst[j] != 0) dst[j] = uint8_t(Mul1(table[Lum3(r[j], g[j], b[j])], dst[j]));
}

void MaskMultiplyByLumLut4(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                           const uint8_t* fourth, uint8_t* dst, BlendCount rows, BlendCount cols,
                           BlendRowBytes srcRB, BlendRowBytes dstRB, const uint8_t* table, int32_t,
                           int32_t) {
  for (int row = 0; row < rows;
       ++row, first += srcRB, second += srcRB, third += srcRB, fourth += srcRB, dst += dstRB)
    for (int j = 0; j < cols; ++j)
      if (dst[j] != 0)
        dst[j] = uint8_t(Mul1(table[Lum4(first[j], second[j], third[j], fourth[j])], dst[j]));
}

namespace {

// Steps count bytes between samples in a row, while row bytes move each pointer from row start to
// row start. With a dstStep of 4, bytes 0, 4 and 8 are updated and the interleaved ones between
// them stay untouched.
template <class Step>
void ForEachStrided(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcRB, int dstRB,
                    ptrdiff_t srcStep, ptrdiff_t dstStep, Step step) {
  CallEntryHook();
  for (int r = 0; r < rows; ++r, src += srcRB, dst += dstRB)
    for (int j = 0; j < cols; ++j)
      dst[j * dstStep] = uint8_t(step(src[j * srcStep], dst[j * dstStep]));
}

}  // namespace

void MaskMultiplyStrided(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                         BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t srcStep, int16_t dstStep,
                         uint8_t invert) {
  const int x = invert ? 255 : 0;
  ForEachStrided(src, dst, rows, cols, srcRB, dstRB, srcStep, dstStep,
                 [x](int s, int d) { return Mul1(s ^ x, d); });
}

// Undoes a multiply by the source: d = 50 over s = 102 gives 125.
void MaskDivideStrided(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                       BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t srcStep, int16_t dstStep) {
  ForEachStrided(src, dst, rows, cols, srcRB, dstRB, srcStep, dstStep,
                 [](int s, int d) { return Div1(d, s); });
}

void MaskDivideCentredStrided(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                              BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t srcStep,
                              int16_t dstStep) {
  ForEachStrided(src, dst, rows, cols, srcRB, dstRB, srcStep, dstStep, [](int s, int d) {
    // The distance from 128 is divided, not the value itself, so mid-grey is the fixed point. For
    // s = 102, d = 178 gives 125 + 128 = 253.
    if (d >= 128) {
      const int q = Div1(d - 128, s);
      // There are only 127 levels above 128, so larger quotients saturate at 255.
      return q > 126 ? 255 : q + 128;
    }
    const int q = Div1(128 - d, s);
    // The lower side has 128 levels. For s = 102, d = 78 gives 128 - 125 = 3, and quotients from
    // 128 up stop at 0.
    return q >= 128 ? 0 : 128 - q;
  });
}

void MaskDivideInverseStrided(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                              BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t srcStep,
                              int16_t dstStep) {
  // Divides the distance from 255, so white is the fixed point: d = 205 with s = 102 gives 255 -
  // 125 = 130.
  ForEachStrided(src, dst, rows, cols, srcRB, dstRB, srcStep, dstStep,
                 [](int s, int d) { return 255 - Div1(255 - d, s); });
}

void MaskZeroToValue(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                     BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t value) {
  CallEntryHook();
  const int v = value;
  ForEach2(src, dst, rows, cols, srcRB, dstRB, [v](int s, int d) { return s == 0 ? v : d; });
}

namespace {

// The destination loses the share of the mask that the table refuses.
constexpr int BlendIfStep(int accept, int d, int k) { return d - Mul1(Mul1(255 - accept, d), k); }

}  // namespace

void MaskApplyBlendIf1(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                       BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                       BlendRowBytes maskRB, const uint8_t* table, int32_t stamp,
                       int32_t tableSlot) {
  // No mask means full effect everywhere, which reduces to a plain multiply by the table entry.
  if (!mask)
    return blnd::MaskMultiplyByLut::Call(src, dst, rows, cols, srcRB, dstRB, table, stamp,
                                         tableSlot);
  // With a table entry of 102, d = 200 and mask 255, the refused part is 153 x 200 / 255 = 120,
  // leaving 80; a mask of 51 takes only 24 of it, leaving 176.
  ForEach3(src, dst, mask, rows, cols, srcRB, dstRB, maskRB,
           [table](int s, int d, int k) { return k != 0 ? BlendIfStep(table[s], d, k) : d; });
}

void MaskApplyBlendIf3(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dst,
                       const uint8_t* mask, BlendCount rows, BlendCount cols, BlendRowBytes srcRB,
                       BlendRowBytes dstRB, BlendRowBytes maskRB, const uint8_t* table,
                       int32_t stamp, int32_t tableSlot) {
  if (!mask)
    return blnd::MaskMultiplyByLumLut3::Call(r, g, b, dst, rows, cols, srcRB, dstRB, table, stamp,
                                             tableSlot);
  for (int row = 0; row < rows;
       ++row, r += srcRB, g += srcRB, b += srcRB, dst += dstRB, mask += maskRB)
    for (int j = 0; j < cols; ++j)
      if (mask[j] != 0 && dst[j] != 0)
        dst[j] = uint8_t(BlendIfStep(table[Lum3(r[j], g[j], b[j])], dst[j], mask[j]));
}

void MaskApplyBlendIf4(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                       const uint8_t* fourth, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                       BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                       BlendRowBytes maskRB, const uint8_t* table, int32_t stamp,
                       int32_t tableSlot) {
  // Tested before the mask, since both four-channel paths read the fourth plane. A null mask is
  // passed on as it is, and the three-channel routine handles it.
  if (!fourth)
    return blnd::MaskApplyBlendIf3::Call(first, second, third, dst, mask, rows, cols, srcRB, dstRB,
                                         maskRB, table, stamp, tableSlot);
  if (!mask)
    return blnd::MaskMultiplyByLumLut4::Call(first, second, third, fourth, dst, rows, cols, srcRB,
                                             dstRB, table, stamp, tableSlot);
  for (int row = 0; row < rows; ++row, first += srcRB, second += srcRB, third += srcRB,
           fourth += srcRB, dst += dstRB, mask += maskRB)
    for (int j = 0; j < cols; ++j)
      if (mask[j] != 0 && dst[j] != 0) {
        const int lum = Lum4(first[j], second[j], third[j], fourth[j]);
        dst[j] = uint8_t(BlendIfStep(table[lum], dst[j], mask[j]));
      }
}
