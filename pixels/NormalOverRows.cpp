#include "pixels/NormalOverRows.h"

#include <cstddef>

#include "pixels/BlendArithmetic.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/NormalOverRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/cache_control.h"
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

// round(a x b / 255) of bytes, as the mul1 table has it: with y = a b + 128,
// (y + y / 256) / 256 is the high half of y x 257.
HWY_INLINE V16 Mul1(V16 a, V16 b) {
  const D16 d;
  return hn::MulHigh(hn::Add(hn::Mul(a, b), hn::Set(d, 128)), hn::Set(d, 257));
}

// The share of p in u, div1(p, u), for 16-bit lanes of bytes with p <= u:
// (255 p + u / 2) / u rounded down, which is 255 where p = u and 0 where
// p = 0 (u = 0 counts as 1). The numerator stays below 2^16, so it is
// formed in 16-bit lanes and divided in single precision, exactly enough:
// the quotient's fraction is 0 or between 1/255 and 1 - 1/255, so adding
// 1/512 - 1/2 and then 3 x 2^22 (where floats step by 1) rounds it to its
// whole part, which the addition leaves in the low bits.
HWY_INLINE V16 Share(V16 p, V16 u) {
  const D16 d16;
  const D32 d32;
  const DI32 di32;
  const DF df;
  const V16 n = hn::Add(hn::Mul(p, hn::Set(d16, 255)), hn::ShiftRight<1>(u));
  const V16 v = hn::Max(u, hn::Set(d16, 1));
  auto part = [&](hn::Vec<D32> nn, hn::Vec<D32> vv) {
    const auto q = hn::Div(hn::ConvertTo(df, hn::BitCast(di32, nn)), hn::ConvertTo(df, hn::BitCast(di32, vv)));
    return hn::BitCast(d32, hn::Add(hn::Add(q, hn::Set(df, -0.498046875f)), hn::Set(df, 12582912.0f)));
  };
  const auto low = hn::Set(d32, 0xFFFF);
  const auto n32 = hn::BitCast(d32, n), v32 = hn::BitCast(d32, v);
  const auto even = part(hn::And(n32, low), hn::And(v32, low));
  const auto odd = part(hn::ShiftRight<16>(n32), hn::ShiftRight<16>(v32));
  return hn::OddEven(hn::BitCast(d16, hn::ShiftLeft<16>(odd)), hn::BitCast(d16, even));
}

// The union of p and q and the share of p in it (16-bit lanes of bytes).
HWY_INLINE void Union(V16 p, V16 q, V16& share, V16& unite) {
  const D16 d16;
  const V16 k255 = hn::Set(d16, 255);
  unite = hn::Sub(k255, Mul1(hn::Sub(k255, p), hn::Sub(k255, q)));
  share = Share(p, unite);
}

// d moves toward s by the share (even and odd lanes).
HWY_INLINE V8 MoveToward(V8 d, V8 s, V16 shareEven, V16 shareOdd) {
  const D8 d8;
  const V8 up = hn::SaturatedSub(s, d), down = hn::SaturatedSub(d, s);
  const V8 diff = hn::Or(up, down);
  const V8 step = Bytes(Mul1(EvenBytes(diff), shareEven), Mul1(OddBytes(diff), shareOdd));
  return hn::IfThenElse(hn::Eq(up, hn::Zero(d8)), hn::Sub(d, step), hn::Add(d, step));
}

constexpr size_t kAhead = 1024;

// `count` pixels (a whole number of vectors) from column x of each row.
template <int kChannels>
HWY_INLINE void Span(const uint8_t* m, uint8_t* t, const uint8_t* const* s, uint8_t* const* d, size_t count) {
  const D8 d8;
  for (size_t x = 0; x < count; x += hn::Lanes(d8)) {
    // Up to ten rows are read at once, more than the processor follows on
    // its own from page to page: each is fetched 1 KiB ahead (past the end
    // of a row this fetches a little for nothing, and never faults).
    hwy::Prefetch(m + x + kAhead);
    hwy::Prefetch(t + x + kAhead);
    for (int c = 0; c < kChannels; ++c) {
      hwy::Prefetch(s[c] + x + kAhead);
      hwy::Prefetch(d[c] + x + kAhead);
    }
    const V8 mv = hn::LoadU(d8, m + x), tv = hn::LoadU(d8, t + x);
    V16 shareEven, unionEven, shareOdd, unionOdd;
    Union(EvenBytes(mv), EvenBytes(tv), shareEven, unionEven);
    Union(OddBytes(mv), OddBytes(tv), shareOdd, unionOdd);
    hn::StoreU(Bytes(unionEven, unionOdd), d8, t + x);
    for (int c = 0; c < kChannels; ++c)
      hn::StoreU(MoveToward(hn::LoadU(d8, d[c] + x), hn::LoadU(d8, s[c] + x), shareEven, shareOdd), d8, d[c] + x);
  }
}

// Whether every row follows the one before without a gap, in every plane.
bool Contiguous(const NormalOverRowSet& set, int cols) {
  if (set.maskRowBytes != cols || set.transparencyRowBytes != cols) return false;
  for (int c = 0; c < set.channels; ++c)
    if (set.sourceRowBytes[c] != cols || set.destinationRowBytes[c] != cols) return false;
  return true;
}

template <int kChannels>
void RowsOf(const NormalOverRowSet& set, int rows, int cols) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  // Rows without gaps are one long row: one tail instead of one a row.
  const size_t length = Contiguous(set, cols) ? size_t(rows) * size_t(cols) : size_t(cols);
  if (length != size_t(cols)) rows = 1;
  const size_t whole = length / lanes * lanes, rest = length - whole;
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
