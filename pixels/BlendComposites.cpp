// 'blnd' single-channel composites, exact-rounding variants, one-bit
// destinations, coverage arithmetic and the lookup and arithmetic routines.
#include <algorithm>
#include <cstdlib>

#include "pixels/BlendArithmetic.h"
#include "pixels/BlendCells.h"
#include "pixels/BlendRoutines.h"
#include "pixels/BlendStepRows.h"
#include "pixels/BlendSuite.h"
#include "pixels/BlendTables.h"
#include "pixels/CoverageDivideRows.h"
#include "pixels/CoverageUnionRows.h"

using namespace blend;

int32_t BlendSuiteLimit() { return 1024; }

void ScaleByConstant(uint8_t* dst, BlendCount rows, BlendCount cols, BlendRowBytes dstRB,
                     uint8_t value) {
  CallEntryHook();
  const int v = value;
  // A value of 255 leaves the samples as they are and 0 clears them; 128 turns 200 into 100.
  ForEach1(dst, rows, cols, dstRB, [v](int d) { return Mul1(v, d); });
}

namespace {

// The argument block of a contiguous rectangle for the SIMD step rows.
BlendParams RowsParams(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int rows, int cols,
                       int srcRB, int dstRB, int maskRB, uint8_t opacity) {
  BlendParams p;
  // The counts are narrowed to 16 bits, so a rectangle must stay within 32767 rows and columns.
  p.rows = int16_t(rows);
  p.columns = int16_t(cols);
  p.source = src;
  p.sourceRowBytes = srcRB;
  p.destination = dst;
  p.destinationRowBytes = dstRB;
  p.mask = mask;
  p.maskRowBytes = maskRB;
  p.opacity = opacity;
  return p;
}

}  // namespace

void MaskedNormal(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                  BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB, BlendRowBytes maskRB) {
  CallEntryHook();
  // k == 255 ? s : MoveToward(d, s, k), which is the normal step itself.
  BlendStepRows(BlendStep::Normal, RowsParams(src, dst, mask, rows, cols, srcRB, dstRB, maskRB, 255));
}

void MaskedNormalConstant(uint8_t colour, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                          BlendCount cols, BlendRowBytes dstRB, BlendRowBytes maskRB) {
  CallEntryHook();
  const int c = colour;
  // The mask takes the source's place in ForEach2, so the function receives k first. For c = 200,
  // d = 100 and k = 128 the step is 50 and the result 150.
  ForEach2(mask, dst, rows, cols, maskRB, dstRB, [c](int k, int d) { return MoveToward(d, c, k); });
}

void MaskedNormalConstant3(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t* d1, uint8_t* d2,
                           uint8_t* d3, const uint8_t* mask, BlendCount rows, BlendCount cols,
                           BlendRowBytes dstRB, BlendRowBytes maskRB) {
  CallEntryHook();
  // Each plane goes through the cell of the single-plane routine, so a replacement there serves
  // this one too. All planes share one mask and one set of row bytes.
  blnd::MaskedNormalConstant::Call(c1, d1, mask, rows, cols, dstRB, maskRB);
  blnd::MaskedNormalConstant::Call(c2, d2, mask, rows, cols, dstRB, maskRB);
  blnd::MaskedNormalConstant::Call(c3, d3, mask, rows, cols, dstRB, maskRB);
}

void MaskedNormalConstant4(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, uint8_t* d1, uint8_t* d2,
                           uint8_t* d3, uint8_t* d4, const uint8_t* mask, BlendCount rows,
                           BlendCount cols, BlendRowBytes dstRB, BlendRowBytes maskRB) {
  CallEntryHook();
  // The same path as the three-plane form, with one more plane under the same mask.
  blnd::MaskedNormalConstant::Call(c1, d1, mask, rows, cols, dstRB, maskRB);
  blnd::MaskedNormalConstant::Call(c2, d2, mask, rows, cols, dstRB, maskRB);
  blnd::MaskedNormalConstant::Call(c3, d3, mask, rows, cols, dstRB, maskRB);
  blnd::MaskedNormalConstant::Call(c4, d4, mask, rows, cols, dstRB, maskRB);
}

