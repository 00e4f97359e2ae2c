/*
 * Undoes coverage on rows of colour bytes with vector code built once per instruction set and
 * picked at run time. The public entry drops empty sizes and dispatches to the chosen target's
 * Rows, which turns the neutral into a template argument. RowsOf then takes each row through the
 * vector loop, pads the tail into small buffers, and hands overlapping rows to the scalar loop.
 * Inside the vector loop bytes are widened to 16 bits, moved away from the neutral by Div1, and
 * narrowed again. The scalar loop at the end sets the results that the vector path has to
 * reproduce, and it also serves the scalar target.
 */
#include "pixels/CoverageDivideRows.h"

#include <cstring>

#include "pixels/BlendArithmetic.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it has to keep naming this
// very file.
#define HWY_TARGET_INCLUDE "pixels/CoverageDivideRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_coverage_divide {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// The scalar target has one-lane vectors that cannot be split into halves, so it goes straight to
// the plain loop.
void Rows(CoverageNeutral neutral, const uint8_t* a, uint8_t* out, const uint8_t* b, int rows, int cols,
          int aRowBytes, int outRowBytes, int bRowBytes) {
  CoverageDivideRowsReference(neutral, a, out, b, rows, cols, aRowBytes, outRowBytes, bRowBytes);
}
#else
using D8 = hn::ScalableTag<uint8_t>;
using DH = hn::Half<D8>;
using D16 = hn::Repartition<uint16_t, D8>;
using V16 = hn::Vec<D16>;

// div1(x, b) for u16 lanes holding bytes: 0 for x = 0, 255 where b <= x,
// else (255 x + b / 2) / b. The numerator stays below 2^16 and a quotient
// that is not whole lies at least 1/255 from the next step, so single
// precision division truncates to the exact answer.
HWY_INLINE V16 Div1(V16 x, V16 b) {
  const D16 d16;
  const hn::Half<D16> dh;
  const hn::Repartition<int32_t, D16> d32;
  const hn::Rebind<float, decltype(d32)> df;
  // Works on half a vector, because the 32-bit lanes are twice as wide as the 16-bit ones. For x =
  // 100 and b = 200 it gives (25500 + 100) / 200 = 128.
  auto divide = [&](hn::Vec<decltype(dh)> xh, hn::Vec<decltype(dh)> bh) {
    const auto xi = hn::PromoteTo(d32, xh), bi = hn::PromoteTo(d32, bh);
    const auto n = hn::Add(hn::Mul(xi, hn::Set(d32, 255)), hn::ShiftRight<1>(bi));
    // Raising the divisor to at least 1 keeps lanes with b = 0 from dividing by zero. Their
    // quotient is discarded by the selections below.
    const auto quotient =
        hn::ConvertTo(d32, hn::Div(hn::ConvertTo(df, n), hn::ConvertTo(df, hn::Max(bi, hn::Set(d32, 1)))));
    return hn::DemoteTo(dh, quotient);
  };
  const V16 q = hn::Combine(d16, divide(hn::UpperHalf(dh, x), hn::UpperHalf(dh, b)),
                            divide(hn::LowerHalf(dh, x), hn::LowerHalf(dh, b)));
  const V16 full = hn::IfThenElse(hn::Lt(x, b), q, hn::Set(d16, 255));
  // The zero test comes last, so x = 0 with b = 0 gives 0 and not the 255 of the b <= x case.
  return hn::IfThenZeroElse(hn::Eq(x, hn::Zero(d16)), full);
}

template <CoverageNeutral kNeutral>
HWY_INLINE V16 Step(V16 a, V16 b) {
  const D16 d16;
  const V16 k255 = hn::Set(d16, 255);
  if constexpr (kNeutral == CoverageNeutral::kBlack) {
    return Div1(a, b);
  } else if constexpr (kNeutral == CoverageNeutral::kWhite) {
    // Distances are taken from 255: a = 200 and b = 128 give Div1(55, 128) = 110, and so 145.
    return hn::Sub(k255, Div1(hn::Sub(k255, a), b));
  } else {
    // Above mid grey the distance grows toward white (a quotient past 126
    // is white); below it toward black (one of 128 or more is black).
    const V16 k128 = hn::Set(d16, 128);
    const auto upper = hn::Gt(a, hn::Set(d16, 127));
    // Both differences are computed in every lane and the wrong one wraps around, but the
    // selection drops it.
    const V16 distance = hn::IfThenElse(upper, hn::Sub(a, k128), hn::Sub(k128, a));
    const V16 q = Div1(distance, b);
    const V16 up = hn::IfThenElse(hn::Gt(q, hn::Set(d16, 126)), k255, hn::Add(q, k128));
    // Min keeps the unsigned subtraction from wrapping when q exceeds 128. For a = 100 and b = 64
    // the distance 28 becomes 112, and the result is 16.
    const V16 down = hn::IfThenZeroElse(hn::Gt(q, hn::Set(d16, 127)), hn::Sub(k128, hn::Min(q, k128)));
    return hn::IfThenElse(upper, up, down);
  }
}

