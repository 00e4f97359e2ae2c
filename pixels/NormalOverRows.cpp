#include "pixels/NormalOverRows.h"

#include <cstddef>

#include "pixels/BlendArithmetic.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/NormalOverRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_normal_over {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void Rows(const NormalOverRowSet& set, int rows, int cols) { NormalOverRowsReference(set, rows, cols); }
#else
using D8 = hn::ScalableTag<uint8_t>;
using DH = hn::Half<D8>;
using D16 = hn::Repartition<uint16_t, D8>;
using V16 = hn::Vec<D16>;

// round(a x b / 255) of bytes, as the mul1 table has it.
HWY_INLINE V16 Mul1(V16 a, V16 b) {
  const D16 d;
  const V16 y = hn::Add(hn::Mul(a, b), hn::Set(d, 128));
  return hn::ShiftRight<8>(hn::Add(y, hn::ShiftRight<8>(y)));
}

// The union of p and q and the share of p in it (u16 lanes).
HWY_INLINE void Union(V16 p, V16 q, V16& share, V16& unite) {
  const D16 d16;
  const V16 k255 = hn::Set(d16, 255);
  const V16 u = hn::Sub(k255, Mul1(hn::Sub(k255, p), hn::Sub(k255, q)));
  // div1(p, u): (255 p + u / 2) / u, exact in single precision (the
  // numerator is below 2^16 and the quotient is truncated far from a step).
  const hn::Half<D16> dh;
  const hn::Repartition<int32_t, D16> d32;
  const hn::Rebind<float, decltype(d32)> df;
  auto divide = [&](hn::Vec<decltype(dh)> ph, hn::Vec<decltype(dh)> uh) {
    const auto pi = hn::PromoteTo(d32, ph), ui = hn::PromoteTo(d32, uh);
    const auto n = hn::Add(hn::Mul(pi, hn::Set(d32, 255)), hn::ShiftRight<1>(ui));
    const auto quotient =
        hn::ConvertTo(d32, hn::Div(hn::ConvertTo(df, n), hn::ConvertTo(df, hn::Max(ui, hn::Set(d32, 1)))));
    return hn::DemoteTo(dh, quotient);
  };
  V16 s = hn::Combine(d16, divide(hn::UpperHalf(dh, p), hn::UpperHalf(dh, u)),
                      divide(hn::LowerHalf(dh, p), hn::LowerHalf(dh, u)));
  s = hn::IfThenElse(hn::Lt(p, u), s, k255);  // 255 where u <= p
  share = hn::IfThenZeroElse(hn::Eq(p, hn::Zero(d16)), s);
  unite = u;
}

// d moves toward t by m.
HWY_INLINE V16 MoveToward(V16 d, V16 t, V16 m) {
  const V16 step = Mul1(hn::Sub(hn::Max(t, d), hn::Min(t, d)), m);
  return hn::IfThenElse(hn::Lt(t, d), hn::Sub(d, step), hn::Add(d, step));
}

HWY_INLINE hn::Vec<DH> Narrow(V16 v) {
  // Every lane holds 0..255: as signed lanes they narrow unchanged.
  const hn::RebindToSigned<D16> di16;
  return hn::DemoteTo(DH(), hn::BitCast(di16, v));
}