// ---- One-bit destinations ----

namespace {

// kCopy writes the source bit either way, kSet only turns bits on where the source has 1, and
// kClear only turns them off where it has 0.
enum class BitOp { kCopy, kSet, kClear };

template <BitOp op>
void BitMasked(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int rows, int cols,
               int srcBitOffset, int dstBitOffset, int srcRB, int dstRB, int maskRB) {
  CallEntryHook();
  if (rows <= 0 || cols <= 0) return;
  // Whole bytes of the bit offset move the pointer once, and the remainder is added to each
  // column: an offset of 13 is one byte and bit 5.
  src += srcBitOffset / 8;
  dst += dstBitOffset / 8;
  const int sBit = srcBitOffset % 8, dBit = dstBitOffset % 8;
  for (int r = 0; r < rows; ++r, src += srcRB, dst += dstRB, mask += maskRB) {
    for (int j = 0; j < cols; ++j) {
      // One bit cannot hold partial coverage, so the mask is cut at its middle: 128 and up writes
      // the pixel, and anything lower leaves it.
      if (mask[j] < 128) continue;
      const int sb = sBit + j, db = dBit + j;
      // The leftmost pixel sits in the highest bit of a byte, so column 5 is read by a shift of 2
      // and written through the mask 0x80 >> 5 = 0x04.
      const bool bit = (src[sb >> 3] >> (7 - (sb & 7))) & 1;
      const uint8_t m = uint8_t(0x80 >> (db & 7));
      uint8_t& out = dst[db >> 3];
      // op is a template argument, so these tests are settled at compile time and cost nothing per
      // pixel.
      if (op == BitOp::kCopy) out = bit ? (out | m) : (out & ~m);
      if (op == BitOp::kSet && bit) out |= m;
      if (op == BitOp::kClear && !bit) out &= uint8_t(~m);
    }
  }
}

}  // namespace

void BitMaskedCopy(const uint8_t* srcBits, uint8_t* dstBits, const uint8_t* mask, BlendCount rows,
                   BlendCount cols, int16_t srcBitOffset, int16_t dstBitOffset, BlendRowBytes srcRB,
                   BlendRowBytes dstRB, BlendRowBytes maskRB) {
  BitMasked<BitOp::kCopy>(srcBits, dstBits, mask, rows, cols, srcBitOffset, dstBitOffset, srcRB,
                          dstRB, maskRB);
}

void BitMaskedSet(const uint8_t* srcBits, uint8_t* dstBits, const uint8_t* mask, BlendCount rows,
                  BlendCount cols, int16_t srcBitOffset, int16_t dstBitOffset, BlendRowBytes srcRB,
                  BlendRowBytes dstRB, BlendRowBytes maskRB) {
  BitMasked<BitOp::kSet>(srcBits, dstBits, mask, rows, cols, srcBitOffset, dstBitOffset, srcRB,
                         dstRB, maskRB);
}

void BitMaskedClear(const uint8_t* srcBits, uint8_t* dstBits, const uint8_t* mask, BlendCount rows,
                    BlendCount cols, int16_t srcBitOffset, int16_t dstBitOffset,
                    BlendRowBytes srcRB, BlendRowBytes dstRB, BlendRowBytes maskRB) {
  BitMasked<BitOp::kClear>(srcBits, dstBits, mask, rows, cols, srcBitOffset, dstBitOffset, srcRB,
                           dstRB, maskRB);
}

// ---- Darken, lighten, multiply, screen ----

