// Encoder side of the colour rows: RGB rows to Y, Cb and Cr, and the
// chrominance of a pair of rows averaged. On AVX-512 processors with byte
// permutes and 16-bit dot products, rows of blended pairs and of full
// chrominance take a path of their own.
#include "jpeg/JPEGColorRows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/JPEGEncoderColorRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "jpeg/JPEGQuantise.h"

#ifndef LUMI_JPEG_ENCODER_COLOUR_ROWS_ONCE
#define LUMI_JPEG_ENCODER_COLOUR_ROWS_ONCE

namespace {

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
      const uint8_t* q = 2 * j + 1 < columns ? p + 3 : p;
      const int32_t sr = p[0] + q[0], sg = p[1] + q[1], sb = p[2] + q[2];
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

#endif  // LUMI_JPEG_ENCODER_COLOUR_ROWS_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_encoder_colour {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void Encode(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  EncodeRow(rgb, 0, columns, pairs, blend, y, cb, cr);
}
void Average(uint8_t* first, const uint8_t* second, size_t n) {
  for (size_t x = 0; x < n; ++x) first[x] = uint8_t((first[x] + second[x] + 1) >> 1);
}
#else
using D32 = hn::ScalableTag<uint32_t>;        // one chrominance sample a lane
using D16 = hn::Repartition<int16_t, D32>;    // one pixel a lane
using D8 = hn::Rebind<uint8_t, D16>;          // pixels as bytes
using D8Chroma = hn::Rebind<uint8_t, D32>;    // chrominance samples as bytes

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

