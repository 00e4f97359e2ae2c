#include "jpeg/JPEGQuantise.h"

#include <atomic>
#include <bit>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/JPEGQuantise.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "jpeg/JPEGQuantise-inl.h"

#ifndef LUMI_JPEG_QUANTISE_ONCE
#define LUMI_JPEG_QUANTISE_ONCE

void SetQuantiser(NaturalQuantiser& t, int n, uint32_t q) {
  // floor(x / d) = (x m) >> (31 + l) for every x below 2^31, where
  // 2^(l-1) < d <= 2^l and m = ceil(2^(31 + l) / d), which fits 32 bits.
  const uint64_t d = 2 * uint64_t(q);
  const int l = int(std::bit_width(d - 1));
  t.q[n] = q;
  t.reciprocal[n] = uint32_t(((uint64_t(1) << (31 + l)) + d - 1) / d);
  t.shift[n] = uint32_t(l - 1);
}

void QuantiseBlockReference(const int32_t* coef, const NaturalQuantiser& t, uint32_t* coded) {
  for (int n = 0; n < 64; ++n) {
    const uint32_t m = QuantisedMagnitude(coef[n], t.q[n], t.reciprocal[n], t.shift[n]);
    const uint32_t size = uint32_t(std::bit_width(m));
    const uint32_t extra = (coef[n] < 0 ? ~m : m) & ((1u << size) - 1);
    coded[n] = extra << 8 | size;
  }
}

#endif  // LUMI_JPEG_QUANTISE_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_quantise {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void Quantise(const int32_t* coef, const NaturalQuantiser& t, uint32_t* coded) {
  QuantiseBlockReference(coef, t, coded);
}
#else
#if HWY_ARCH_X86_64 && HWY_TARGET == HWY_AVX3
// With the forward transform's quantiser for processors of the AVX3_DL group.
LUMI_JPEG_VBMI void QuantiseVBMI(const int32_t* coef, const NaturalQuantiser& t, uint32_t* coded) {
  const hn::Full512<uint32_t> d;
  const hn::Full512<int32_t> di;
  const hn::Repartition<uint64_t, decltype(d)> d64;
  for (size_t n = 0; n < 64; n += 16) {
    const auto r = hn::LoadU(d, t.reciprocal + n);
    const auto oddR = hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, r)));
    hn::StoreU(lumi_jpeg_quantise_lanes::HWY_NAMESPACE::QuantiseLanes16(hn::LoadU(di, coef + n), hn::LoadU(d, t.q + n), r,
                                                                        oddR, hn::LoadU(d, t.shift + n)),
               d, coded + n);
  }
}
#endif
void Quantise(const int32_t* coef, const NaturalQuantiser& t, uint32_t* coded) {
  const hn::ScalableTag<uint32_t> d;
  const hn::RebindToSigned<decltype(d)> di;
  const size_t lanes = hn::Lanes(d);
  for (size_t n = 0; n < 64; n += lanes) {
    const auto c = hn::LoadU(di, coef + n);
    hn::StoreU(lumi_jpeg_quantise_lanes::HWY_NAMESPACE::QuantiseLanes(
                   d, c, hn::LoadU(d, t.q + n), hn::LoadU(d, t.reciprocal + n), hn::LoadU(d, t.shift + n)),
               d, coded + n);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_quantise
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace {

// Byte permutes, 16-bit dot products and lane bit counts, asked of the
// processor itself: a question costs tens of microseconds on some virtual
// machines, and the compiler runtime's survey of every feature at start-up
// would be pulled in for three.
bool HasPermutesDotsAndCounts() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX512CD) != 0 && (c & bit_AVX512VBMI) != 0 &&
         (c & bit_AVX512VNNI) != 0;
#else
  return false;
#endif
}

}  // namespace

bool TakeAVX3DLForm() {
  // Read once, and again whenever the targets have been set anew (which
  // clears the chosen target), as tests do for each target.
  static std::atomic<int> taken{-1};
  int now = taken.load(std::memory_order_relaxed);
  if (now < 0 || !hwy::GetChosenTarget().IsInitialized()) {
    now = (hwy::SupportedTargets() & HWY_AVX3_DL) != 0 && HasPermutesDotsAndCounts() ? 1 : 0;
    taken.store(now, std::memory_order_relaxed);
  }
  return now != 0;
}

namespace lumi_jpeg_quantise {
HWY_EXPORT(Quantise);
}  // namespace lumi_jpeg_quantise

void QuantiseBlock(const int32_t* coef, const NaturalQuantiser& t, uint32_t* coded) {
#if HWY_ARCH_X86_64 && (HWY_TARGETS & HWY_AVX3)
  if (TakeAVX3DLForm()) return lumi_jpeg_quantise::N_AVX3::QuantiseVBMI(coef, t, coded);
#endif
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_quantise::Quantise)(coef, t, coded);
}
#endif