namespace {

// The comparison comes first so that Mul1 gets a difference that is not negative. For s = 50, d =
// 150 and k = 128 the sample drops by 50 to 100.
constexpr auto DarkenStep = [](int s, int d, int k) { return s < d ? d - Mul1(k, d - s) : d; };
// The mirror of DarkenStep: only a source above the destination moves it, and only upward.
constexpr auto LightenStep = [](int s, int d, int k) { return s > d ? d + Mul1(k, s - d) : d; };
// The product Mul1(s, d) is never above d, so the inner difference cannot go negative. For s =
// 128, d = 200 and k = 128 the product is 100, and the sample goes half the way, to 150.
constexpr auto MultiplyStep = [](int s, int d, int k) { return d - Mul1(k, d - Mul1(s, d)); };
// Multiplies the complements, so the target is never below d; ScreenStep relies on that when it
// subtracts d.
constexpr auto ScreenTarget = [](int s, int d) { return 255 - Mul1(255 - s, 255 - d); };
constexpr auto ScreenStep = [](int s, int d, int k) { return d + Mul1(k, ScreenTarget(s, d) - d); };

// Overlay and hard light targets; 2d, 2s and 2(255 - d) are bytes.
constexpr auto OverlayTarget = [](int s, int d) {
  // The destination chooses the half: the dark one multiplies and the light one screens. The
  // doubled value stays within a byte because it is at most 254 on both sides. For s = 100 and d =
  // 64 the target is Mul1(100, 128) = 50.
  return d < 128 ? Mul1(s, (2 * d) & 255) : 255 - Mul1(255 - s, (2 * (255 - d)) & 255);
};
constexpr auto HardLightTarget = [](int s, int d) {
  // The same two halves, chosen by the source. At s = 128 the factor is 511 - 256 = 255, which
  // gives back d, so mid grey changes nothing.
  return s < 128 ? Mul1((2 * s) & 255, d) : 255 - Mul1((511 - 2 * s) & 255, 255 - d);
};
constexpr auto SoftLightStep = [](int s, int d, int k) {
  // The source sets the direction and strength, and a table indexed by d sets how far that sample
  // can move. At s = 128 the strength is 0; at s = 0 it is 255, the full drop from the table.
  return s >= 128 ? d + Mul1(Mul1((2 * (s - 128)) & 255, SoftLightLiftTable[d]), k)
                  : d - Mul1(Mul1((255 - 2 * s) & 255, SoftLightDropTable[d]), k);
};

// A masked routine and its constant form from one per-sample step.
template <class Step>
void Masked(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int rows, int cols, int srcRB,
            int dstRB, int maskRB, Step step) {
  CallEntryHook();
  ForEach3(src, dst, mask, rows, cols, srcRB, dstRB, maskRB, step);
}

// The mask is walked as the source plane, and the wrapper puts the arguments back in the order
// colour, destination, mask, so a step written for Masked serves here unchanged.
template <class Step>
void MaskedConstant(int colour, uint8_t* dst, const uint8_t* mask, int rows, int cols, int dstRB,
                    int maskRB, Step step) {
  CallEntryHook();
  ForEach2(mask, dst, rows, cols, maskRB, dstRB,
           [colour, step](int k, int d) { return step(colour, d, k); });
}

template <class Step>
void Pair(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcRB, int dstRB, Step step) {
  CallEntryHook();
  ForEach2(src, dst, rows, cols, srcRB, dstRB, step);
}

}  // namespace

// The step is a macro argument, so a lambda given here may hold commas only inside parentheses; a
// bare comma would split it in two.
#define LUMI_MASKED(name, step)                                                                \
  void name(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,            \
            BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB, BlendRowBytes maskRB) { \
    Masked(src, dst, mask, rows, cols, srcRB, dstRB, maskRB, step);                            \
  }
// Takes the same kind of step as LUMI_MASKED, so a constant colour gives the same result as a
// plane filled with it when both name one step.
#define LUMI_MASKED_CONSTANT(name, step)                                                         \
  void name(uint8_t colour, uint8_t* dst, const uint8_t* mask, BlendCount rows, BlendCount cols, \
            BlendRowBytes dstRB, BlendRowBytes maskRB) {                                         \
    MaskedConstant(colour, dst, mask, rows, cols, dstRB, maskRB, step);                          \
  }