HWY_INLINE void EncodeInLanes(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb,
                              uint8_t* cr) {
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

#if HWY_TARGET == HWY_AVX3
// 64 pixels a step. Byte permutes put the samples straight into the 16-bit
// halves of 32-bit lanes, as the dot products take them, each sample's high
// byte zero; the results' bytes are picked out the same way.
//   Luminance: 32768 + (r, g) . (19595, 19235) + (g, b) . (19235, 7471), its
//   byte 2 (38470 = 2 x 19235 keeps every factor within 16 signed bits).
//   Chrominance of a pair: (first, second) . (f, f) is f times the pair's
//   sum; 43419 and 54878 take two steps of about half their size, and 64 times
//   a sum joins after the terms are divided. Every total is below 2^16, so
//   the sample is byte 1. A single pixel's: its colour in both halves.
// A step reads four 64-byte blocks of its 192 bytes, at 0, 48, 96 and 128:
// the luminance (and single pixels' chrominance) of 16 pixels from each, the
// chrominance of 16 pairs from the first two or the last two.

struct alignas(64) ByteIndex {
  uint8_t b[64];
};

// Lane i of 16 takes the bytes `low` and `high` of the pixel (or pair) that
// starts at from + 3 x pixels x i of the step, from the two blocks at `first`
// and `second`.
constexpr ByteIndex LaneIndex(int from, int pixels, int low, int high, int first, int second) {
  ByteIndex x{};
  const auto at = [&](int b) { return uint8_t(b - first < 64 ? b - first : 64 + b - second); };
  for (int i = 0; i < 16; ++i) {
    x.b[4 * i] = at(from + 3 * pixels * i + low);
    x.b[4 * i + 2] = at(from + 3 * pixels * i + high);
  }
  return x;
}

// Byte k of each 32-bit lane of two vectors, the first's 16 then the second's.
constexpr ByteIndex PickIndex(int k) {
  ByteIndex x{};
  for (int i = 0; i < 32; ++i) x.b[i] = uint8_t(i < 16 ? 4 * i + k : 64 + 4 * (i - 16) + k);
  return x;
}

// The luminance pairs of 16 pixels at the start of a block and 16 bytes into it.
constexpr ByteIndex kRedGreen = LaneIndex(0, 1, 0, 1, 0, 0), kGreenBlue = LaneIndex(0, 1, 1, 2, 0, 0);
constexpr ByteIndex kRedGreen16 = LaneIndex(16, 1, 0, 1, 0, 0), kGreenBlue16 = LaneIndex(16, 1, 1, 2, 0, 0);
// The two samples of each colour of 16 pairs from the blocks at 0 and 48, and
// from those at 96 and 128.
constexpr ByteIndex kPairs[2][3] = {
    {LaneIndex(0, 2, 0, 3, 0, 48), LaneIndex(0, 2, 1, 4, 0, 48), LaneIndex(0, 2, 2, 5, 0, 48)},
    {LaneIndex(96, 2, 0, 3, 96, 128), LaneIndex(96, 2, 1, 4, 96, 128), LaneIndex(96, 2, 2, 5, 96, 128)}};
// Each colour of 16 pixels in both halves, at the start of a block and 16
// bytes into it.
constexpr ByteIndex kSingles[2][3] = {
    {LaneIndex(0, 1, 0, 0, 0, 0), LaneIndex(0, 1, 1, 1, 0, 0), LaneIndex(0, 1, 2, 2, 0, 0)},
    {LaneIndex(16, 1, 0, 0, 0, 0), LaneIndex(16, 1, 1, 1, 0, 0), LaneIndex(16, 1, 2, 2, 0, 0)}};
constexpr ByteIndex kByte1 = PickIndex(1), kByte2 = PickIndex(2);

HWY_INLINE __m512i IndexVector(const ByteIndex& x) { return _mm512_load_si512(x.b); }
HWY_INLINE __m512i Halves(int16_t low, int16_t high) {
  return _mm512_set1_epi32(int32_t(uint32_t(uint16_t(high)) << 16 | uint16_t(low)));
}

// Built for what the target has plus the byte permutes and dot products; run
// only where the processor has them too.
#define LUMI_DOT_PRODUCTS __attribute__((target(HWY_TARGET_STR ",avx512vbmi,avx512vnni")))

LUMI_DOT_PRODUCTS HWY_INLINE __m512i Dot(__m512i sum, __m512i a, __m512i b) { return _mm512_dpwssd_epi32(sum, a, b); }

constexpr __mmask64 kSampleBytes = 0x5555555555555555ull;  // bytes 0 and 2 of each lane

// Luminance of 16 pixels of a block (byte 2 of each lane).
LUMI_DOT_PRODUCTS HWY_INLINE __m512i Luma16(__m512i block, __m512i redGreen, __m512i greenBlue) {
  const __m512i sum = Dot(_mm512_set1_epi32(32768), _mm512_maskz_permutexvar_epi8(kSampleBytes, redGreen, block),
                          Halves(19595, 19235));
  return Dot(sum, _mm512_maskz_permutexvar_epi8(kSampleBytes, greenBlue, block), Halves(19235, 7471));
}

// Cb and Cr from the red, green and blue samples of 16 lanes: the factors of
// Cb's red term and of its two green steps are given; the rest are the same
// for pairs and single pixels.
LUMI_DOT_PRODUCTS HWY_INLINE void ChromaOfSamples(__m512i r, __m512i g, __m512i bl, __m512i cbRed,
                                                  __m512i cbGreen1, __m512i cbGreen2, __m512i& cbSum,
                                                  __m512i& crSum) {
  const __m512i cbR = _mm512_srli_epi32(Dot(_mm512_set1_epi32(11338240), r, cbRed), 10);
  const __m512i cbG = _mm512_srli_epi32(Dot(Dot(_mm512_set1_epi32(22347264), g, cbGreen1), g, cbGreen2), 10);
  cbSum = Dot(_mm512_add_epi32(cbR, cbG), bl, Halves(64, 64));
  const __m512i crG = _mm512_srli_epi32(
      Dot(Dot(_mm512_set1_epi32(28179968), g, Halves(-27439, -27439)), g, Halves(-27439, -27439)), 10);
  const __m512i crB = _mm512_srli_epi32(Dot(_mm512_set1_epi32(5505536), bl, Halves(-10658, -10658)), 10);
  crSum = Dot(_mm512_add_epi32(crG, crB), r, Halves(64, 64));
}

// Cb and Cr of 16 pairs from the blocks a and b (byte 1 of each lane).
LUMI_DOT_PRODUCTS HWY_INLINE void Chroma16(__m512i a, __m512i b, const ByteIndex* pairs, __m512i& cbSum,
                                           __m512i& crSum) {
  const __m512i r = _mm512_maskz_permutex2var_epi8(kSampleBytes, a, IndexVector(pairs[0]), b);
  const __m512i g = _mm512_maskz_permutex2var_epi8(kSampleBytes, a, IndexVector(pairs[1]), b);
  const __m512i bl = _mm512_maskz_permutex2var_epi8(kSampleBytes, a, IndexVector(pairs[2]), b);
  ChromaOfSamples(r, g, bl, Halves(-22117, -22117), Halves(-21710, -21710), Halves(-21709, -21709), cbSum, crSum);
}

// Cb and Cr of 16 single pixels of a block (byte 1 of each lane): the same
// with the whole factors, each a colour times the sum of a lane's halves;
// 86839 and 109756 take two steps.
LUMI_DOT_PRODUCTS HWY_INLINE void FullChroma16(__m512i block, const ByteIndex* singles, __m512i& cbSum,
                                               __m512i& crSum) {
  const __m512i r = _mm512_maskz_permutexvar_epi8(kSampleBytes, IndexVector(singles[0]), block);
  const __m512i g = _mm512_maskz_permutexvar_epi8(kSampleBytes, IndexVector(singles[1]), block);
  const __m512i bl = _mm512_maskz_permutexvar_epi8(kSampleBytes, IndexVector(singles[2]), block);
  ChromaOfSamples(r, g, bl, Halves(-22117, -22116), Halves(-28946, -28946), Halves(-14474, -14473), cbSum, crSum);
}

// Bytes 0 to n - 1 of 64 (all for n of 64 and more, none for n of 0 and less).
HWY_INLINE __mmask64 FirstBytes(ptrdiff_t n) {
  return n >= 64 ? ~__mmask64{0} : n <= 0 ? __mmask64{0} : (__mmask64{1} << n) - 1;
}

// Rows whose chrominance is the blend of pixel pairs. The last step of a row
// whose length is no multiple of 64 reads only the row and writes only its
// samples; the lone last pixel of an odd row is left to the plain code.
LUMI_DOT_PRODUCTS void EncodeBlendedPairs(const uint8_t* rgb, size_t columns, uint8_t* y, uint8_t* cb,
                                          uint8_t* cr) {
  const __m512i redGreen = IndexVector(kRedGreen), greenBlue = IndexVector(kGreenBlue);
  const __m512i redGreen16 = IndexVector(kRedGreen16), greenBlue16 = IndexVector(kGreenBlue16);
  const __m512i byte1 = IndexVector(kByte1), byte2 = IndexVector(kByte2);
  const auto step = [&](__m512i b0, __m512i b48, __m512i b96, __m512i b128, uint8_t* yOut,
                        uint8_t* cbOut, uint8_t* crOut, __mmask32 lumaLow, __mmask32 lumaHigh,
                        __mmask32 chroma) LUMI_DOT_PRODUCTS {
    const __m512i y0 = Luma16(b0, redGreen, greenBlue), y1 = Luma16(b48, redGreen, greenBlue);
    const __m512i y2 = Luma16(b96, redGreen, greenBlue), y3 = Luma16(b128, redGreen16, greenBlue16);
    _mm256_mask_storeu_epi8(yOut, lumaLow, _mm512_castsi512_si256(_mm512_permutex2var_epi8(y0, byte2, y1)));
    _mm256_mask_storeu_epi8(yOut + 32, lumaHigh, _mm512_castsi512_si256(_mm512_permutex2var_epi8(y2, byte2, y3)));
    __m512i cb0, cr0, cb1, cr1;
    Chroma16(b0, b48, kPairs[0], cb0, cr0);
    Chroma16(b96, b128, kPairs[1], cb1, cr1);
    _mm256_mask_storeu_epi8(cbOut, chroma, _mm512_castsi512_si256(_mm512_permutex2var_epi8(cb0, byte1, cb1)));
    _mm256_mask_storeu_epi8(crOut, chroma, _mm512_castsi512_si256(_mm512_permutex2var_epi8(cr0, byte1, cr1)));
  };
  const __mmask32 all = ~__mmask32{0};
  size_t x = 0;
  for (; x + 64 <= columns; x += 64) {
    const uint8_t* p = rgb + 3 * x;
    step(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 48), _mm512_loadu_si512(p + 96),
         _mm512_loadu_si512(p + 128), y + x, cb + x / 2, cr + x / 2, all, all, all);
  }
  if (x == columns) return;
  const ptrdiff_t left = ptrdiff_t(columns - x);
  const uint8_t* p = rgb + 3 * x;
  const auto load = [&](ptrdiff_t at) LUMI_DOT_PRODUCTS {
    return _mm512_maskz_loadu_epi8(FirstBytes(3 * left - at), p + at);
  };
  step(load(0), load(48), load(96), load(128), y + x, cb + x / 2, cr + x / 2, __mmask32(FirstBytes(left)),
       __mmask32(FirstBytes(left - 32)), __mmask32(FirstBytes(left / 2)));
  if (left % 2 != 0) EncodeRow(rgb, columns - 1, columns, true, true, y, cb, cr);
}

