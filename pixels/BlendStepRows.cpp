#include "pixels/BlendStepRows.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pixels/BlendTables.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/BlendStepRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lumi_blend_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D16 = hn::ScalableTag<uint16_t>;
using D8 = hn::Rebind<uint8_t, D16>;
using V = hn::Vec<D16>;

// round(a x b / 255) of bytes, as the mul1 table has it.
HWY_INLINE V Mul1(V a, V b) {
  const D16 d;
  const V y = hn::Add(hn::Mul(a, b), hn::Set(d, 128));
  return hn::ShiftRight<8>(hn::Add(y, hn::ShiftRight<8>(y)));
}

// d moves toward t by m.
HWY_INLINE V MoveToward(V d, V t, V m) {
  const V step = Mul1(hn::Sub(hn::Max(t, d), hn::Min(t, d)), m);
  return hn::IfThenElse(hn::Lt(t, d), hn::Sub(d, step), hn::Add(d, step));
}

// The steps that read a table entry of each pixel (looked up beforehand).
constexpr bool ReadsTable(BlendStep step) {
  return step == BlendStep::SoftLight || step == BlendStep::DodgeMidtones ||
         step == BlendStep::BurnMidtones;
}
constexpr bool ReadsSource(BlendStep step) {
  return step != BlendStep::Desaturate && step != BlendStep::DodgeMidtones &&
         step != BlendStep::BurnMidtones;
}

// Soft light's drop table (dark sources) then its lift table (light ones),
// so that the source's top bit picks the half without a branch.
inline const std::array<uint8_t, 512> kSoftLightBoth = [] {
  std::array<uint8_t, 512> both{};
  for (size_t i = 0; i < 256; ++i) {
    both[i] = ::SoftLightDropTable[i];
    both[256 + i] = ::SoftLightLiftTable[i];
  }
  return both;
}();

// The table entry of one pixel: soft light lifts under a light source and
// drops under a dark one.
template <BlendStep kStep>
HWY_INLINE uint8_t TableEntry(int s, int d) {
  if constexpr (kStep == BlendStep::SoftLight)
    return kSoftLightBoth[size_t(((s & 0x80) << 1) | d)];
  else if constexpr (kStep == BlendStep::DodgeMidtones)
    return ::SoftLightLiftTable[size_t(d)];
  else
    return ::SoftLightDropTable[size_t(d)];
}

template <BlendStep kStep>
HWY_INLINE V Step(V s, V d, V m, V table) {
  const D16 dd;
  const V k255 = hn::Set(dd, 255), k128 = hn::Set(dd, 128), k255m = hn::Set(dd, 0xFF);
  if constexpr (kStep == BlendStep::Normal) {
    return MoveToward(d, s, m);
  } else if constexpr (kStep == BlendStep::Multiply) {
    return hn::Sub(d, Mul1(Mul1(hn::Sub(k255, s), d), m));
  } else if constexpr (kStep == BlendStep::Screen) {
    return hn::Add(d, Mul1(Mul1(s, hn::Sub(k255, d)), m));
  } else if constexpr (kStep == BlendStep::Overlay) {
    const V dark = Mul1(s, hn::And(hn::Add(d, d), k255m));
    const V id = hn::Sub(k255, d);
    const V light = hn::Sub(k255, Mul1(hn::Sub(k255, s), hn::And(hn::Add(id, id), k255m)));
    return MoveToward(d, hn::IfThenElse(hn::Lt(d, k128), dark, light), m);
  } else if constexpr (kStep == BlendStep::HardLight) {
    const V up = hn::Add(d, Mul1(Mul1(hn::And(hn::ShiftLeft<1>(hn::Sub(s, k128)), k255m), hn::Sub(k255, d)), m));
    const V down = hn::Sub(d, Mul1(Mul1(hn::And(hn::Sub(k255, hn::Add(s, s)), k255m), d), m));
    return hn::IfThenElse(hn::Lt(s, k128), down, up);
  } else if constexpr (kStep == BlendStep::Difference) {
    const V a = Mul1(m, s);
    return hn::Sub(hn::Max(a, d), hn::Min(a, d));
  } else if constexpr (kStep == BlendStep::Darken) {
    return hn::IfThenElse(hn::Lt(s, d), hn::Sub(d, Mul1(hn::Sub(d, hn::Min(s, d)), m)), d);
  } else if constexpr (kStep == BlendStep::Lighten) {
    return hn::IfThenElse(hn::Lt(d, s), hn::Add(d, Mul1(hn::Sub(hn::Max(s, d), d), m)), d);
  } else if constexpr (kStep == BlendStep::Dissolve) {
    return hn::IfThenElse(hn::Lt(m, k128), d, s);
  } else if constexpr (kStep == BlendStep::SoftLight) {
    const V up = hn::Add(d, Mul1(Mul1(hn::And(hn::ShiftLeft<1>(hn::Sub(s, k128)), k255m), table), m));
    const V down = hn::Sub(d, Mul1(Mul1(hn::And(hn::Sub(k255, hn::Add(s, s)), k255m), table), m));
    return hn::IfThenElse(hn::Lt(s, k128), down, up);
  } else if constexpr (kStep == BlendStep::DodgeMidtones) {
    return hn::Add(d, Mul1(table, m));
  } else if constexpr (kStep == BlendStep::BurnMidtones) {
    return hn::Sub(d, Mul1(table, m));
  } else {  // Desaturate
    const V down = hn::Sub(d, Mul1(hn::Sub(hn::ShiftRight<1>(hn::Max(d, k128)), hn::Set(dd, 64)), m));
    const V up = hn::Add(d, Mul1(hn::ShiftRight<1>(hn::Sub(k128, hn::Min(d, k128))), m));
    return hn::IfThenElse(hn::Lt(d, k128), up, down);
  }
}

