// The symmetric byte-weight convolution: the taps on 16-bit lanes, the
// result of each sample in 32 bits. Compiled once per instruction set and
// chosen at run time.
#undef HWY_TARGET_INCLUDE
// Highway's foreach_target.h includes the file named here again for each further instruction set,
// so the path must match this file's own.
#define HWY_TARGET_INCLUDE "pixels/ConvolveTaps.cpp"
#include "hwy/foreach_target.h"  // must come before highway.h

#include "hwy/highway.h"
#include "pixels/ConvolveTaps.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_convolve_taps {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// The scalar target has no lanes to split, so the plain loop does the work.
void Convolve(const uint8_t* src, ptrdiff_t step, uint8_t* dst, size_t count, const ByteTaps& taps) {
  ConvolveByteTapsReference(src, step, dst, count, taps);
}
#else
using D16 = hn::ScalableTag<uint16_t>;
using DH16 = hn::Half<D16>;
using D32 = hn::Repartition<uint32_t, D16>;
using D8 = hn::Rebind<uint8_t, D32>;

// (32896 A + B + 0x404040) >> 23 for one half's lanes.
HWY_INLINE hn::Vec<D32> Result(hn::Vec<D32> a, hn::Vec<D32> b) {
  const D32 d;
  // With weights totalling 255 and samples of 255, a is 65,025 and b at most 32,640. The sum is
  // then at most 2,143,305,792, which fits 32 bits and shifts down to 255.
  const auto sum = hn::Add(hn::Add(hn::Mul(a, hn::Set(d, 32896u)), b), hn::Set(d, 0x404040u));
  return hn::ShiftRight<23>(sum);
}

// Reads radius x step bytes beyond both ends of the run, so the caller must provide those samples.
// Output is written before later samples are read, so dst must not overlap them.
void Convolve(const uint8_t* src, ptrdiff_t step, uint8_t* dst, size_t count, const ByteTaps& taps) {
  const D16 d16;
  const DH16 dh;
  const D32 d32;
  const D8 d8;
  const hn::Rebind<uint8_t, D16> d8full;
  const size_t lanes = hn::Lanes(d16);
  const size_t half = hn::Lanes(d32);
  const int r = taps.radius;
  size_t x = 0;
  for (; x + lanes <= count; x += lanes) {
    const auto centre = hn::PromoteTo(d16, hn::LoadU(d8full, src + x));
    auto a = hn::Mul(centre, hn::Set(d16, taps.weight[0]));
    auto b = hn::Mul(centre, hn::Set(d16, taps.rest[0]));
    for (int t = 1; t <= r; ++t) {
      const ptrdiff_t o = t * step;
      const auto pair = hn::Add(hn::PromoteTo(d16, hn::LoadU(d8full, src + x - o)),
                                hn::PromoteTo(d16, hn::LoadU(d8full, src + x + o)));
      // The 16-bit products and sums cannot wrap, because all the taps together total at most 255
      // and a sample is at most 255.
      a = hn::Add(a, hn::Mul(pair, hn::Set(d16, taps.weight[t])));
      b = hn::Add(b, hn::Mul(pair, hn::Set(d16, taps.rest[t])));
    }
    // Result needs 32-bit lanes, so each vector is widened in two halves, stored side by side.
    const auto lower = Result(hn::PromoteTo(d32, hn::LowerHalf(dh, a)), hn::PromoteTo(d32, hn::LowerHalf(dh, b)));
    const auto upper = Result(hn::PromoteTo(d32, hn::UpperHalf(dh, a)), hn::PromoteTo(d32, hn::UpperHalf(dh, b)));
    hn::StoreU(hn::U8FromU32(lower), d8, dst + x);
    hn::StoreU(hn::U8FromU32(upper), d8, dst + x + half);
  }
  // With 16 lanes and a count of 40, two passes cover 32 samples and the plain loop does the last
  // 8.
  if (x < count) ConvolveByteTapsReference(src + x, step, dst + x, count - x, taps);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_convolve_taps
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace lumi_convolve_taps {
HWY_EXPORT(Convolve);
}  // namespace lumi_convolve_taps

// All checks come before the first write, so a refusal leaves taps unchanged. Weights 64, 127, 64
// with radius 1 give weight[0] = 127, rest[0] = 63, weight[1] = 64 and rest[1] = 32.
bool MakeByteTaps(const int32_t* weights, int radius, ByteTaps& taps) {
  if (radius < 0 || radius > kByteTapsLongest) return false;
  int32_t total = 0;
  for (int i = 0; i <= 2 * radius; ++i) {
    if (weights[i] < 0 || weights[i] > 255 || weights[i] != weights[2 * radius - i]) return false;
    total += weights[i];
  }
  if (total > 255) return false;
  taps.radius = radius;
  for (int d = 0; d <= radius; ++d) {
    const int32_t w = weights[radius + d];
    taps.weight[d] = uint16_t(w);
    taps.rest[d] = uint16_t(128 * w / 255);
  }
  return true;
}

void ConvolveByteTaps(const uint8_t* src, ptrdiff_t step, uint8_t* dst, size_t count, const ByteTaps& taps) {
  HWY_DYNAMIC_DISPATCH(lumi_convolve_taps::Convolve)(src, step, dst, count, taps);
}

void ConvolveByteTapsReference(const uint8_t* src, ptrdiff_t step, uint8_t* dst, size_t count,
                               const ByteTaps& taps) {
  for (size_t x = 0; x < count; ++x) {
    uint32_t a = uint32_t(src[x]) * taps.weight[0], b = uint32_t(src[x]) * taps.rest[0];
    for (int t = 1; t <= taps.radius; ++t) {
      // The cast keeps the index signed, since taps before src[0] have negative offsets.
      const uint32_t pair = uint32_t(src[ptrdiff_t(x) - t * step]) + src[ptrdiff_t(x) + t * step];
      a += pair * taps.weight[t];
      b += pair * taps.rest[t];
    }
    // A single tap of 255 has rest 128, and 32896 x 255 + 128 is exactly 1 << 23, so each sample
    // comes back unchanged.
    dst[x] = uint8_t((32896 * a + b + 0x404040) >> 23);
  }
}

#endif  // HWY_ONCE