// The step gets only source and destination, and its result is stored outright, without a mask.
#define LUMI_PAIR(name, step)                                                   \
  void name(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols, \
            BlendRowBytes srcRB, BlendRowBytes dstRB) {                         \
    Pair(src, dst, rows, cols, srcRB, dstRB, step);                             \
  }

// The threshold routines in this list do not mix: from a mask of 128 up they store the source, and
// below that they keep the destination. The overlay and hard light steps compute the full target
// first and then move toward it by the mask.
LUMI_MASKED(MaskedDarken, DarkenStep)
LUMI_MASKED_CONSTANT(MaskedDarkenConstant, DarkenStep)
LUMI_MASKED(MaskedLighten, LightenStep)
LUMI_MASKED_CONSTANT(MaskedLightenConstant, LightenStep)
LUMI_MASKED(MaskedMultiply, MultiplyStep)
LUMI_MASKED_CONSTANT(MaskedMultiplyConstant, MultiplyStep)
LUMI_PAIR(Multiply, [](int s, int d) { return Mul1(s, d); })
LUMI_MASKED(MaskedScreen, ScreenStep)
LUMI_MASKED_CONSTANT(MaskedScreenConstant, ScreenStep)
LUMI_PAIR(Screen, ScreenTarget)
LUMI_PAIR(Maximum, [](int s, int d) { return std::max(s, d); })
LUMI_PAIR(Minimum, [](int s, int d) { return std::min(s, d); })
LUMI_MASKED(MaskedThresholdCopy, [](int s, int d, int k) { return k >= 128 ? s : d; })
LUMI_MASKED_CONSTANT(MaskedThresholdFill, [](int s, int d, int k) { return k >= 128 ? s : d; })
LUMI_PAIR(Difference, [](int s, int d) { return std::abs(s - d); })
LUMI_MASKED(MaskedOverlay,
            [](int s, int d, int k) { return MoveToward(d, OverlayTarget(s, d), k); })
LUMI_MASKED_CONSTANT(MaskedOverlayConstant,
                     [](int s, int d, int k) { return MoveToward(d, OverlayTarget(s, d), k); })
LUMI_PAIR(Overlay, OverlayTarget)
LUMI_MASKED(MaskedHardLight,
            [](int s, int d, int k) { return MoveToward(d, HardLightTarget(s, d), k); })
LUMI_PAIR(HardLight, HardLightTarget)
void MaskedSoftLight(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                     BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                     BlendRowBytes maskRB) {
  CallEntryHook();
  // The soft light step itself, with the mask as m.
  BlendStepRows(BlendStep::SoftLight,
                RowsParams(src, dst, mask, rows, cols, srcRB, dstRB, maskRB, 255));
}
// SoftLight is the masked step with the mask fixed at 255. DivideInPlace takes the destination as
// numerator; Div1 answers before dividing when d is 0 or s is not above d, so a source of 0 does
// not divide by zero.
LUMI_PAIR(SoftLight, [](int s, int d) { return SoftLightStep(s, d, 255); })
LUMI_PAIR(ExclusiveOr, [](int s, int d) { return s ^ d; })
LUMI_PAIR(DivideInPlace, [](int s, int d) { return Div1(d, s); })

void MaskedSoftLightConstant(uint8_t colour, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                             BlendCount cols, BlendRowBytes dstRB, BlendRowBytes maskRB) {
  // A strength of 2 * (128 - 128) = 0 would change no sample, so the walk is skipped, but the
  // entry hook still runs as for other colours.
  if (colour == 128) {
    CallEntryHook();
    return;
  }
  MaskedConstant(colour, dst, mask, rows, cols, dstRB, maskRB, SoftLightStep);
}