// Rows whose chrominance has a sample for every pixel; the last step as above.
LUMI_DOT_PRODUCTS void EncodeSingles(const uint8_t* rgb, size_t columns, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  const __m512i redGreen = IndexVector(kRedGreen), greenBlue = IndexVector(kGreenBlue);
  const __m512i redGreen16 = IndexVector(kRedGreen16), greenBlue16 = IndexVector(kGreenBlue16);
  const __m512i byte1 = IndexVector(kByte1), byte2 = IndexVector(kByte2);
  const auto step = [&](__m512i b0, __m512i b48, __m512i b96, __m512i b128, size_t x, __mmask32 low,
                        __mmask32 high) LUMI_DOT_PRODUCTS {
    const __m512i y0 = Luma16(b0, redGreen, greenBlue), y1 = Luma16(b48, redGreen, greenBlue);
    const __m512i y2 = Luma16(b96, redGreen, greenBlue), y3 = Luma16(b128, redGreen16, greenBlue16);
    _mm256_mask_storeu_epi8(y + x, low, _mm512_castsi512_si256(_mm512_permutex2var_epi8(y0, byte2, y1)));
    _mm256_mask_storeu_epi8(y + x + 32, high, _mm512_castsi512_si256(_mm512_permutex2var_epi8(y2, byte2, y3)));
    __m512i cb0, cr0, cb1, cr1, cb2, cr2, cb3, cr3;
    FullChroma16(b0, kSingles[0], cb0, cr0);
    FullChroma16(b48, kSingles[0], cb1, cr1);
    FullChroma16(b96, kSingles[0], cb2, cr2);
    FullChroma16(b128, kSingles[1], cb3, cr3);
    _mm256_mask_storeu_epi8(cb + x, low, _mm512_castsi512_si256(_mm512_permutex2var_epi8(cb0, byte1, cb1)));
    _mm256_mask_storeu_epi8(cb + x + 32, high, _mm512_castsi512_si256(_mm512_permutex2var_epi8(cb2, byte1, cb3)));
    _mm256_mask_storeu_epi8(cr + x, low, _mm512_castsi512_si256(_mm512_permutex2var_epi8(cr0, byte1, cr1)));
    _mm256_mask_storeu_epi8(cr + x + 32, high, _mm512_castsi512_si256(_mm512_permutex2var_epi8(cr2, byte1, cr3)));
  };
  const __mmask32 all = ~__mmask32{0};
  size_t x = 0;
  for (; x + 64 <= columns; x += 64) {
    const uint8_t* p = rgb + 3 * x;
    step(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 48), _mm512_loadu_si512(p + 96),
         _mm512_loadu_si512(p + 128), x, all, all);
  }
  if (x == columns) return;
  const ptrdiff_t left = ptrdiff_t(columns - x);
  const uint8_t* p = rgb + 3 * x;
  const auto load = [&](ptrdiff_t at) LUMI_DOT_PRODUCTS {
    return _mm512_maskz_loadu_epi8(FirstBytes(3 * left - at), p + at);
  };
  step(load(0), load(48), load(96), load(128), x, __mmask32(FirstBytes(left)), __mmask32(FirstBytes(left - 32)));
}

void Encode(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  const bool permutes = TakeAVX3DLForm();
  if (permutes && pairs && blend) {
    EncodeBlendedPairs(rgb, columns, y, cb, cr);
  } else if (permutes && !pairs) {
    EncodeSingles(rgb, columns, y, cb, cr);
  } else {
    EncodeInLanes(rgb, columns, pairs, blend, y, cb, cr);
  }
}
#else
void Encode(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  EncodeInLanes(rgb, columns, pairs, blend, y, cb, cr);
}
#endif
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_encoder_colour
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_jpeg_encoder_colour {
HWY_EXPORT(Encode);
HWY_EXPORT(Average);
}  // namespace lumi_jpeg_encoder_colour

void AverageRowInto(uint8_t* first, const uint8_t* second, size_t n) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_encoder_colour::Average)(first, second, n);
}

void RGBRowToYCbCr(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb,
                   uint8_t* cr) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_encoder_colour::Encode)(rgb, columns, pairs, blend, y, cb, cr);
}
#endif
