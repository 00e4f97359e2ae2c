/*
 * Replaces two coverage rows in place by their union and by the first one's share of that union,
 * using vector code compiled per instruction set. The public entry rejects empty sizes and
 * dispatches to the best target's Rows. That function runs whole vectors through Row and Union,
 * pads the tail into aligned buffers, and leaves overlapping rows to the scalar loop. The scalar
 * loop defines the exact results, so a change to the arithmetic has to be made in both places.
 */
#include "pixels/CoverageUnionRows.h"

#include <cstring>

#include "pixels/BlendArithmetic.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/CoverageUnionRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_coverage_union {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void Rows(uint8_t* p, uint8_t* q, int rows, int cols, int pRowBytes, int qRowBytes) {
  CoverageUnionRowsReference(p, q, rows, cols, pRowBytes, qRowBytes);
}
#else
using D8 = hn::ScalableTag<uint8_t>;
using DH = hn::Half<D8>;
using D16 = hn::Repartition<uint16_t, D8>;
using V16 = hn::Vec<D16>;

// The union and the share of p in it, for a vector of u16 lanes.
HWY_INLINE void Union(V16 p, V16 q, V16& share, V16& unite) {
  // For p = q = 128 the product 127 * 127 scales down to 63, so the union is 192 and the share is
  // (32640 + 96) / 192 = 170.
  const D16 d16;
  const V16 k255 = hn::Set(d16, 255);
  // round((255 - p)(255 - q) / 255), as the mul1 table has it.
  const V16 y = hn::Add(hn::Mul(hn::Sub(k255, p), hn::Sub(k255, q)), hn::Set(d16, 128));
  // The sum peaks at 65153 + 254 = 65407, so it still fits an unsigned 16-bit lane.
  const V16 u = hn::Sub(k255, hn::ShiftRight<8>(hn::Add(y, hn::ShiftRight<8>(y))));
  // div1(p, u): (255 p + u / 2) / u, exact in single precision (the
  // numerator is below 2^16 and the quotient is truncated far from a step).
  const hn::Half<D16> dh;
  const hn::Repartition<int32_t, D16> d32;
  const hn::Rebind<float, decltype(d32)> df;
  auto divide = [&](hn::Vec<decltype(dh)> ph, hn::Vec<decltype(dh)> uh) {
    const auto pi = hn::PromoteTo(d32, ph), ui = hn::PromoteTo(d32, uh);
    const auto n = hn::Add(hn::Mul(pi, hn::Set(d32, 255)), hn::ShiftRight<1>(ui));
    // The union is 0 only where p and q are both 0. The divisor 1 stands in there, and the share
    // is set to 0 further down.
    const auto quotient = hn::ConvertTo(d32, hn::Div(hn::ConvertTo(df, n), hn::ConvertTo(df, hn::Max(ui, hn::Set(d32, 1)))));
    return hn::DemoteTo(dh, quotient);
  };
  V16 s = hn::Combine(d16, divide(hn::UpperHalf(dh, p), hn::UpperHalf(dh, u)),
                      divide(hn::LowerHalf(dh, p), hn::LowerHalf(dh, u)));
  s = hn::IfThenElse(hn::Lt(p, u), s, k255);  // 255 where u <= p
  // Applied after the 255 case, because p = 0 with a union of 0 also satisfies u <= p.
  share = hn::IfThenZeroElse(hn::Eq(p, hn::Zero(d16)), s);
  unite = u;
}

HWY_INLINE void Row(uint8_t* HWY_RESTRICT p, uint8_t* HWY_RESTRICT q, size_t count) {
  const D8 d8;
  const DH dh;
  const D16 d16;
  const hn::RebindToSigned<D16> di16;
  for (size_t x = 0; x < count; x += hn::Lanes(d8)) {
    // Both rows are loaded before either is stored, since each is input and output at once. The
    // count must be a multiple of the lane count.
    const auto pv = hn::LoadU(d8, p + x), qv = hn::LoadU(d8, q + x);
    V16 shareLow, unionLow, shareHigh, unionHigh;
    Union(hn::PromoteTo(d16, hn::LowerHalf(dh, pv)), hn::PromoteTo(d16, hn::LowerHalf(dh, qv)), shareLow, unionLow);
    Union(hn::PromoteTo(d16, hn::UpperHalf(dh, pv)), hn::PromoteTo(d16, hn::UpperHalf(dh, qv)), shareHigh,
          unionHigh);
    // Every lane holds 0..255: as signed lanes they narrow unchanged.
    auto narrow = [&](V16 v) { return hn::DemoteTo(dh, hn::BitCast(di16, v)); };
    hn::StoreU(hn::Combine(d8, narrow(shareHigh), narrow(shareLow)), d8, p + x);
    hn::StoreU(hn::Combine(d8, narrow(unionHigh), narrow(unionLow)), d8, q + x);
  }
}

void Rows(uint8_t* p, uint8_t* q, int rows, int cols, int pRowBytes, int qRowBytes) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  const size_t whole = size_t(cols) / lanes * lanes, rest = size_t(cols) - whole;
  HWY_ALIGN uint8_t tp[hn::MaxLanes(D8())], tq[hn::MaxLanes(D8())];
  for (int r = 0; r < rows; ++r, p += pRowBytes, q += qRowBytes) {
    // This also catches p == q, which would break the HWY_RESTRICT promise made by Row.
    if (p < q + cols && q < p + cols) {
      // The two rows overlap: the scalar loop keeps its order.
      CoverageUnionRowsReference(p, q, 1, cols, pRowBytes, qRowBytes);
      continue;
    }
    Row(p, q, whole);
    // The leftover columns are padded with zeros to one full vector, and only rest bytes of each
    // result are copied back.
    if (rest != 0) {
      std::memset(tp, 0, sizeof tp);
      std::memset(tq, 0, sizeof tq);
      std::memcpy(tp, p + whole, rest);
      std::memcpy(tq, q + whole, rest);
      Row(tp, tq, lanes);
      std::memcpy(p + whole, tp, rest);
      std::memcpy(q + whole, tq, rest);
    }
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_coverage_union
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_coverage_union {
HWY_EXPORT(Rows);
}  // namespace lumi_coverage_union

void CoverageUnionRows(uint8_t* p, uint8_t* q, int rows, int cols, int pRowBytes, int qRowBytes) {
  // Rows converts cols to an unsigned size, so a negative one must not get that far.
  if (rows <= 0 || cols <= 0) return;
  HWY_DYNAMIC_DISPATCH(lumi_coverage_union::Rows)(p, q, rows, cols, pRowBytes, qRowBytes);
}

void CoverageUnionRowsReference(uint8_t* p, uint8_t* q, int rows, int cols, int pRowBytes, int qRowBytes) {
  for (int r = 0; r < rows; ++r, p += pRowBytes, q += qRowBytes)
    for (int j = 0; j < cols; ++j) {
      // The union has to be computed before either byte changes. q is stored first, so if both
      // pointers name the same row, the division below reads the union and not the old p.
      const int u = 255 - blend::Mul1(255 - p[j], 255 - q[j]);
      q[j] = uint8_t(u);
      p[j] = uint8_t(blend::Div1(p[j], u));
    }
}
#endif
