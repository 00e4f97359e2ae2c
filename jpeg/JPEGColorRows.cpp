#include "jpeg/JPEGColorRows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/JPEGColorRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_JPEG_COLOUR_ROWS_ONCE
#define LUMI_JPEG_COLOUR_ROWS_ONCE

namespace {

void OneRow(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
            uint8_t* out, size_t from, size_t columns) {
  size_t x = from;
  for (; x + 1 < columns; x += 2) {
    uint32_t wb = t.cb[cb[x >> 1]], wr = t.cr[cr[x >> 1]];
    YCbCrToRGB(wb, wr, y[x], out + 3 * x);
    YCbCrToRGB(wb, wr, y[x + 1], out + 3 * x + 3);
  }
  if (x < columns) YCbCrToRGB(t, y[x], cb[x >> 1], cr[x >> 1], out + 3 * x);
}

// Encoder terms; every numerator is positive, so the division is a shift.
inline int32_t LumaSum(int r, int g, int b) { return 19595 * r + 38470 * g + 7471 * b; }
inline uint8_t LumaOf(int32_t sum) { return uint8_t((sum + 32768) >> 16); }

void EncodeRow(const uint8_t* rgb, size_t from, size_t columns, bool pairs, bool blend, uint8_t* y,
               uint8_t* cb, uint8_t* cr) {
  for (size_t x = from; x < columns; ++x) {
    const uint8_t* p = rgb + 3 * x;
    y[x] = LumaOf(LumaSum(p[0], p[1], p[2]));
  }
  const size_t chroma = pairs ? (columns + 1) / 2 : columns;
  for (size_t j = pairs ? from / 2 : from; j < chroma; ++j) {
    int32_t b, r;
    const uint8_t* p = rgb + 3 * (pairs ? 2 * j : j);
    if (!pairs || !blend) {
      b = (11338240 - 44233 * p[0]) / 1024 + (22347264 - 86839 * p[1]) / 1024 + 128 * p[2];
      r = 128 * p[0] + (28179968 - 109756 * p[1]) / 1024 + (5505536 - 21316 * p[2]) / 1024;
    } else {
      const int32_t sr = p[0] + p[3], sg = p[1] + p[4], sb = p[2] + p[5];
      b = (11338240 - 22117 * sr) / 1024 + (22347264 - 43419 * sg) / 1024 + 64 * sb;
      r = 64 * sr + (28179968 - 54878 * sg) / 1024 + (5505536 - 10658 * sb) / 1024;
    }
    cb[j] = uint8_t(b >> 8);
    cr[j] = uint8_t(r >> 8);
  }
}

}  // namespace

void RGBRowToYCbCrReference(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y,
                            uint8_t* cb, uint8_t* cr) {
  EncodeRow(rgb, 0, columns, pairs, blend, y, cb, cr);
}

void FullChromaRowToRGBReference(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb,
                                 const uint8_t* cr, uint8_t* out, size_t columns) {
  for (size_t x = 0; x < columns; ++x) YCbCrToRGB(t, y[x], cb[x], cr[x], out + 3 * x);
}

void HalfChromaRowsToRGBReference(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                                  const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                                  size_t columns) {
  OneRow(t, y0, cb, cr, out0, 0, columns);
  if (y1 != nullptr) OneRow(t, y1, cb, cr, out1, 0, columns);
}

#endif  // LUMI_JPEG_COLOUR_ROWS_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_colour {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void Rows(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
          const uint8_t* cr, uint8_t* out0, uint8_t* out1, size_t columns) {
  HalfChromaRowsToRGBReference(t, y0, y1, cb, cr, out0, out1, columns);
}
void Encode(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  EncodeRow(rgb, 0, columns, pairs, blend, y, cb, cr);
}
void FullRow(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
             size_t columns) {
  FullChromaRowToRGBReference(t, y, cb, cr, out, columns);
}
void Average(uint8_t* first, const uint8_t* second, size_t n) {
  for (size_t x = 0; x < n; ++x) first[x] = uint8_t((first[x] + second[x] + 1) >> 1);
}
#else
using D32 = hn::ScalableTag<uint32_t>;        // one chrominance sample a lane
using D16 = hn::Repartition<int16_t, D32>;    // one pixel a lane
using D8 = hn::Rebind<uint8_t, D16>;          // pixels as bytes
using D8Chroma = hn::Rebind<uint8_t, D32>;    // chrominance samples as bytes

// The pixel pair of each chrominance lane: its low 16 bits twice.
HWY_INLINE hn::Vec<D16> Pairs(hn::Vec<D32> x) {
  return hn::BitCast(D16(), hn::Or(hn::ShiftLeft<16>(x), hn::And(x, hn::Set(D32(), 0xFFFFu))));
}

