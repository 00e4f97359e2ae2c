/*
 * Applies one blend step to rows of byte samples, with the destination as both input and output.
 * BlendStepRows picks the code built for the running CPU, and BlendRows turns the step into a
 * template argument. RowsOf then fixes at compile time whether a source and a mask are read. Rows
 * walks the rows and sends whole vectors, then a padded tail, through Row, which widens each half
 * to 16 bits so that Step can multiply bytes. The arithmetic has to match the scalar loop and the
 * curves in BlendTables.h bit for bit, so a change to a rounding here needs the same change there.
 */
#include "pixels/BlendStepRows.h"

#include <cstring>

#include "pixels/BlendTables.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further instruction set, so the
// path must stay that of this file. That include must also come before highway.h.
#define HWY_TARGET_INCLUDE "pixels/BlendStepRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "pixels/ByteLookup-inl.h"

// Gives the functions down to HWY_AFTER_NAMESPACE the current target's instruction set, so both
// macros stand at global scope and stay paired.
HWY_BEFORE_NAMESPACE();
namespace lumi_blend_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// Vectors of this target have a single lane, so a byte vector cannot be split into halves of
// 16-bit lanes, and the scalar loop does the work.
void BlendRows(BlendStep step, const BlendParams& p) { BlendStepRowsReference(step, p); }
#else
namespace lookup = lumi_byte_lookup::HWY_NAMESPACE;

// Whole vectors of bytes; the arithmetic works on each half in u16 lanes.
using D8 = hn::ScalableTag<uint8_t>;
using DH = hn::Half<D8>;
using D16 = hn::Repartition<uint16_t, D8>;
using V8 = hn::Vec<D8>;
using VH = hn::Vec<DH>;
using V = hn::Vec<D16>;
using Parts = lookup::ByteTableParts<D8>;

// round(a x b / 255) of bytes, as the mul1 table has it.
HWY_INLINE V Mul1(V a, V b) {
  // The largest intermediate is 255 x 255 + 128 + 254 = 65407, so 16 bits suffice as long as both
  // factors are at most 255. For 200 and 128: 25600 + 128 = 25728, plus 25728 >> 8 = 100 gives
  // 25828, and >> 8 gives 100. The result never exceeds either factor, which Step relies on to
  // stay within 0 to 255.
  const D16 d;
  const V y = hn::Add(hn::Mul(a, b), hn::Set(d, 128));
  return hn::ShiftRight<8>(hn::Add(y, hn::ShiftRight<8>(y)));
}

// d moves toward t by m.
HWY_INLINE V MoveToward(V d, V t, V m) {
  // The lanes are unsigned, so the distance is taken as max - min and its direction is applied
  // afterwards. From d = 200 to t = 100 with m = 128 the step is 50 and the result 150. With m =
  // 255 the result is exactly t, with m = 0 exactly d.
  const V step = Mul1(hn::Sub(hn::Max(t, d), hn::Min(t, d)), m);
  return hn::IfThenElse(hn::Lt(t, d), hn::Sub(d, step), hn::Add(d, step));
}