// `count` pixels (a whole number of vectors) from column x of each row.
template <int kChannels>
HWY_INLINE void Span(const NormalOverRowSet& set, const uint8_t* m, uint8_t* t, const uint8_t* const* s,
                     uint8_t* const* d, size_t x, size_t count) {
  const D8 d8;
  const DH dh;
  const D16 d16;
  for (size_t end = x + count; x < end; x += hn::Lanes(d8)) {
    const auto mv = hn::LoadU(d8, m + x), tv = hn::LoadU(d8, t + x);
    V16 shareLow, unionLow, shareHigh, unionHigh;
    Union(hn::PromoteTo(d16, hn::LowerHalf(dh, mv)), hn::PromoteTo(d16, hn::LowerHalf(dh, tv)), shareLow, unionLow);
    Union(hn::PromoteTo(d16, hn::UpperHalf(dh, mv)), hn::PromoteTo(d16, hn::UpperHalf(dh, tv)), shareHigh,
          unionHigh);
    hn::StoreU(hn::Combine(d8, Narrow(unionHigh), Narrow(unionLow)), d8, t + x);
    for (int c = 0; c < kChannels; ++c) {
      const auto sv = hn::LoadU(d8, s[c] + x), dv = hn::LoadU(d8, d[c] + x);
      const V16 low = MoveToward(hn::PromoteTo(d16, hn::LowerHalf(dh, dv)), hn::PromoteTo(d16, hn::LowerHalf(dh, sv)),
                                 shareLow);
      const V16 high = MoveToward(hn::PromoteTo(d16, hn::UpperHalf(dh, dv)),
                                  hn::PromoteTo(d16, hn::UpperHalf(dh, sv)), shareHigh);
      hn::StoreU(hn::Combine(d8, Narrow(high), Narrow(low)), d8, d[c] + x);
    }
  }
  (void)set;
}

template <int kChannels>
void RowsOf(const NormalOverRowSet& set, int rows, int cols) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  const size_t whole = size_t(cols) / lanes * lanes, rest = size_t(cols) - whole;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* m = set.mask + ptrdiff_t(r) * set.maskRowBytes;
    uint8_t* t = set.transparency + ptrdiff_t(r) * set.transparencyRowBytes;
    const uint8_t* s[4] = {};
    uint8_t* d[4] = {};
    for (int c = 0; c < kChannels; ++c) {
      s[c] = set.source[c] + ptrdiff_t(r) * set.sourceRowBytes[c];
      d[c] = set.destination[c] + ptrdiff_t(r) * set.destinationRowBytes[c];
    }
    Span<kChannels>(set, m, t, s, d, 0, whole);
    if (rest != 0) {
      // The last pixels of the row, without reading past it.
      NormalOverRowSet tail = set;
      tail.mask = m + whole;
      tail.transparency = t + whole;
      for (int c = 0; c < kChannels; ++c) {
        tail.source[c] = s[c] + whole;
        tail.destination[c] = d[c] + whole;
      }
      NormalOverRowsReference(tail, 1, int(rest));
    }
  }
}

void Rows(const NormalOverRowSet& set, int rows, int cols) {
  switch (set.channels) {
    case 1: return RowsOf<1>(set, rows, cols);
    case 2: return RowsOf<2>(set, rows, cols);
    case 3: return RowsOf<3>(set, rows, cols);
    case 4: return RowsOf<4>(set, rows, cols);
    default: return NormalOverRowsReference(set, rows, cols);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_normal_over
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_normal_over {
HWY_EXPORT(Rows);
}  // namespace lumi_normal_over

void NormalOverRows(const NormalOverRowSet& set, int rows, int cols) {
  if (rows <= 0 || cols <= 0) return;
  HWY_DYNAMIC_DISPATCH(lumi_normal_over::Rows)(set, rows, cols);
}

void NormalOverRowsReference(const NormalOverRowSet& set, int rows, int cols) {
  for (int r = 0; r < rows; ++r) {
    const uint8_t* m = set.mask + ptrdiff_t(r) * set.maskRowBytes;
    uint8_t* t = set.transparency + ptrdiff_t(r) * set.transparencyRowBytes;
    for (int j = 0; j < cols; ++j) {
      const int u = 255 - blend::Mul1(255 - m[j], 255 - t[j]);
      const int share = blend::Div1(m[j], u);
      t[j] = uint8_t(u);
      for (int c = 0; c < set.channels; ++c) {
        uint8_t* d = set.destination[c] + ptrdiff_t(r) * set.destinationRowBytes[c] + j;
        const uint8_t s = set.source[c][ptrdiff_t(r) * set.sourceRowBytes[c] + j];
        *d = uint8_t(blend::MoveToward(*d, s, share));
      }
    }
  }
}
#endif
