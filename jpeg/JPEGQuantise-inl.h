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