// The dodge scale factor of each m: 255 x 65536 / (510 - m) rounded down,
// at most 65535, with the table's own entries for m = 3, 128 and 254. The
// quotient in single precision rounds down to the exact integer for every m.
HWY_INLINE V DodgeScale(V m) {
  // A 16-bit lane cannot hold the dividend, so each half is widened to 32 bits and divided as
  // float. The divisor 510 - m lies between 255 and 510 and cannot be zero. At m = 0 the factor is
  // 32768, which is 1.0 in 1.15 fixed point.
  const D16 d16;
  const hn::Half<D16> dh;
  const hn::Repartition<int32_t, D16> d32;
  const hn::Rebind<float, decltype(d32)> df;
  auto half = [&](hn::Vec<decltype(dh)> mh) {
    const auto mi = hn::PromoteTo(d32, mh);
    auto q = hn::ConvertTo(d32, hn::Div(hn::Set(df, 16711680.0f),
                                        hn::ConvertTo(df, hn::Sub(hn::Set(d32, 510), mi))));
    const auto up = hn::Or(hn::Eq(mi, hn::Set(d32, 3)), hn::Eq(mi, hn::Set(d32, 128)));
    // 16711680 / 507 rounds down to 32961 where the table has 32962, and 16711680 / 382 to 43747
    // where it has 43748.
    q = hn::Add(q, hn::IfThenElseZero(up, hn::Set(d32, 1)));
    // Here the quotient is exactly 65280, and the table has 65279.
    q = hn::Sub(q, hn::IfThenElseZero(hn::Eq(mi, hn::Set(d32, 254)), hn::Set(d32, 1)));
    return hn::DemoteTo(dh, q);  // 65536 (m = 255) saturates to 65535
  };
  // Combine takes the upper half first; swapping the two would give pixels their neighbours'
  // factors.
  return hn::Combine(d16, half(hn::UpperHalf(dh, m)), half(hn::LowerHalf(dh, m)));
}

// The steps that read a byte table entry of each pixel.
constexpr bool ReadsTable(BlendStep step) {
  return step == BlendStep::SoftLight || step == BlendStep::DodgeMidtones ||
         step == BlendStep::BurnMidtones;
}
constexpr bool ReadsSource(BlendStep step) {
  // For the steps listed here RowsOf ignores the source pointer, even one that is not null.
  return step != BlendStep::Desaturate && step != BlendStep::DodgeMidtones &&
         step != BlendStep::BurnMidtones && step != BlendStep::DodgeHighlights &&
         step != BlendStep::BurnShadows;
}

// The table entries of a vector of destination bytes: soft light lifts under
// a light source and drops under a dark one.
template <BlendStep kStep>
HWY_INLINE V8 TableEntries(V8 s, V8 d, const Parts& lift, const Parts& drop) {
  const D8 d8;
  if constexpr (kStep == BlendStep::SoftLight) {
    // Both curves are looked up for all lanes, and the source then chooses between them.
    V8 lifted, dropped;
    lookup::LookUpTables(d8, lift, drop, d, lifted, dropped);
    const hn::RebindToSigned<D8> di8;
    // A byte of 128 or more is negative when read as signed, so this is the test s > 127. It must
    // agree with the light test in Step, or a lane would get the entry of the wrong curve.
    const auto light = hn::RebindMask(d8, hn::Lt(hn::BitCast(di8, s), hn::Zero(di8)));
    return hn::IfThenElse(light, lifted, dropped);
  } else if constexpr (kStep == BlendStep::DodgeMidtones) {
    return lookup::LookUpTable(d8, lift, d);
  } else {
    // Steps without a table also instantiate this branch, but the ReadsTable test in Row keeps it
    // from running for them.
    return lookup::LookUpTable(d8, drop, d);
  }
}

