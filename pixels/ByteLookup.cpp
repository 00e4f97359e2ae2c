#include "pixels/ByteLookup.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/ByteLookup.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_PIXELS_BYTE_LOOKUP_ONCE
#define LUMI_PIXELS_BYTE_LOOKUP_ONCE
void LookUpBytesReference(const uint8_t* table, const uint8_t* source, uint8_t* destination,
                          size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] = table[source[i]];
}
#endif

HWY_BEFORE_NAMESPACE();
namespace lumi_byte_lookup {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void LookUp(const uint8_t* table, const uint8_t* source, uint8_t* destination, size_t count) {
  LookUpBytesReference(table, source, destination, count);
}
#else
void LookUp(const uint8_t* table, const uint8_t* source, uint8_t* destination, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  using V = hn::Vec<decltype(d)>;
  const size_t n = hn::Lanes(d);
  size_t i = 0;
  if (count >= n) {
    V part[16];
    for (int t = 0; t < 16; ++t) part[t] = hn::LoadDup128(d, table + 16 * t);
    const V lift = hn::Set(d, 0x70);
    for (; i + n <= count; i += n) {
      const V v = hn::LoadU(d, source + i);
      V out = hn::Zero(d);
      for (int t = 0; t < 16; ++t) {
        // The lanes of high nibble t get indices 0x70-0x7F (their low nibble);
        // every other lane an index of 0x80 or more, which gives 0.
        const V index = hn::SaturatedAdd(hn::Xor(v, hn::Set(d, uint8_t(16 * t))), lift);
        out = hn::Or(out, hn::TableLookupBytesOr0(part[t], index));
      }
      hn::StoreU(out, d, destination + i);
    }
  }
  LookUpBytesReference(table, source + i, destination + i, count - i);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_byte_lookup
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_byte_lookup {
HWY_EXPORT(LookUp);
}  // namespace lumi_byte_lookup

void LookUpBytes(const uint8_t* table, const uint8_t* source, uint8_t* destination, size_t count) {
  HWY_DYNAMIC_DISPATCH(lumi_byte_lookup::LookUp)(table, source, destination, count);
}
#endif
