/*
 * Merges four source rows into four destination rows as from | (to & keep), a vector at a time.
 * The code is compiled once per instruction set, and the plain function at the end dispatches to
 * the best one at run time.
 */
#include "bench/imagedata/TouchRows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/imagedata/TouchRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/cache_control.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_touch_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void Rows(const uint8_t* const from[4], uint8_t* const to[4], size_t bytes, uint8_t keep) {
  const hn::ScalableTag<uint8_t> d8;
  const size_t lanes = hn::Lanes(d8);
  const auto kept = hn::Set(d8, keep);
  size_t x = 0;
  // With 100 bytes and 32 lanes, vectors start at 0, 32 and 64; the byte loop finishes the last 4,
  // so no load or store passes `bytes`.
  for (; x + lanes <= bytes; x += lanes)
    for (int c = 0; c < 4; ++c) {
      hwy::Prefetch(from[c] + x + 1024);
      hwy::Prefetch(to[c] + x + 1024);
      const auto v = hn::LoadU(d8, from[c] + x);
      hn::StoreU(hn::Or(v, hn::And(hn::LoadU(d8, to[c] + x), kept)), d8, to[c] + x);
    }
  for (; x < bytes; ++x)
    for (int c = 0; c < 4; ++c) to[c][x] = uint8_t(from[c][x] | (to[c][x] & keep));
}

}  // namespace HWY_NAMESPACE
}  // namespace lumi_touch_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_touch_rows {
HWY_EXPORT(Rows);
}  // namespace lumi_touch_rows

void TouchRows(const uint8_t* const from[4], uint8_t* const to[4], size_t bytes, uint8_t keep) {
  HWY_DYNAMIC_DISPATCH(lumi_touch_rows::Rows)(from, to, bytes, keep);
}
#endif