template <BlendStep kStep>
HWY_INLINE V Step(V s, V d, V m, V table) {
  // All branches work on values from 0 to 255 and compute both outcomes for every lane before
  // selecting one. Masks with 255 and the Min and Max calls keep the outcome that is not selected
  // in range too.
  const D16 dd;
  const V k255 = hn::Set(dd, 255), k128 = hn::Set(dd, 128), k255m = hn::Set(dd, 0xFF);
  if constexpr (kStep == BlendStep::Normal) {
    return MoveToward(d, s, m);
  } else if constexpr (kStep == BlendStep::Multiply) {
    // Takes away the share of d that the source blocks. With s = 128, d = 200 and m = 255 it
    // removes mul1(127, 200) = 100 and leaves 100.
    return hn::Sub(d, Mul1(Mul1(hn::Sub(k255, s), d), m));
  } else if constexpr (kStep == BlendStep::Screen) {
    // The amount added is at most 255 - d, so the sum cannot pass 255.
    return hn::Add(d, Mul1(Mul1(s, hn::Sub(k255, d)), m));
  } else if constexpr (kStep == BlendStep::Overlay) {
    // Where the dark result is selected, d is below 128 and 2d is at most 254, so the mask changes
    // nothing there. The same holds for 2(255 - d) on the light side.
    const V dark = Mul1(s, hn::And(hn::Add(d, d), k255m));
    const V id = hn::Sub(k255, d);
    const V light = hn::Sub(k255, Mul1(hn::Sub(k255, s), hn::And(hn::Add(id, id), k255m)));
    return MoveToward(d, hn::IfThenElse(hn::Lt(d, k128), dark, light), m);
  } else if constexpr (kStep == BlendStep::HardLight) {
    // The source's distance from the middle, doubled, is the strength. For s = 192 it is 128, so d
    // = 100 with m = 255 rises by mul1(128, 155) = 78 to 178. At s = 128 the strength is 0 and d
    // stays.
    const V up = hn::Add(d, Mul1(Mul1(hn::And(hn::ShiftLeft<1>(hn::Sub(s, k128)), k255m), hn::Sub(k255, d)), m));
    const V down = hn::Sub(d, Mul1(Mul1(hn::And(hn::Sub(k255, hn::Add(s, s)), k255m), d), m));
    return hn::IfThenElse(hn::Lt(s, k128), down, up);
  } else if constexpr (kStep == BlendStep::Difference) {
    return MoveToward(d, hn::Sub(hn::Max(s, d), hn::Min(s, d)), m);
  } else if constexpr (kStep == BlendStep::Darken) {
    // Min keeps the difference from wrapping in lanes where s is above d, which then keep d.
    return hn::IfThenElse(hn::Lt(s, d), hn::Sub(d, Mul1(hn::Sub(d, hn::Min(s, d)), m)), d);
  } else if constexpr (kStep == BlendStep::Lighten) {
    return hn::IfThenElse(hn::Lt(d, s), hn::Add(d, Mul1(hn::Sub(hn::Max(s, d), d), m)), d);
  } else if constexpr (kStep == BlendStep::Dissolve) {
    // Nothing is mixed: a pixel takes the whole source from m = 128 up and otherwise stays as it
    // is.
    return hn::IfThenElse(hn::Lt(m, k128), d, s);
  } else if constexpr (kStep == BlendStep::SoftLight) {
    // A light source lifts by mul1(2s & 255, table), a dark one drops by
    // mul1(255 - 2s, table); 255 - 2s is 2s with every bit flipped.
    const auto light = hn::Lt(hn::Set(dd, 127), s);
    // For s = 200, 2s & 255 is 144; for s = 50, 100 with its bits flipped is 155. At s = 128 the
    // factor is 0, so d is unchanged.
    const V f = hn::Xor(hn::And(hn::Add(s, s), k255m), hn::IfThenZeroElse(light, k255m));
    const V x = Mul1(Mul1(f, table), m);
    return hn::IfThenElse(light, hn::Add(d, x), hn::Sub(d, x));
  } else if constexpr (kStep == BlendStep::DodgeMidtones) {
    return hn::Add(d, Mul1(table, m));
  } else if constexpr (kStep == BlendStep::BurnMidtones) {
    // The drop entry of d is never larger than d, so this cannot go below zero.
    return hn::Sub(d, Mul1(table, m));
  } else if constexpr (kStep == BlendStep::DodgeHighlights) {
    // (scale x d) >> 15, at most 255.
    return hn::Min(hn::MulHigh(DodgeScale(m), hn::Add(d, d)), k255);
  } else if constexpr (kStep == BlendStep::BurnShadows) {
    // Burning is the dodge of the inverted value, inverted back. For d = 155 and m = 255, 100 is
    // scaled to 199 and the result is 56; with m = 0 the factor is exactly 1.0 and d returns
    // unchanged.
    const V id = hn::Sub(k255, d);
    return hn::Sub(k255, hn::Min(hn::MulHigh(DodgeScale(m), hn::Add(id, id)), k255));
  } else {  // Desaturate
    // Moves at most half of the way to 128, so full strength turns 200 into 164 and 50 into 89.
    // Max and Min hold the differences at zero or above on the side not selected.
    const V down = hn::Sub(d, Mul1(hn::Sub(hn::ShiftRight<1>(hn::Max(d, k128)), hn::Set(dd, 64)), m));
    const V up = hn::Add(d, Mul1(hn::ShiftRight<1>(hn::Sub(k128, hn::Min(d, k128))), m));
    return hn::IfThenElse(hn::Lt(d, k128), up, down);
  }
}