void MaskedHardLightConstant(uint8_t colour, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                             BlendCount cols, BlendRowBytes dstRB, BlendRowBytes maskRB) {
  // A constant source settles the choice of half once for the whole rectangle, so the work goes to
  // the cell of one simpler mode. Colour 255 screens with 255, and colour 127 multiplies by 254.
  // The hook is left to the routine that is called.
  if (colour >= 128)
    blnd::MaskedScreenConstant::Call(uint8_t(2 * colour - 255), dst, mask, rows, cols, dstRB,
                                     maskRB);
  else
    blnd::MaskedMultiplyConstant::Call(uint8_t(2 * colour), dst, mask, rows, cols, dstRB, maskRB);
}

void SoftLightOpacity(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                      BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t opacity) {
  const int o = opacity;
  // The opacity stands where a masked form has its mask value, the same for every sample.
  Pair(src, dst, rows, cols, srcRB, dstRB, [o](int s, int d) { return SoftLightStep(s, d, o); });
}

void WeightedMix(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                 BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t weight) {
  const int w = weight;
  // The weight is the share the old destination keeps: 255 leaves it and 0 copies the source. For
  // s = 200, d = 100 and w = 51 the parts are 160 and 20, which gives 180.
  Pair(src, dst, rows, cols, srcRB, dstRB,
       [w](int s, int d) { return Mul1(255 - w, s) + Mul1(w, d); });
}

// ---- Exact-rounding variants (no hook call) ----

void MaskedNormalOpacity(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                         BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                         BlendRowBytes maskRB, uint8_t opacity) {
  // f = Div255(o x k); f == 255 ? s : MoveTowardExact(d, s, f), which is the
  // normal step with the mask scaled by the opacity.
  BlendStepRows(BlendStep::Normal, RowsParams(src, dst, mask, rows, cols, srcRB, dstRB, maskRB, opacity));
}

void MultiplyOpacity(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                     BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t opacity) {
  const int o = opacity;
  // MultiplyStep with the opacity as k. Both products are of two bytes, as Div255 requires,
  // because the inner difference lies between 0 and d.
  ForEach2(src, dst, rows, cols, srcRB, dstRB,
           [o](int s, int d) { return d - Div255(o * (d - Div255(s * d))); });
}

void ScreenOpacity(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                   BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t opacity) {
  const int o = opacity;
  // ScreenTarget is at least d, so the value given to Div255 is not negative.
  ForEach2(src, dst, rows, cols, srcRB, dstRB,
           [o](int s, int d) { return d + Div255((ScreenTarget(s, d) - d) * o); });
}

void OverlayOpacity(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                    BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t opacity) {
  // Moving by 0 would write back the same values, so the walk is skipped.
  if (opacity == 0) return;
  const int o = opacity;
  ForEach2(src, dst, rows, cols, srcRB, dstRB, [o](int s, int d) {
    // In the dark half 2 * s * d is divided once, as a whole: s = 100 and d = 64 give 12800, which
    // rounds to 50.
    const int t = d < 128 ? Round255(2 * s * d) : 255 - Mul1((2 * (255 - d)) & 255, 255 - s);
    return MoveTowardExact(d, t, o);
  });
}

void HardLightOpacity(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                      BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t opacity) {
  if (opacity == 0) return;
  const int o = opacity;
  ForEach2(src, dst, rows, cols, srcRB, dstRB, [o](int s, int d) {
    // As in OverlayOpacity, but the source chooses the half, and the light half uses the factor of
    // HardLightTarget.
    const int t = s < 128 ? Round255(2 * s * d) : 255 - Mul1((511 - 2 * s) & 255, 255 - d);
    return MoveTowardExact(d, t, o);
  });
}

// ---- Coverage and alpha arithmetic ----

void CoverageUnion(uint8_t* p, uint8_t* q, BlendCount rows, BlendCount cols, BlendRowBytes pRB,
                   BlendRowBytes qRB) {
  CoverageUnionRows(p, q, rows, cols, pRB, qRB);
}

