// Byte tables of 256 entries looked up in SIMD: sixteen 16-entry shuffles of
// the index's low nibble, each kept where the high nibble picks its part. Included by the SIMD sources once
// per target, after their foreach_target.h.
#if defined(LUMI_PIXELS_BYTE_LOOKUP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LUMI_PIXELS_BYTE_LOOKUP_INL_H_
#undef LUMI_PIXELS_BYTE_LOOKUP_INL_H_
#else
#define LUMI_PIXELS_BYTE_LOOKUP_INL_H_
#endif

#include <cstdint>

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_byte_lookup {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// A table as its sixteen parts, each repeated in every 128-bit block.
template <class D>
struct ByteTableParts {
  hn::Vec<D> part[16];
  ByteTableParts(D d, const uint8_t* table) {
    for (int t = 0; t < 16; ++t) part[t] = hn::LoadDup128(d, table + 16 * t);
  }
};

// Calls each(t, select, low) for t = 0..15: select holds the lanes of v whose
// high nibble is t, and TableLookupBytes with low gives part t's entry of
// each lane's low nibble.
template <class D, class Each>
HWY_INLINE void ForEachTablePart(D d, hn::Vec<D> v, Each&& each) {
  const hn::Vec<D> low = hn::And(v, hn::Set(d, 0x0F));
  const hn::Vec<D> high = hn::And(v, hn::Set(d, 0xF0));
  for (int t = 0; t < 16; ++t) each(t, hn::Eq(high, hn::Set(d, uint8_t(16 * t))), low);
}

// table[v] in every lane.
template <class D>
HWY_INLINE hn::Vec<D> LookUpTable(D d, const ByteTableParts<D>& table, hn::Vec<D> v) {
  hn::Vec<D> out = hn::Zero(d);
  ForEachTablePart(d, v, [&](int t, hn::Mask<D> select, hn::Vec<D> low) {
    out = hn::IfThenElse(select, hn::TableLookupBytes(table.part[t], low), out);
  });
  return out;
}

// first[v] and second[v] in every lane, sharing the index work.
template <class D>
HWY_INLINE void LookUpTables(D d, const ByteTableParts<D>& first, const ByteTableParts<D>& second,
                             hn::Vec<D> v, hn::Vec<D>& outFirst, hn::Vec<D>& outSecond) {
  outFirst = outSecond = hn::Zero(d);
  ForEachTablePart(d, v, [&](int t, hn::Mask<D> select, hn::Vec<D> low) {
    outFirst = hn::IfThenElse(select, hn::TableLookupBytes(first.part[t], low), outFirst);
    outSecond = hn::IfThenElse(select, hn::TableLookupBytes(second.part[t], low), outSecond);
  });
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_byte_lookup
HWY_AFTER_NAMESPACE();

#endif