// One half vector of samples.
template <BlendStep kStep, bool kSource, bool kMask>
HWY_INLINE VH HalfStep(VH s, VH dst, VH k, VH entries, V colour, V opacity) {
  const D16 d16;
  const DH dh;
  // The narrowing to bytes takes signed 16-bit lanes; results are at most 255, so the
  // reinterpretation does not change them.
  const hn::RebindToSigned<D16> di;
  const V sv = kSource ? hn::PromoteTo(d16, s) : colour;
  const V m = kMask ? Mul1(opacity, hn::PromoteTo(d16, k)) : opacity;
  const V dv = hn::PromoteTo(d16, dst);
  const V table = ReadsTable(kStep) ? hn::PromoteTo(d16, entries) : hn::Zero(d16);
  // Every step leaves d as it is where m is 0, as the scalar loop does.
  return hn::DemoteTo(dh, hn::BitCast(di, Step<kStep>(sv, dv, m, table)));
}

// One row of n samples (n a multiple of the vector length, or a padded tail).
template <BlendStep kStep, bool kSource, bool kMask>
HWY_INLINE void Row(const uint8_t* s, uint8_t* dst, const uint8_t* k, size_t n, V colour,
                    V opacity, const Parts& lift, const Parts& drop) {
  // Loads and stores are whole vectors, so n must be a multiple of the lane count or the last
  // store would run past the row.
  const D8 d8;
  const DH dh;
  const size_t lanes = hn::Lanes(d8);
  // TableEntries tests the source as bytes, so the constant colour is needed in that form besides
  // its 16-bit one.
  const V8 colour8 = hn::Set(d8, uint8_t(hn::GetLane(colour)));
  for (size_t x = 0; x < n; x += lanes) {
    const V8 sv = kSource ? hn::LoadU(d8, s + x) : colour8;
    const V8 kv = kMask ? hn::LoadU(d8, k + x) : hn::Zero(d8);
    const V8 dv = hn::LoadU(d8, dst + x);
    const V8 entries = ReadsTable(kStep) ? TableEntries<kStep>(sv, dv, lift, drop) : hn::Zero(d8);
    const VH lower = HalfStep<kStep, kSource, kMask>(hn::LowerHalf(dh, sv), hn::LowerHalf(dh, dv),
                                                 hn::LowerHalf(dh, kv),
                                                 hn::LowerHalf(dh, entries), colour, opacity);
    const VH upper = HalfStep<kStep, kSource, kMask>(hn::UpperHalf(dh, sv), hn::UpperHalf(dh, dv),
                                                 hn::UpperHalf(dh, kv),
                                                 hn::UpperHalf(dh, entries), colour, opacity);
    hn::StoreU(hn::Combine(d8, upper, lower), d8, dst + x);
  }
}