// The packed words of the tables for each chrominance lane, and the terms
// they give: blue and red the low halves, green the sum's top.
HWY_INLINE void ChromaTerms(hn::Vec<D32> b, hn::Vec<D32> r, hn::Vec<D32>& red, hn::Vec<D32>& green,
                            hn::Vec<D32>& blue) {
  const D32 d32;
  const hn::RebindToSigned<D32> di;
  const auto mask = hn::Set(d32, 0xFFFF0000u);
  const auto wb = hn::Add(
      hn::And(hn::Add(hn::Mul(b, hn::Set(d32, kCbGreenFactor)), hn::Set(d32, kCbGreenOffset)), mask),
      hn::ShiftRight<16>(hn::Add(hn::Mul(b, hn::Set(d32, kCbBlueFactor)), hn::Set(d32, kCbBlueOffset))));
  const auto wr = hn::Add(
      hn::And(hn::Add(hn::Mul(r, hn::Set(d32, kCrGreenFactor)), hn::Set(d32, kCrGreenOffset)), mask),
      hn::ShiftRight<16>(hn::Add(hn::Mul(r, hn::Set(d32, kCrRedFactor)), hn::Set(d32, kCrRedOffset))));
  blue = hn::BitCast(d32, hn::ShiftRight<16>(hn::BitCast(di, hn::ShiftLeft<16>(wb))));
  red = hn::BitCast(d32, hn::ShiftRight<16>(hn::BitCast(di, hn::ShiftLeft<16>(wr))));
  green = hn::BitCast(d32, hn::ShiftRight<20>(hn::BitCast(di, hn::Add(wb, wr))));
}

void FullRow(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
             size_t columns) {
  const D32 d32;
  const D8Chroma d8c;
  const hn::RebindToSigned<D32> di;
  const size_t n = hn::Lanes(d32);
  size_t x = 0;
  for (; x + n <= columns; x += n) {
    hn::Vec<D32> red, green, blue;
    ChromaTerms(hn::PromoteTo(d32, hn::LoadU(d8c, cb + x)), hn::PromoteTo(d32, hn::LoadU(d8c, cr + x)), red, green,
                blue);
    const auto luma = hn::PromoteTo(d32, hn::LoadU(d8c, y + x));
    // Each sum clamped to a sample.
    hn::StoreInterleaved3(hn::DemoteTo(d8c, hn::BitCast(di, hn::Add(luma, red))),
                          hn::DemoteTo(d8c, hn::BitCast(di, hn::Sub(luma, green))),
                          hn::DemoteTo(d8c, hn::BitCast(di, hn::Add(luma, blue))), d8c, out + 3 * x);
  }
  FullChromaRowToRGBReference(t, y + x, cb + x, cr + x, out + 3 * x, columns - x);
}

HWY_INLINE void StoreRow(const uint8_t* y, uint8_t* out, hn::Vec<D16> red, hn::Vec<D16> green,
                         hn::Vec<D16> blue) {
  const D16 d16;
  const D8 d8;
  const auto luma = hn::PromoteTo(d16, hn::LoadU(d8, y));
  hn::StoreInterleaved3(hn::DemoteTo(d8, hn::Add(luma, red)), hn::DemoteTo(d8, hn::Sub(luma, green)),
                        hn::DemoteTo(d8, hn::Add(luma, blue)), d8, out);
}

void Rows(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
          const uint8_t* cr, uint8_t* out0, uint8_t* out1, size_t columns) {
  const D32 d32;
  const D8Chroma d8c;
  const size_t n = hn::Lanes(d32);
  size_t i = 0;  // chrominance sample
  for (; 2 * (i + n) <= columns; i += n) {
    hn::Vec<D32> red, green, blue;
    ChromaTerms(hn::PromoteTo(d32, hn::LoadU(d8c, cb + i)), hn::PromoteTo(d32, hn::LoadU(d8c, cr + i)), red, green,
                blue);
    const auto red2 = Pairs(red), green2 = Pairs(green), blue2 = Pairs(blue);
    StoreRow(y0 + 2 * i, out0 + 6 * i, red2, green2, blue2);
    if (y1 != nullptr) StoreRow(y1 + 2 * i, out1 + 6 * i, red2, green2, blue2);
  }
  // The rest as the reference does it.
  const size_t x = 2 * i;
  OneRow(t, y0, cb, cr, out0, x, columns);
  if (y1 != nullptr) OneRow(t, y1, cb, cr, out1, x, columns);
}

// --- Encoding ---------------------------------------------------------------------

using V32 = hn::Vec<D32>;

