/*
 * Computes weighted sums of bytes in fixed point, down rows or along one row, with plain loops and
 * with Highway vectors. The vector functions are compiled once per SIMD target, and the exported
 * wrappers at the end pick the best one for the running processor. Each vector function returns
 * how many outputs it made, either none or all of them. ResampleKernelRow finishes the rest
 * itself, while the two horizontal wrappers leave that to their caller.
 */
#include "pixels/ResampleKernelRow.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further target, so the path must
// stay this file's own. The guard below keeps the plain loops from being defined twice, and
// HWY_ONCE does the same for the wrappers.
#define HWY_TARGET_INCLUDE "pixels/ResampleKernelRow.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_PIXELS_RESAMPLE_KERNEL_ROW_ONCE
#define LUMI_PIXELS_RESAMPLE_KERNEL_ROW_ONCE
void ResampleKernelRowReference(const uint8_t* first, ptrdiff_t stride, int taps, const int16_t* weights, uint8_t* out,
                                size_t count) {
  for (size_t x = 0; x < count; ++x) {
    // The start value is one half in 16.16, so the shift rounds. A single weight of 16384 (1.0) on
    // sample 200 gives 4 x 16384 x 200 + 32768 = 13139968, and >> 16 returns 200.
    int32_t sum = 32768;
    for (int t = 0; t < taps; ++t) sum += 4 * weights[t] * first[t * stride + ptrdiff_t(x)];
    out[x] = uint8_t(std::clamp(sum >> 16, 0, 255));
  }
}

void ResampleKernelDots8Reference(const uint8_t* source, const int16_t* index, const uint8_t* phase,
                                  const int16_t* weights, uint8_t* out, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* p = source + index[k] - 3;
    // The mask keeps the phase within the 32 sets of eight weights.
    const int16_t* w = weights + (phase[k] & 31) * 8;
    int32_t sum = 32768;
    for (int t = 0; t < 8; ++t) sum += 4 * w[t] * p[t];
    out[k] = uint8_t(std::clamp(sum >> 16, 0, 255));
  }
}
#endif

HWY_BEFORE_NAMESPACE();
namespace lumi_resample_kernel_row {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Answers how many samples it did; the rest go to the plain loop.
size_t KernelRow(const uint8_t* first, ptrdiff_t stride, int taps, const int16_t* weights, uint8_t* out, size_t count) {
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const size_t n = hn::Lanes(d32);
  if (count < n) return 0;
  // Room for eight taps; ResampleKernelRow sends larger counts to the plain loop before they get
  // here.
  hn::Vec<decltype(d32)> w[8];
  for (int t = 0; t < taps; ++t) w[t] = hn::Set(d32, 4 * int32_t(weights[t]));
  const auto bias = hn::Set(d32, 32768);
  size_t x = 0;
  auto one = [&](size_t at) {
    auto sum = bias;
    const uint8_t* p = first + at;
    for (int t = 0; t < taps; ++t, p += stride) sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d32, hn::LoadU(d8, p)), w[t]));
    // Saturating narrowing clamps to 0..255.
    hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<16>(sum)), d8, out + at);
  };
  // With 8 lanes and 20 samples, blocks start at 0 and 8, then one at 12 does samples 12 to 15 a
  // second time. That yields the same bytes as long as the output does not overlap the source
  // rows.
  for (; x + n <= count; x += n) one(x);
  // The last samples again from n before the end.
  if (x < count) one(count - n);
  return count;
}

#if HWY_TARGET == HWY_SCALAR
// Answering 0 leaves every output to the caller's own loop.
size_t Halving8(const uint8_t*, const int16_t*, uint8_t*, size_t) { return 0; }
#else
size_t Halving8(const uint8_t* first, const int16_t* weights, uint8_t* out, size_t count) {
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const size_t n = hn::Lanes(d32);
  if (count < n) return 0;
  hn::Vec<decltype(d32)> w[8];
  for (int t = 0; t < 8; ++t) w[t] = hn::Set(d32, 4 * int32_t(weights[t]));
  const auto bias = hn::Set(d32, 32768);
  auto one = [&](size_t at) {
    auto sum = bias;
    // Outputs start two samples apart, so the even half of a load from p + t holds tap t of n
    // neighbouring outputs, and the odd half is dropped. That unused half is why the last load
    // runs one sample past the taps.
    const uint8_t* p = first + 2 * at;
    for (int t = 0; t < 8; ++t) {
      hn::Vec<decltype(d8)> even, odd;
      hn::LoadInterleaved2(d8, p + t, even, odd);
      sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d32, even), w[t]));
    }
    hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<16>(sum)), d8, out + at);
  };
  size_t k = 0;
  for (; k + n <= count; k += n) one(k);
  if (k < count) one(count - n);
  return count;
}
#endif

#if HWY_TARGET == HWY_SCALAR
size_t Dots8(const uint8_t*, const int16_t*, const uint8_t*, const int16_t*, uint8_t*, size_t) { return 0; }
#else
size_t Dots8(const uint8_t* source, const int16_t* index, const uint8_t* phase, const int16_t* weights, uint8_t* out,
             size_t count) {
  const hn::FixedTag<int16_t, 8> d16;
  const hn::FixedTag<uint8_t, 8> d8;
  const hn::FixedTag<int32_t, 4> d32;
  for (size_t k = 0; k < count; ++k) {
    const auto samples = hn::PromoteTo(d16, hn::LoadU(d8, source + index[k] - 3));
    const auto w = hn::LoadU(d16, weights + (phase[k] & 31) * 8);
    auto odd = hn::Zero(d32);
    // Which products land in even and which in odd depends on the target. Adding both and then all
    // lanes gives the same total whatever the split.
    const auto even = hn::ReorderWidenMulAccumulate(d32, samples, w, hn::Zero(d32), odd);
    const int32_t sum = 32768 + 4 * hn::GetLane(hn::SumOfLanes(d32, hn::Add(even, odd)));
    out[k] = uint8_t(std::clamp(sum >> 16, 0, 255));
  }
  return count;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_resample_kernel_row
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_resample_kernel_row {
HWY_EXPORT(KernelRow);
HWY_EXPORT(Dots8);
HWY_EXPORT(Halving8);
}  // namespace lumi_resample_kernel_row

size_t ResampleKernelHalving8(const uint8_t* first, const int16_t* weights, uint8_t* out, size_t count) {
  return HWY_DYNAMIC_DISPATCH(lumi_resample_kernel_row::Halving8)(first, weights, out, count);
}

size_t ResampleKernelDots8(const uint8_t* source, const int16_t* index, const uint8_t* phase, const int16_t* weights,
                           uint8_t* out, size_t count) {
  return HWY_DYNAMIC_DISPATCH(lumi_resample_kernel_row::Dots8)(source, index, phase, weights, out, count);
}

void ResampleKernelRow(const uint8_t* first, ptrdiff_t stride, int taps, const int16_t* weights, uint8_t* out,
                       size_t count) {
  if (taps > 8) return ResampleKernelRowReference(first, stride, taps, weights, out, count);
  const size_t done = HWY_DYNAMIC_DISPATCH(lumi_resample_kernel_row::KernelRow)(first, stride, taps, weights, out, count);
  // Reached when the row is shorter than one vector.
  if (done < count) ResampleKernelRowReference(first + done, stride, taps, weights, out + done, count - done);
}
#endif