void CoverageRemove(uint8_t* p, uint8_t* q, BlendCount rows, BlendCount cols, BlendRowBytes pRB,
                    BlendRowBytes qRB) {
  for (int r = 0; r < rows; ++r, p += pRB, q += qRB)
    for (int j = 0; j < cols; ++j) {
      // Takes the coverage p out of q. Afterwards p is only a flag: 255 where it was full or where
      // q was brought down to 0, and 0 elsewhere.
      const int pv = p[j];
      if (pv == 0) continue;
      if (pv == 255) {
        q[j] = 0;
      } else if (q[j] > 0) {
        // For p = 128 and q = 200 this leaves 100 in q and clears p. For p = 200 and q = 2 it
        // rounds to 0, so p becomes 255. The flag reads the new q, so the order of the two lines
        // matters.
        q[j] = uint8_t(Round255((255 - pv) * q[j]));
        p[j] = q[j] == 0 ? 255 : 0;
      } else {
        p[j] = 0;
      }
    }
}

// The output sits between the two inputs in the argument list. The step sees only a and b; the old
// content of out is not read.
#define LUMI_COVERAGE(name, step)                                                               \
  void name(const uint8_t* a, uint8_t* out, const uint8_t* b, BlendCount rows, BlendCount cols, \
            BlendRowBytes aRB, BlendRowBytes outRB, BlendRowBytes bRB) {                        \
    CallEntryHook();                                                                            \
    ForEachOut(a, out, b, rows, cols, aRB, outRB, bRB, step);                                   \
  }

#define LUMI_COVERAGE_DIVIDE(name, neutral)                                                     \
  void name(const uint8_t* a, uint8_t* out, const uint8_t* b, BlendCount rows, BlendCount cols, \
            BlendRowBytes aRB, BlendRowBytes outRB, BlendRowBytes bRB) {                        \
    CallEntryHook();                                                                            \
    CoverageDivideRows(neutral, a, out, b, rows, cols, aRB, outRB, bRB);                        \
  }

// The three names differ in the value that stands for no ink. The multiplying forms move a toward
// 0, 255 or 128 as b falls, and b = 255 gives a back unchanged.
LUMI_COVERAGE_DIVIDE(DivideBlack, CoverageNeutral::kBlack)
LUMI_COVERAGE_DIVIDE(DivideWhite, CoverageNeutral::kWhite)
LUMI_COVERAGE_DIVIDE(DivideGrey, CoverageNeutral::kGrey)
LUMI_COVERAGE(MultiplyBlack, [](int a, int b) { return Mul1(a, b); })
LUMI_COVERAGE(MultiplyWhite, [](int a, int b) { return 255 - Mul1(255 - a, b); })
LUMI_COVERAGE(MultiplyGrey, [](int a, int b) {
  // Each side works on a distance from 128 that is not negative. With b = 51, 228 becomes 128 + 20
  // = 148 and 28 becomes 28 + 80 = 108, both 20 away from grey.
  return a >= 128 ? 128 + Mul1(b, a - 128) : a + Mul1(255 - b, 128 - a);
})

void BlendAndShare(const uint8_t* src, uint8_t* dst, uint8_t* weight, BlendCount rows,
                   BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                   BlendRowBytes weightRB) {
  CallEntryHook();
  for (int r = 0; r < rows; ++r, src += srcRB, dst += dstRB, weight += weightRB)
    for (int j = 0; j < cols; ++j) {
      // A weight of 255 copies the source and stays 255, and a weight of 0 leaves both planes
      // alone.
      const int w = weight[j];
      if (w == 255) {
        dst[j] = src[j];
      } else if (w > 0) {
        // h is the source's part of the mix, and the weight becomes its share of the result. For w
        // = 128, source 200 and destination 100, h is 100, the sum is 150 and the new weight is
        // 170.
        const int h = Mul1(w, src[j]);
        const int d = h + Mul1(255 - w, dst[j]);
        dst[j] = uint8_t(d);
        // When the sum is 0, h is 0 as well, and Div1 answers 0 without dividing.
        weight[j] = uint8_t(Div1(h, d));
      }
    }
}