template <BlendStep kStep, bool kSource, bool kMask>
void Rows(const BlendParams& p) {
  const D8 d8;
  const D16 d16;
  const size_t lanes = hn::Lanes(d8);
  const size_t cols = size_t(p.columns);
  // With 100 columns and 32 lanes, 96 samples go directly and 4 through the tail. A row narrower
  // than one vector goes entirely through the tail.
  const size_t whole = cols / lanes * lanes, rest = cols - whole;
  const V colour = hn::Set(d16, p.constantColour), opacity = hn::Set(d16, p.opacity);
  const Parts lift(d8, ::SoftLightLiftTable.data()), drop(d8, ::SoftLightDropTable.data());
  const uint8_t* s = p.source;
  uint8_t* d = p.destination;
  const uint8_t* k = p.mask;
  // The tail of each row goes through a padded copy.
  HWY_ALIGN uint8_t ts[hn::MaxLanes(D8())], td[hn::MaxLanes(D8())], tk[hn::MaxLanes(D8())];
  // Working on the buffers keeps the vector loads and stores inside the row. The zero padding is
  // blended too, but only the first rest bytes are copied back.
  for (int r = 0; r < p.rows; ++r) {
    Row<kStep, kSource, kMask>(s, d, k, whole, colour, opacity, lift, drop);
    if (rest != 0) {
      std::memset(ts, 0, sizeof ts);
      std::memset(tk, 0, sizeof tk);
      std::memset(td, 0, sizeof td);
      if (kSource) std::memcpy(ts, s + whole, rest);
      if (kMask) std::memcpy(tk, k + whole, rest);
      std::memcpy(td, d + whole, rest);
      Row<kStep, kSource, kMask>(ts, td, tk, lanes, colour, opacity, lift, drop);
      std::memcpy(d + whole, td, rest);
    }
    // A pointer that is not read may be null, so it is not advanced.
    if (kSource) s += p.sourceRowBytes;
    d += p.destinationRowBytes;
    if (kMask) k += p.maskRowBytes;
  }
}

// Settles the source and mask choices once per call, so the pixel loop has no such branches.
// Without a source the constant colour is used, without a mask the opacity alone.
template <BlendStep kStep>
void RowsOf(const BlendParams& p) {
  const bool source = ReadsSource(kStep) && p.source != nullptr;
  if (source)
    p.mask ? Rows<kStep, true, true>(p) : Rows<kStep, true, false>(p);
  else
    p.mask ? Rows<kStep, false, true>(p) : Rows<kStep, false, false>(p);
}

// The name and signature must match the scalar target's version, because HWY_EXPORT collects both
// under one name.
void BlendRows(BlendStep step, const BlendParams& p) {
  switch (step) {
    case BlendStep::Normal: return RowsOf<BlendStep::Normal>(p);
    case BlendStep::Multiply: return RowsOf<BlendStep::Multiply>(p);
    case BlendStep::Screen: return RowsOf<BlendStep::Screen>(p);
    case BlendStep::Overlay: return RowsOf<BlendStep::Overlay>(p);
    case BlendStep::HardLight: return RowsOf<BlendStep::HardLight>(p);
    case BlendStep::Difference: return RowsOf<BlendStep::Difference>(p);
    case BlendStep::Darken: return RowsOf<BlendStep::Darken>(p);
    case BlendStep::Lighten: return RowsOf<BlendStep::Lighten>(p);
    case BlendStep::Dissolve: return RowsOf<BlendStep::Dissolve>(p);
    case BlendStep::SoftLight: return RowsOf<BlendStep::SoftLight>(p);
    case BlendStep::Desaturate: return RowsOf<BlendStep::Desaturate>(p);
    case BlendStep::DodgeMidtones: return RowsOf<BlendStep::DodgeMidtones>(p);
    case BlendStep::BurnMidtones: return RowsOf<BlendStep::BurnMidtones>(p);
    case BlendStep::DodgeHighlights: return RowsOf<BlendStep::DodgeHighlights>(p);
    case BlendStep::BurnShadows: return RowsOf<BlendStep::BurnShadows>(p);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_blend_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_blend_rows {
// Builds the table of per-target functions, which may exist only once, hence the HWY_ONCE around
// it.
HWY_EXPORT(BlendRows);
}  // namespace lumi_blend_rows

void BlendStepRows(BlendStep step, const BlendParams& p) {
  // Rows converts the column count to size_t, where a negative count would become a huge one.
  if (p.rows <= 0 || p.columns <= 0) return;
  HWY_DYNAMIC_DISPATCH(lumi_blend_rows::BlendRows)(step, p);
}
#endif