HWY_INLINE V32 Term(V32 sample, int32_t base, uint32_t factor) {
  // (base - factor x sample) / 1024 with a positive numerator
  const D32 d;
  return hn::ShiftRight<10>(hn::Sub(hn::Set(d, uint32_t(base)), hn::Mul(sample, hn::Set(d, factor))));
}

HWY_INLINE V32 Luma(V32 r, V32 g, V32 b) {
  const D32 d;
  const V32 sum = hn::Add(hn::Add(hn::Mul(r, hn::Set(d, 19595u)), hn::Mul(g, hn::Set(d, 38470u))),
                          hn::Add(hn::Mul(b, hn::Set(d, 7471u)), hn::Set(d, 32768u)));
  return hn::ShiftRight<16>(sum);
}

// The sums of products of the 16-bit halves of each lane: a's low half times
// b's plus a's high half times b's.
HWY_INLINE V32 PairwiseProducts(V32 a, V32 b) {
  const hn::RebindToSigned<D32> di;
  const hn::Repartition<int16_t, D32> d16;
  auto odd = hn::Zero(di);
  const auto even = hn::ReorderWidenMulAccumulate(di, hn::BitCast(d16, a), hn::BitCast(d16, b), hn::Zero(di), odd);
  return hn::BitCast(D32(), hn::RearrangeToOddPlusEven(even, odd));
}

// The luminance of pixel pairs (each lane holds two pixels' samples, the
// first in its low half; ro and bo are r2 and b2 shifted down by 16), the
// first pixel's in the low half of each lane: the same sums as Luma, as
// 19595 r - 27066 g + (g << 16) and 7471 b + 256 x 128, each pair of
// products in one step.
HWY_INLINE V32 PairLuma(V32 r2, V32 g2, V32 b2, V32 ro, V32 bo) {
  const D32 d;
  const hn::Repartition<uint16_t, D32> d16;
  const V32 redGreen = hn::Set(d, uint32_t(uint16_t(-27066)) << 16 | 19595u);
  const V32 blueRound = hn::Set(d, uint32_t(256) << 16 | 7471u);
  const V32 half = hn::Set(d, uint32_t(128) << 16);
  const V32 highHalf = hn::Set(d, 0xFFFF0000u);
  // Low halves from the first arguments' low halves, high ones from the second's.
  const auto join = [&](V32 low, V32 high) HWY_ATTR {
    return hn::BitCast(d, hn::OddEven(hn::BitCast(d16, high), hn::BitCast(d16, low)));
  };
  const V32 ge16 = hn::ShiftLeft<16>(g2);  // the first green in the high half
  const V32 first = hn::Add(hn::Add(PairwiseProducts(join(r2, ge16), redGreen),
                                    PairwiseProducts(join(b2, half), blueRound)), ge16);
  const V32 go16 = hn::And(g2, highHalf);  // the second green in the high half
  const V32 second = hn::Add(hn::Add(PairwiseProducts(join(ro, g2), redGreen),
                                     PairwiseProducts(join(bo, half), blueRound)), go16);
  return hn::Or(hn::ShiftRight<16>(first), hn::And(second, highHalf));
}

// Cb and Cr of single pixels (or pair sums, with the halved factors).
HWY_INLINE void Chroma(V32 r, V32 g, V32 b, bool sums, V32& cbOut, V32& crOut) {
  const hn::RebindToSigned<D32> di;
  V32 vb, vr;
  if (sums) {
    // Sums below 2^9, so each product is one 16-bit step: 43419 = 65536 -
    // 22117 and 54878 = 65536 - 10658.
    const D32 d;
    const V32 g16 = hn::ShiftLeft<16>(g);
    const V32 small1 = hn::Set(d, 22117u), small2 = hn::Set(d, 10658u);
    const auto term = [&](uint32_t base, V32 product) HWY_ATTR {
      return hn::ShiftRight<10>(hn::Sub(hn::Set(d, base), product));
    };
    const auto termPlus = [&](uint32_t base, V32 product) HWY_ATTR {
      return hn::ShiftRight<10>(hn::Add(hn::Sub(hn::Set(d, base), g16), product));
    };
    vb = hn::Add(hn::Add(term(11338240, PairwiseProducts(r, small1)), termPlus(22347264, PairwiseProducts(g, small1))),
                 hn::ShiftLeft<6>(b));
    vr = hn::Add(hn::Add(hn::ShiftLeft<6>(r), termPlus(28179968, PairwiseProducts(g, small2))),
                 term(5505536, PairwiseProducts(b, small2)));
  } else {
    vb = hn::Add(hn::Add(Term(r, 11338240, 44233), Term(g, 22347264, 86839)), hn::ShiftLeft<7>(b));
    vr = hn::Add(hn::Add(hn::ShiftLeft<7>(r), Term(g, 28179968, 109756)), Term(b, 5505536, 21316));
  }
  const V32 low = hn::Set(D32(), 0xFFu);
  cbOut = hn::And(hn::BitCast(D32(), hn::ShiftRight<8>(hn::BitCast(di, vb))), low);
  crOut = hn::And(hn::BitCast(D32(), hn::ShiftRight<8>(hn::BitCast(di, vr))), low);
}

