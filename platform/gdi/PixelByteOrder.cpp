/*
 * Reorders 4-byte pixels into 0x00RRGGBB words with a vector routine that Highway builds for
 * several CPU targets and picks from at run time. foreach_target.h includes this source again for
 * each target, so the scalar reference sits behind a once-guard and the exported entry point
 * behind HWY_ONCE. The vector loop leaves its last pixels to the reference, so the two must agree
 * bit for bit.
 */
#include "platform/gdi/PixelByteOrder.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/gdi/PixelByteOrder.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_PIXEL_BYTE_ORDER_ONCE
#define LUMI_PIXEL_BYTE_ORDER_ONCE

void ReversedBytesToPixelsReference(const uint8_t* in, int32_t count, uint32_t* out) {
  for (int32_t x = 0; x < count; ++x) {
    const uint8_t* p = in + size_t(x) * 4;
    out[x] = (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }
}

#endif  // LUMI_PIXEL_BYTE_ORDER_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_pixel_byte_order {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void Reverse(const uint8_t* in, int32_t count, uint32_t* out) {
#if HWY_TARGET == HWY_SCALAR
  ReversedBytesToPixelsReference(in, count, out);
#else
  const hn::ScalableTag<uint8_t> d8;
  const hn::Repartition<uint32_t, decltype(d8)> d32;
  // Within each pixel: blue, green, red from bytes 3, 2, 1; byte 3 of the
  // result is cleared by the mask below.
  alignas(16) static constexpr uint8_t kOrder[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
  // Table lookup works inside 128-bit blocks, so the 16-byte pattern is repeated in each block of
  // a wider vector.
  const auto order = hn::LoadDup128(d8, kOrder);
  const auto keep = hn::Set(d32, 0xFFFFFFu);
  const size_t n = hn::Lanes(d32);
  size_t x = 0;
  for (; x + n <= size_t(count); x += n) {
    const auto bytes = hn::LoadU(d8, in + x * 4);
    const auto swapped = hn::BitCast(d32, hn::TableLookupBytes(bytes, order));
    hn::StoreU(hn::And(swapped, keep), d32, out + x);
  }
  // Fewer than n pixels are left here, possibly none; another whole-vector load could run past the
  // input.
  ReversedBytesToPixelsReference(in + x * 4, int32_t(size_t(count) - x), out + x);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace lumi_pixel_byte_order
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_pixel_byte_order {
HWY_EXPORT(Reverse);
}  // namespace lumi_pixel_byte_order

void ReversedBytesToPixels(const uint8_t* in, int32_t count, uint32_t* out) {
  HWY_DYNAMIC_DISPATCH(lumi_pixel_byte_order::Reverse)(in, count, out);
}
#endif