template <CoverageNeutral kNeutral>
HWY_INLINE void Row(const uint8_t* a, uint8_t* out, const uint8_t* HWY_RESTRICT b, size_t count) {
  const D8 d8;
  const DH dh;
  const D16 d16;
  const hn::RebindToSigned<D16> di16;
  // Full vectors are read and written, so count must be a multiple of the lane count. Both inputs
  // are loaded before the store, which is what lets a and out be the same row.
  for (size_t x = 0; x < count; x += hn::Lanes(d8)) {
    const auto av = hn::LoadU(d8, a + x), bv = hn::LoadU(d8, b + x);
    const V16 low = Step<kNeutral>(hn::PromoteTo(d16, hn::LowerHalf(dh, av)), hn::PromoteTo(d16, hn::LowerHalf(dh, bv)));
    const V16 high =
        Step<kNeutral>(hn::PromoteTo(d16, hn::UpperHalf(dh, av)), hn::PromoteTo(d16, hn::UpperHalf(dh, bv)));
    // Every lane holds 0..255: as signed lanes they narrow unchanged.
    auto narrow = [&](V16 v) { return hn::DemoteTo(dh, hn::BitCast(di16, v)); };
    hn::StoreU(hn::Combine(d8, narrow(high), narrow(low)), d8, out + x);
  }
}

// True when two runs of cols bytes share at least one byte; runs that merely touch do not count.
bool Overlap(const uint8_t* p, const uint8_t* q, int cols) { return p < q + cols && q < p + cols; }

template <CoverageNeutral kNeutral>
void RowsOf(const uint8_t* a, uint8_t* out, const uint8_t* b, int rows, int cols, int aRowBytes, int outRowBytes,
            int bRowBytes) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  // With 16 lanes and 37 columns, whole is 32 and rest is 5.
  const size_t whole = size_t(cols) / lanes * lanes, rest = size_t(cols) - whole;
  HWY_ALIGN uint8_t ta[hn::MaxLanes(D8())], tb[hn::MaxLanes(D8())], tout[hn::MaxLanes(D8())];
  for (int r = 0; r < rows; ++r, a += aRowBytes, out += outRowBytes, b += bRowBytes) {
    // An output row identical to a is fine for the vector loop, but b must be fully apart from
    // out, since Row declares b as HWY_RESTRICT.
    if ((a != out && Overlap(a, out, cols)) || Overlap(b, out, cols)) {
      // Rows that share some of their bytes: the scalar loop keeps its order.
      CoverageDivideRowsReference(kNeutral, a, out, b, 1, cols, aRowBytes, outRowBytes, bRowBytes);
      continue;
    }
    Row<kNeutral>(a, out, b, whole);
    if (rest != 0) {
      // The tail goes through full-size buffers, so nothing beyond the row's cols bytes is read or
      // written. The zeroed spare lanes are computed and then left behind.
      std::memset(ta, 0, sizeof ta);
      std::memset(tb, 0, sizeof tb);
      std::memcpy(ta, a + whole, rest);
      std::memcpy(tb, b + whole, rest);
      Row<kNeutral>(ta, tout, tb, lanes);
      std::memcpy(out + whole, tout, rest);
    }
  }
}

void Rows(CoverageNeutral neutral, const uint8_t* a, uint8_t* out, const uint8_t* b, int rows, int cols,
          int aRowBytes, int outRowBytes, int bRowBytes) {
  switch (neutral) {
    case CoverageNeutral::kBlack:
      return RowsOf<CoverageNeutral::kBlack>(a, out, b, rows, cols, aRowBytes, outRowBytes, bRowBytes);
    case CoverageNeutral::kWhite:
      return RowsOf<CoverageNeutral::kWhite>(a, out, b, rows, cols, aRowBytes, outRowBytes, bRowBytes);
    case CoverageNeutral::kGrey:
      return RowsOf<CoverageNeutral::kGrey>(a, out, b, rows, cols, aRowBytes, outRowBytes, bRowBytes);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_coverage_divide
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_coverage_divide {
HWY_EXPORT(Rows);
}  // namespace lumi_coverage_divide

void CoverageDivideRows(CoverageNeutral neutral, const uint8_t* a, uint8_t* out, const uint8_t* b, int rows, int cols,
                        int aRowBytes, int outRowBytes, int bRowBytes) {
  // Negative sizes must stop here, because RowsOf converts cols to an unsigned size.
  if (rows <= 0 || cols <= 0) return;
  HWY_DYNAMIC_DISPATCH(lumi_coverage_divide::Rows)(neutral, a, out, b, rows, cols, aRowBytes, outRowBytes, bRowBytes);
}

void CoverageDivideRowsReference(CoverageNeutral neutral, const uint8_t* a, uint8_t* out, const uint8_t* b, int rows,
                                 int cols, int aRowBytes, int outRowBytes, int bRowBytes) {
  using blend::Div1;
  for (int r = 0; r < rows; ++r, a += aRowBytes, out += outRowBytes, b += bRowBytes)
    for (int j = 0; j < cols; ++j) {
      // Both inputs are read before out[j] is written, so a and out may coincide.
      const int av = a[j], bv = b[j];
      int v = 0;
      switch (neutral) {
        case CoverageNeutral::kBlack: v = Div1(av, bv); break;
        case CoverageNeutral::kWhite: v = 255 - Div1(255 - av, bv); break;
        case CoverageNeutral::kGrey:
          // Exactly 128 has distance 0 and stays 128 whatever the coverage; 127 is already on the
          // dark side with distance 1.
          if (av >= 128) {
            const int q = Div1(av - 128, bv);
            v = q > 126 ? 255 : q + 128;
          } else {
            const int q = Div1(128 - av, bv);
            v = q >= 128 ? 0 : 128 - q;
          }
          break;
      }
      out[j] = uint8_t(v);
    }
}
#endif