void Encode(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  const D32 d32;
  const D8Chroma d8c;  // one byte a 32-bit lane
  const size_t n = hn::Lanes(d32);
  size_t x = 0;
  if (!pairs) {
    for (; x + n <= columns; x += n) {
      hn::Vec<D8Chroma> r8, g8, b8;
      hn::LoadInterleaved3(d8c, rgb + 3 * x, r8, g8, b8);
      const V32 r = hn::PromoteTo(d32, r8), g = hn::PromoteTo(d32, g8), b = hn::PromoteTo(d32, b8);
      V32 vb, vr;
      Chroma(r, g, b, false, vb, vr);
      hn::StoreU(hn::DemoteTo(d8c, hn::BitCast(hn::RebindToSigned<D32>(), Luma(r, g, b))), d8c, y + x);
      hn::StoreU(hn::DemoteTo(d8c, hn::BitCast(hn::RebindToSigned<D32>(), vb)), d8c, cb + x);
      hn::StoreU(hn::DemoteTo(d8c, hn::BitCast(hn::RebindToSigned<D32>(), vr)), d8c, cr + x);
    }
  } else {
    // 2n pixels a step: each 32-bit lane holds a pair, the first in its low half.
    const D16 d16;
    const hn::Repartition<uint16_t, D32> du16;
    const D8 d8;
    const V32 lowHalf = hn::Set(d32, 0xFFFFu);
    const hn::RebindToSigned<D32> di;
    for (; x + 2 * n <= columns; x += 2 * n) {
      hn::Vec<D8> r8, g8, b8;
      hn::LoadInterleaved3(d8, rgb + 3 * x, r8, g8, b8);
      const V32 r2 = hn::BitCast(d32, hn::PromoteTo(du16, r8));
      const V32 g2 = hn::BitCast(d32, hn::PromoteTo(du16, g8));
      const V32 b2 = hn::BitCast(d32, hn::PromoteTo(du16, b8));
      const V32 re = hn::And(r2, lowHalf), ge = hn::And(g2, lowHalf), be = hn::And(b2, lowHalf);
      const V32 ro = hn::ShiftRight<16>(r2), go = hn::ShiftRight<16>(g2), bo = hn::ShiftRight<16>(b2);
      const V32 luma = PairLuma(r2, g2, b2, ro, bo);
      hn::StoreU(hn::DemoteTo(d8, hn::BitCast(d16, luma)), d8, y + x);
      V32 vb, vr;
      if (blend) Chroma(hn::Add(re, ro), hn::Add(ge, go), hn::Add(be, bo), true, vb, vr);
      else Chroma(re, ge, be, false, vb, vr);
      hn::StoreU(hn::DemoteTo(d8c, hn::BitCast(di, vb)), d8c, cb + x / 2);
      hn::StoreU(hn::DemoteTo(d8c, hn::BitCast(di, vr)), d8c, cr + x / 2);
    }
  }
  EncodeRow(rgb, x, columns, pairs, blend, y, cb, cr);
}

void Average(uint8_t* first, const uint8_t* second, size_t n) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t x = 0;
  for (; x + lanes <= n; x += lanes)
    hn::StoreU(hn::AverageRound(hn::LoadU(d, first + x), hn::LoadU(d, second + x)), d, first + x);
  for (; x < n; ++x) first[x] = uint8_t((first[x] + second[x] + 1) >> 1);
}
#endif


}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_colour
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_jpeg_colour {
HWY_EXPORT(Rows);
HWY_EXPORT(Encode);
HWY_EXPORT(Average);
HWY_EXPORT(FullRow);
}  // namespace lumi_jpeg_colour

void FullChromaRowToRGB(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                        uint8_t* out, size_t columns) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_colour::FullRow)(t, y, cb, cr, out, columns);
}

void AverageRowInto(uint8_t* first, const uint8_t* second, size_t n) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_colour::Average)(first, second, n);
}

void RGBRowToYCbCr(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb,
                   uint8_t* cr) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_colour::Encode)(rgb, columns, pairs, blend, y, cb, cr);
}

void HalfChromaRowsToRGB(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                         const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                         size_t columns) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_colour::Rows)(t, y0, y1, cb, cr, out0, out1, columns);
}
#endif
