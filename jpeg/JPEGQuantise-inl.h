// Quantisation of coefficient lanes for each SIMD target: the numbers of
// QuantiseBlockReference (JPEGQuantise.h), lane by lane. Included by the
// kernels after hwy/highway.h, once for each target.
#if defined(LUMI_JPEG_QUANTISE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LUMI_JPEG_QUANTISE_INL_H_
#undef LUMI_JPEG_QUANTISE_INL_H_
#else
#define LUMI_JPEG_QUANTISE_INL_H_
#endif

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_quantise_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// Coefficients c with their quantisers q, reciprocals r and shifts: the size
// of each value in the low byte, its extra bits above.
// The same with the reciprocals of the odd lanes also in the even lanes
// below them (oddR).
template <class D>
HWY_INLINE hn::Vec<D> QuantiseLanes(D d, hn::Vec<hn::RebindToSigned<D>> c, hn::Vec<D> q, hn::Vec<D> r,
                                    hn::Vec<D> oddR, hn::Vec<D> shift) {
  const hn::RebindToSigned<D> di;
  const hn::Repartition<uint64_t, D> d64;
  const hn::Rebind<float, D> df;
  const auto sign = hn::BitCast(d, hn::ShiftRight<31>(c));  // all ones for a negative coefficient
  const auto total = hn::Add(hn::BitCast(d, hn::Abs(c)), q);
  // The high halves of the 64-bit products: even lanes, then odd ones.
  const auto even = hn::BitCast(d, hn::ShiftRight<32>(hn::MulEven(total, r)));
  const auto oddTotal = hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, total)));
  const auto odd = hn::BitCast(d, hn::MulEven(oddTotal, oddR));
  const auto m = hn::Shr(hn::OddEven(odd, even), shift);
  // The bit width: the exponent of the magnitude as a float (exact, far
  // below 2^24), 0 for 0.
  const auto exponent = hn::ShiftRight<23>(hn::BitCast(di, hn::ConvertTo(df, hn::BitCast(di, m))));
  const auto size = hn::BitCast(d, hn::Max(hn::Sub(exponent, hn::Set(di, 126)), hn::Zero(di)));
  const auto mask = hn::Sub(hn::Shl(hn::Set(d, 1), size), hn::Set(d, 1));
  const auto extra = hn::And(hn::Xor(m, sign), mask);
  return hn::Or(hn::ShiftLeft<8>(extra), size);
}

// The AVX3 target's forms for processors that also have the AVX3_DL group
// (byte permutes, word-pair products into accumulators) and count leading
// zeros (AVX512CD) carry this attribute; they run only where
// TakeAVX3DLForm() (JPEGQuantise.h) answers yes.
#undef LUMI_JPEG_VBMI
#if HWY_ARCH_X86_64 && HWY_TARGET == HWY_AVX3
#define LUMI_JPEG_VBMI __attribute__((target(HWY_TARGET_STR ",avx512vbmi,avx512vnni,avx512cd")))

// QuantiseLanes for 16 lanes with fewer operations: the high halves of the
// products merged by one two-table permute, the size from the leading zeros,
// the mask of the extra bits by shifting all ones right by them.
LUMI_JPEG_VBMI HWY_INLINE hn::Vec512<uint32_t> QuantiseLanes16(hn::Vec512<int32_t> c, hn::Vec512<uint32_t> q,
                                                                   hn::Vec512<uint32_t> r, hn::Vec512<uint32_t> oddR,
                                                                   hn::Vec512<uint32_t> shift) {
  const __m512i sign = _mm512_srai_epi32(c.raw, 31);
  const __m512i total = _mm512_add_epi32(_mm512_abs_epi32(c.raw), q.raw);
  const __m512i even = _mm512_mul_epu32(total, r.raw);
  const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(total, 32), oddR.raw);
  // Dword 1 of each even product, dword 1 of each odd one.
  const __m512i high = _mm512_set_epi32(31, 15, 29, 13, 27, 11, 25, 9, 23, 7, 21, 5, 19, 3, 17, 1);
  const __m512i m = _mm512_srlv_epi32(_mm512_permutex2var_epi32(even, high, odd), shift.raw);
  const __m512i zeros = _mm512_lzcnt_epi32(m);
  const __m512i size = _mm512_sub_epi32(_mm512_set1_epi32(32), zeros);
  const __m512i mask = _mm512_srlv_epi32(_mm512_set1_epi32(-1), zeros);
  const __m512i extra = _mm512_ternarylogic_epi32(m, sign, mask, 0x28);  // (m ^ sign) & mask
  return hn::Vec512<uint32_t>{_mm512_or_si512(_mm512_slli_epi32(extra, 8), size)};
}
#endif

template <class D>
HWY_INLINE hn::Vec<D> QuantiseLanes(D d, hn::Vec<hn::RebindToSigned<D>> c, hn::Vec<D> q, hn::Vec<D> r,
                                    hn::Vec<D> shift) {
  const hn::Repartition<uint64_t, D> d64;
  return QuantiseLanes(d, c, q, r, hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, r))), shift);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_quantise_lanes
HWY_AFTER_NAMESPACE();

#endif  // LUMI_JPEG_QUANTISE_INL_H_
