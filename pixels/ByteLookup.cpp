/*
 * Maps bytes through a 256-entry table with vector code chosen at run time for the CPU. Highway's
 * foreach_target.h includes this source again for each target, so LookUp is compiled once per
 * target, and LookUpBytes dispatches to one of those builds. Whole vectors go through the split
 * table, and the plain loop, defined once for all targets, finishes the rest.
 */
#include "pixels/ByteLookup.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/ByteLookup.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "pixels/ByteLookup-inl.h"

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
  const size_t n = hn::Lanes(d);
  size_t i = 0;
  // Splitting the table is set-up work, so it is skipped when not even one vector fits.
  if (count >= n) {
    const ByteTableParts<hn::ScalableTag<uint8_t>> parts(d, table);
    for (; i + n <= count; i += n)
      hn::StoreU(LookUpTable(d, parts, hn::LoadU(d, source + i)), d, destination + i);
  }
  // With 16 lanes and a count of 37, the vectors cover 0 to 31 and this covers the last 5.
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