// One row of n samples (n a multiple of the vector length, or a padded tail;
// at most 32767 + one vector).
template <BlendStep kStep, bool kSource, bool kMask>
HWY_INLINE void Row(const uint8_t* s, uint8_t* dst, const uint8_t* k, size_t n, V colour, V opacity) {
  const D16 d16;
  const D8 d8;
  const hn::RebindToSigned<D16> di;
  const size_t lanes = hn::Lanes(d16);
  // The table entries of the whole row first (plain loads, no branch).
  thread_local uint8_t entries[32768 + 64];
  if constexpr (ReadsTable(kStep)) {
    const int constant = int(hn::GetLane(colour));
    for (size_t i = 0; i < n; ++i) entries[i] = TableEntry<kStep>(kSource ? s[i] : constant, dst[i]);
  }
  V table = hn::Zero(d16);
  for (size_t x = 0; x < n; x += lanes) {
    const V sv = kSource ? hn::PromoteTo(d16, hn::LoadU(d8, s + x)) : colour;
    const V m = kMask ? Mul1(opacity, hn::PromoteTo(d16, hn::LoadU(d8, k + x))) : opacity;
    const V dv = hn::PromoteTo(d16, hn::LoadU(d8, dst + x));
    if constexpr (ReadsTable(kStep)) table = hn::PromoteTo(d16, hn::LoadU(d8, entries + x));
    const V nv = hn::IfThenElse(hn::Eq(m, hn::Zero(d16)), dv, Step<kStep>(sv, dv, m, table));
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, nv)), d8, dst + x);
  }
}

template <BlendStep kStep, bool kSource, bool kMask>
void Rows(const BlendParams& p) {
  const D16 d16;
  const size_t lanes = hn::Lanes(d16);
  const size_t cols = size_t(p.columns);
  const size_t whole = cols / lanes * lanes, rest = cols - whole;
  const V colour = hn::Set(d16, p.constantColour), opacity = hn::Set(d16, p.opacity);
  const uint8_t* s = p.source;
  uint8_t* d = p.destination;
  const uint8_t* k = p.mask;
  // The tail of each row goes through a padded copy.
  uint8_t ts[hn::MaxLanes(D16())], td[hn::MaxLanes(D16())], tk[hn::MaxLanes(D16())];
  for (int r = 0; r < p.rows; ++r) {
    Row<kStep, kSource, kMask>(s, d, k, whole, colour, opacity);
    if (rest != 0) {
      std::memset(ts, 0, sizeof ts);
      std::memset(tk, 0, sizeof tk);
      std::memset(td, 0, sizeof td);
      if (kSource) std::memcpy(ts, s + whole, rest);
      if (kMask) std::memcpy(tk, k + whole, rest);
      std::memcpy(td, d + whole, rest);
      Row<kStep, kSource, kMask>(ts, td, tk, lanes, colour, opacity);
      std::memcpy(d + whole, td, rest);
    }
    if (kSource) s += p.sourceRowBytes;
    d += p.destinationRowBytes;
    if (kMask) k += p.maskRowBytes;
  }
}

template <BlendStep kStep>
void RowsOf(const BlendParams& p) {
  const bool source = ReadsSource(kStep) && p.source != nullptr;
  if (source)
    p.mask ? Rows<kStep, true, true>(p) : Rows<kStep, true, false>(p);
  else
    p.mask ? Rows<kStep, false, true>(p) : Rows<kStep, false, false>(p);
}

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
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace lumi_blend_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_blend_rows {
HWY_EXPORT(BlendRows);
}  // namespace lumi_blend_rows

void BlendStepRows(BlendStep step, const BlendParams& p) {
  if (p.rows <= 0 || p.columns <= 0) return;
  HWY_DYNAMIC_DISPATCH(lumi_blend_rows::BlendRows)(step, p);
}
#endif