// The third plane weighs the destination: 0 takes the source and 255 keeps the old value. Both
// mixes start at the smaller sample and add upward, so Mul1 gets no negative difference. With w =
// 51, s = 100 and d = 200 give 120, and the samples exchanged give 180.
LUMI_MASKED(InterpolateByDestWeight, [](int s, int d, int w) {
  if (w == 0) return s;
  if (w == 255) return d;
  if (d < s) return d + Mul1(255 - w, s - d);
  if (s < d) return s + Mul1(w, d - s);
  return d;
})

// ---- Toning ----

namespace {

// The toning routines are their general steps with the mask as m (a mask of
// 0 leaves the sample as it is in both).
void Tone(BlendStep step, uint8_t* dst, const uint8_t* mask, int rows, int cols, int dstRB,
          int maskRB) {
  CallEntryHook();
  // There is no source plane, so a step passed to Tone must work from the destination and mask
  // alone.
  BlendStepRows(step, RowsParams(nullptr, dst, mask, rows, cols, 0, dstRB, maskRB, 255));
}

}  // namespace

void DodgeHighlights(uint8_t* dst, const uint8_t* mask, BlendCount rows, BlendCount cols,
                     BlendRowBytes dstRB, BlendRowBytes maskRB) {
  Tone(BlendStep::DodgeHighlights, dst, mask, rows, cols, dstRB, maskRB);
}

void BurnShadows(uint8_t* dst, const uint8_t* mask, BlendCount rows, BlendCount cols,
                 BlendRowBytes dstRB, BlendRowBytes maskRB) {
  Tone(BlendStep::BurnShadows, dst, mask, rows, cols, dstRB, maskRB);
}

void DodgeMidtones(uint8_t* dst, const uint8_t* mask, BlendCount rows, BlendCount cols,
                   BlendRowBytes dstRB, BlendRowBytes maskRB) {
  Tone(BlendStep::DodgeMidtones, dst, mask, rows, cols, dstRB, maskRB);
}

void BurnMidtones(uint8_t* dst, const uint8_t* mask, BlendCount rows, BlendCount cols,
                  BlendRowBytes dstRB, BlendRowBytes maskRB) {
  Tone(BlendStep::BurnMidtones, dst, mask, rows, cols, dstRB, maskRB);
}

void MaskedDesaturate(uint8_t* dst, const uint8_t* mask, BlendCount rows, BlendCount cols,
                      BlendRowBytes dstRB, BlendRowBytes maskRB) {
  CallEntryHook();
  ForEach2(mask, dst, rows, cols, maskRB, dstRB, [](int k, int d) {
    if (k == 0) return d;
    // A full mask moves the sample half the way to 128: 200 drops by 200 / 2 - 64 = 36 to 164, and
    // 28 rises by 50 to 78.
    return d >= 128 ? d - Mul1(d / 2 - 64, k) : d + Mul1((128 - d) / 2, k);
  });
}

// ---- Lookup tables, noise threshold and scaled arithmetic ----

void SetBlendLut(int16_t index, const uint8_t* table) {
  // Overwrites one row of the shared bank, so later calls of the MultiplyBy routines with this
  // index use the new table. The table must hold 256 bytes.
  CallCopyBytes(table, BlendLutBankRow(index), 256);
}

void MultiplyByLut(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                   BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t index) {
  CallEntryHook();
  const uint8_t* lut = BlendLutBankRow(index);
  // The source sample is only an index; the table entry it selects is the factor for the
  // destination.
  ForEach2(src, dst, rows, cols, srcRB, dstRB, [lut](int s, int d) { return Mul1(lut[s], d); });
}

