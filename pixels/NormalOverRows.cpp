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
// Every step works on bytes in place: a vector of bytes is seen as 16-bit
// lanes holding its even bytes (low halves) and its odd ones (high halves),
// and the 32-bit work as lanes of even and odd 16-bit halves, so that no
// step moves data across lanes.
using D8 = hn::ScalableTag<uint8_t>;
using D16 = hn::Repartition<uint16_t, D8>;
using D32 = hn::Repartition<uint32_t, D8>;
using DI32 = hn::Repartition<int32_t, D8>;
using DF = hn::Repartition<float, D8>;
using V8 = hn::Vec<D8>;
using V16 = hn::Vec<D16>;

HWY_INLINE V16 EvenBytes(V8 v) { return hn::And(hn::BitCast(D16(), v), hn::Set(D16(), 0x00FF)); }
HWY_INLINE V16 OddBytes(V8 v) { return hn::ShiftRight<8>(hn::BitCast(D16(), v)); }
// Bytes again from even and odd lanes of 0..255.
HWY_INLINE V8 Bytes(V16 even, V16 odd) { return hn::BitCast(D8(), hn::Or(even, hn::ShiftLeft<8>(odd))); }

// round(a x b / 255) of bytes, as the mul1 table has it.
HWY_INLINE V16 Mul1(V16 a, V16 b) {
  const D16 d;
  const V16 y = hn::Add(hn::Mul(a, b), hn::Set(d, 128));
  return hn::ShiftRight<8>(hn::Add(y, hn::ShiftRight<8>(y)));
}

// (255 p + u / 2) / u rounded down, for 16-bit lanes of 0..255 (u >= 1
// where p > 0), exact in single precision: the numerator is below 2^16
// and the quotient is truncated far from a step.
HWY_INLINE V16 Quotient(V16 p, V16 u) {
  const D32 d32;
  const DI32 di32;
  const DF df;
  auto part = [&](hn::Vec<D32> pp, hn::Vec<D32> uu) {
    const auto n = hn::Add(hn::Mul(pp, hn::Set(d32, 255)), hn::ShiftRight<1>(uu));
    const auto q = hn::Div(hn::ConvertTo(df, hn::BitCast(di32, n)),
                           hn::ConvertTo(df, hn::BitCast(di32, hn::Max(uu, hn::Set(d32, 1)))));
    return hn::BitCast(d32, hn::ConvertTo(di32, q));
  };
  const auto mask = hn::Set(d32, 0xFFFF);
  const auto p32 = hn::BitCast(d32, p), u32 = hn::BitCast(d32, u);
  const auto even = part(hn::And(p32, mask), hn::And(u32, mask));
  const auto odd = part(hn::ShiftRight<16>(p32), hn::ShiftRight<16>(u32));
  return hn::BitCast(D16(), hn::Or(even, hn::ShiftLeft<16>(odd)));
}

// The union of p and q and the share of p in it (16-bit lanes of bytes).
HWY_INLINE void Union(V16 p, V16 q, V16& share, V16& unite) {
  const D16 d16;
  const V16 k255 = hn::Set(d16, 255);
  const V16 u = hn::Sub(k255, Mul1(hn::Sub(k255, p), hn::Sub(k255, q)));
  V16 s = hn::IfThenElse(hn::Lt(p, u), Quotient(p, u), k255);  // 255 where u <= p
  share = hn::IfThenZeroElse(hn::Eq(p, hn::Zero(d16)), s);
  unite = u;
}

// d moves toward s by the share (even and odd lanes).
HWY_INLINE V8 MoveToward(V8 d, V8 s, V16 shareEven, V16 shareOdd) {
  const D8 d8;
  const V8 up = hn::SaturatedSub(s, d), down = hn::SaturatedSub(d, s);
  const V8 diff = hn::Or(up, down);
  const V8 step = Bytes(Mul1(EvenBytes(diff), shareEven), Mul1(OddBytes(diff), shareOdd));
  return hn::IfThenElse(hn::Eq(up, hn::Zero(d8)), hn::Sub(d, step), hn::Add(d, step));
}

// `count` pixels (a whole number of vectors) from column x of each row.
template <int kChannels>
HWY_INLINE void Span(const uint8_t* m, uint8_t* t, const uint8_t* const* s, uint8_t* const* d, size_t count) {
  const D8 d8;
  for (size_t x = 0; x < count; x += hn::Lanes(d8)) {
    const V8 mv = hn::LoadU(d8, m + x), tv = hn::LoadU(d8, t + x);
    V16 shareEven, unionEven, shareOdd, unionOdd;
    Union(EvenBytes(mv), EvenBytes(tv), shareEven, unionEven);
    Union(OddBytes(mv), OddBytes(tv), shareOdd, unionOdd);
    hn::StoreU(Bytes(unionEven, unionOdd), d8, t + x);
    for (int c = 0; c < kChannels; ++c)
      hn::StoreU(MoveToward(hn::LoadU(d8, d[c] + x), hn::LoadU(d8, s[c] + x), shareEven, shareOdd), d8, d[c] + x);
  }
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
    Span<kChannels>(m, t, s, d, whole);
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