void MultiplyByLumLut3(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dst,
                       BlendCount rows, BlendCount cols, BlendRowBytes rgbRB, BlendRowBytes dstRB,
                       int16_t index) {
  CallEntryHook();
  // The row is looked up once, and each pixel's luminosity picks the factor. Masking the index
  // with 255 keeps it inside the 256-byte row.
  const uint8_t* lut = BlendLutBankRow(index);
  for (int row = 0; row < rows; ++row, r += rgbRB, g += rgbRB, b += rgbRB, dst += dstRB)
    for (int j = 0; j < cols; ++j)
      dst[j] = uint8_t(Mul1(lut[Luminance(r[j], g[j], b[j]) & 255], dst[j]));
}

void MultiplyByLumLut4(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                       const uint8_t* fourth, uint8_t* dst, BlendCount rows, BlendCount cols,
                       BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t index) {
  CallEntryHook();
  const uint8_t* lut = BlendLutBankRow(index);
  for (int row = 0; row < rows;
       ++row, first += srcRB, second += srcRB, third += srcRB, fourth += srcRB, dst += dstRB)
    for (int j = 0; j < cols; ++j) {
      // The fourth plane scales the luminosity before the lookup, not the factor after it: a
      // luminosity of 200 with a fourth sample of 128 reads entry 100.
      const int lum = Mul1(Luminance(first[j], second[j], third[j]) & 255, fourth[j]);
      dst[j] = uint8_t(Mul1(lut[lum], dst[j]));
    }
}

void DitherThresholdMask(uint8_t* mask, int16_t vOrigin, int16_t hOrigin, BlendCount rows,
                         BlendCount cols, BlendRowBytes rowBytes) {
  CallEntryHook();
  const uint8_t* noise = NoiseGrid();
  for (int r = 0; r < rows; ++r, mask += rowBytes) {
    // The grid repeats every 128 rows and columns. Adding the origin ties the pattern to a
    // position rather than to this rectangle, so adjoining rectangles continue it without a seam.
    // The & 127 also wraps negative positions: -1 reads row 127.
    const uint8_t* noiseRow = noise + ((vOrigin + r) & 127) * 128;
    for (int j = 0; j < cols; ++j) {
      const int k = mask[j];
      // A mask of 0 is left out because a noise value of 0 would otherwise turn it into 255. Other
      // values become 255 when they reach the noise value, so higher coverage turns on more
      // pixels.
      if (k != 0) mask[j] = k < noiseRow[(hOrigin + j) & 127] ? 0 : 255;
    }
  }
}

namespace {

// (value) x 1000 / scale plus offset, clamped. A scale of 0, which a plug-in
// can pass, leaves the destination as it is.
template <class Combine>
void Scaled(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcRB, int dstRB, int scale,
            int offset, Combine combine) {
  CallEntryHook();
  if (scale == 0) return;
  // A scale of 1000 is a factor of 1, so this branch gives the same result without a division per
  // sample.
  if (scale == 1000) {
    ForEach2(src, dst, rows, cols, srcRB, dstRB,
             [=](int s, int d) { return Clamp255(combine(s, d) + offset); });
  } else {
    // The division truncates toward zero before the offset is added. A sum of 300 with scale 2000
    // and offset 10 gives 150 + 10 = 160.
    ForEach2(src, dst, rows, cols, srcRB, dstRB,
             [=](int s, int d) { return Clamp255(combine(s, d) * 1000 / scale + offset); });
  }
}

}  // namespace

void AddScaled(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
               BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t scale, int16_t offset) {
  // The sum can reach 510; a scale of 2000 turns it into the average, and a smaller one relies on
  // the clamp.
  Scaled(src, dst, rows, cols, srcRB, dstRB, scale, offset, [](int s, int d) { return s + d; });
}

void SubtractScaled(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                    BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t scale, int16_t offset) {
  // The source is taken from the destination, so the difference may be negative and clamps to 0
  // unless the offset lifts it: d = 100, s = 150, scale 1000 and offset 128 give 78.
  Scaled(src, dst, rows, cols, srcRB, dstRB, scale, offset, [](int s, int d) { return d - s; });
}
