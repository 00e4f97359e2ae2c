// The blend-mode kernels: each one skips empty work, takes the constant-source
// shortcut of its mode, hands contiguous blocks to the flat routine of its
// case, and otherwise runs the general loop with the column steps.
#include "pixels/BlendKernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "pixels/BlendArithmetic.h"
#include "pixels/BlendCells.h"
#include "pixels/BlendStepRows.h"
#include "pixels/BlendSuite.h"
#include "pixels/BlendTables.h"

using namespace blend;

// True when a kernel must leave the destination alone. A null source or mask is no reason to skip:
// the first stands for the constant colour, the second for full coverage. Counts are tested for
// zero only; GeneralLoop stops on negative ones itself.
bool BlendParamsSkip(const BlendParams& p) {
  return p.version != 1 || p.destination == nullptr || p.rows == 0 || p.columns == 0 ||
         p.opacity == 0;
}

namespace {

// Pixels must be adjacent and the row bytes must lie in 0 to 32767, so a plane stored bottom-up,
// with negative row bytes, is not flat and goes to the general loop.
bool Flat(int32_t rowBytes, int32_t step) {
  return step == 1 && rowBytes >= 0 && rowBytes <= 32767;
}

}  // namespace

// An absent plane does not count, so leftover row bytes or steps beside a null source or mask
// cannot keep a block from its flat routine.
bool BlendParamsContiguous(const BlendParams& p) {
  return Flat(p.destinationRowBytes, p.destinationColumnStep) &&
         (p.source == nullptr || Flat(p.sourceRowBytes, p.sourceColumnStep)) &&
         (p.mask == nullptr || Flat(p.maskRowBytes, p.maskColumnStep));
}

// The source layout is left out because the toning formulas never read a source. The mask is
// tested without a null check, so the caller must already know there is one, as ToneKernel does.
bool ToneParamsContiguous(const BlendParams& p) {
  return Flat(p.destinationRowBytes, p.destinationColumnStep) &&
         Flat(p.maskRowBytes, p.maskColumnStep);
}

// Packs three choices into bits: 4 for a source, 2 for a mask, 1 for an opacity other than 255. A
// masked source at opacity 100 gives 4 + 2 + 1 = 7. The enumerators must keep these values,
// because the result indexes the eight slots of FlatCalls.
BlendCase BlendParamsCase(const BlendParams& p) {
  return BlendCase((p.source ? 4 : 0) + (p.mask ? 2 : 0) + (p.opacity != 255 ? 1 : 0));
}

namespace {

// ---- The general loop ----

// One row set of the general loop. kUnit: every column step is 1, so the
// compiler sees plain contiguous rows. The step sees the source, the
// destination and the effective mask m = mul1(opacity, mask) and is ignored
// where m is 0.
template <bool kSource, bool kMask, bool kUnit, class Step>
void GeneralRows(const BlendParams& p, Step step) {
  const uint8_t* s = p.source;
  uint8_t* d = p.destination;
  const uint8_t* k = p.mask;
  // With kUnit the steps in the params are not looked at, so the caller must have checked that
  // those of the planes in use are 1.
  const ptrdiff_t ss = kUnit ? 1 : p.sourceColumnStep;
  const ptrdiff_t ds = kUnit ? 1 : p.destinationColumnStep;
  const ptrdiff_t ks = kUnit ? 1 : p.maskColumnStep;
  const int o = p.opacity, colour = p.constantColour, cols = p.columns;
  for (int r = 0; r < p.rows; ++r) {
    for (int j = 0; j < cols; ++j) {
      const int sv = kSource ? s[j * ss] : colour;
      const int m = kMask ? Mul1(o, k[j * ks]) : o;
      // Both inputs of a pixel are read before it is written, so the source may be the destination
      // itself with the same steps, which SaturateKernel relies on.
      const int dv = d[j * ds];
      const int nv = step(sv, dv, m);
      // The step has already run where m is 0 and only its result is dropped, so a step must
      // accept m = 0 and must not depend on being skipped.
      d[j * ds] = uint8_t(m == 0 ? dv : nv);
    }
    // Row bytes are added as signed values, so rows may run upward in memory. The pointer of an
    // unused plane may be null and is not moved.
    if (kSource) s += p.sourceRowBytes;
    d += p.destinationRowBytes;
    if (kMask) k += p.maskRowBytes;
  }
}

template <bool kSource, bool kMask, class Step>
void GeneralSteps(const BlendParams& p, Step step) {
  // Turns the run-time column steps into the compile-time kUnit choice. The step of a plane that
  // is not read has no say.
  const bool unit = p.destinationColumnStep == 1 && (!kSource || p.sourceColumnStep == 1) &&
                    (!kMask || p.maskColumnStep == 1);
  if (unit)
    GeneralRows<kSource, kMask, true>(p, step);
  else
    GeneralRows<kSource, kMask, false>(p, step);
}

// Looser than BlendParamsContiguous: row bytes play no part, so a bottom-up block with adjacent
// pixels still qualifies for the SIMD form.
bool UnitSteps(const BlendParams& p, bool readsSource) {
  return p.destinationColumnStep == 1 && (!readsSource || !p.source || p.sourceColumnStep == 1) &&
         (!p.mask || p.maskColumnStep == 1);
}

// With a SIMD form of the step, unit column steps take it.
template <class Step>
void GeneralLoop(const BlendParams& p, Step step, bool readsSource = true,
                 std::optional<BlendStep> simd = std::nullopt) {
  CallEntryHook();
  if (p.rows <= 0 || p.columns <= 0) return;
  // The SIMD form replaces the step completely, so the two arguments must name the same formula;
  // nothing here checks that they agree.
  if (simd && UnitSteps(p, readsSource)) return BlendStepRows(*simd, p);
  // A toning kernel passes readsSource as false, so a source left in the params is not touched and
  // the step receives the constant colour, which it ignores.
  const bool source = readsSource && p.source != nullptr;
  if (source)
    p.mask ? GeneralSteps<true, true>(p, step) : GeneralSteps<true, false>(p, step);
  else
    p.mask ? GeneralSteps<false, true>(p, step) : GeneralSteps<false, false>(p, step);
}

// ---- Calls of flat routines with the block's own arguments ----

BlendRowBytes SRB(const BlendParams& p) { return BlendRowBytes(p.sourceRowBytes); }
BlendRowBytes DRB(const BlendParams& p) { return BlendRowBytes(p.destinationRowBytes); }
BlendRowBytes MRB(const BlendParams& p) { return BlendRowBytes(p.maskRowBytes); }

// Passes no opacity, so it fits only blocks whose opacity is 255. That is why it fills the
// kSourceMasked slots and not the kSourceMaskedPartial ones.
template <class Slot>
void CallMasked(const BlendParams& p) {
  Slot::Call(p.source, p.destination, p.mask, p.rows, p.columns, SRB(p), DRB(p), MRB(p));
}
// The colour is a separate argument so that a mode can fold the opacity into it first, as multiply
// and screen do; otherwise the opacity would be lost.
template <class Slot>
void CallConstant(const BlendParams& p, uint8_t colour) {
  Slot::Call(colour, p.destination, p.mask, p.rows, p.columns, DRB(p), MRB(p));
}
template <class Slot>
void CallPair(const BlendParams& p) {
  Slot::Call(p.source, p.destination, p.rows, p.columns, SRB(p), DRB(p));
}
// The opacity is passed explicitly because not every routine wants it as it stands: the normal
// mode hands over its complement.
template <class Slot>
void CallPairOpacity(const BlendParams& p, uint8_t opacity) {
  Slot::Call(p.source, p.destination, p.rows, p.columns, SRB(p), DRB(p), opacity);
}
template <class Slot>
void CallTone(const BlendParams& p) {
  Slot::Call(p.destination, p.mask, p.rows, p.columns, DRB(p), MRB(p));
}

// Copies the source, or fills with the colour, whatever the column steps.
void CopyOrFill(const BlendParams& p) {
  if (p.source)
    CallCopyStrided(p.source, p.destination, p.rows, p.columns, p.sourceRowBytes,
                    p.destinationRowBytes, p.sourceColumnStep, p.destinationColumnStep);
  else
    CallFillStrided(p.destination, p.rows, p.columns, p.destinationRowBytes,
                    p.destinationColumnStep, p.constantColour);
}

void Fill(const BlendParams& p, uint8_t value) {
  CallFillStrided(p.destination, p.rows, p.columns, p.destinationRowBytes, p.destinationColumnStep,
                  value);
}

// ---- Per-pixel formulas of the general loops ----

constexpr auto NormalStep = [](int s, int d, int m) { return MoveToward(d, s, m); };
// Written as the amount taken away from d: a white source gives 255 - s = 0 and leaves d as it is,
// and a darker one removes a larger share of it.
constexpr auto MultiplyStep = [](int s, int d, int m) { return d - Mul1(Mul1(255 - s, d), m); };
// The mirror of multiply: the room left above d, 255 - d, is scaled by s and added, so a black
// source changes nothing.
constexpr auto ScreenStep = [](int s, int d, int m) { return d + Mul1(Mul1(s, 255 - d), m); };
// The destination picks the branch: a multiply below 128, a screen from 128 up. The doubled factor
// stays within a byte, since d = 127 gives 254 and d = 128 gives 2 * 127 = 254, so the & 255 never
// cuts off a bit.
constexpr auto OverlayStep = [](int s, int d, int m) {
  const int t = d < 128 ? Mul1(s, (2 * d) & 255) : 255 - Mul1(255 - s, (2 * (255 - d)) & 255);
  return MoveToward(d, t, m);
};
// Here the source picks the branch. For s = 200 the screen strength is 2 * 72 = 144; for s = 50
// the multiply strength is 255 - 100 = 155. HardLightKernel relies on these two forms when it
// rewrites a constant colour.
constexpr auto HardLightStep = [](int s, int d, int m) {
  return s >= 128 ? d + Mul1(Mul1((2 * (s - 128)) & 255, 255 - d), m)
                  : d - Mul1(Mul1((255 - 2 * s) & 255, d), m);
};
// Splits on the source like hard light, but the tables indexed by d set how far a pixel can rise
// or fall. At s = 128 the strength is 0, which is why a constant 128 can be settled early.
constexpr auto SoftLightStep = [](int s, int d, int m) {
  return s >= 128 ? d + Mul1(Mul1((2 * (s - 128)) & 255, SoftLightLiftTable[d]), m)
                  : d - Mul1(Mul1((255 - 2 * s) & 255, SoftLightDropTable[d]), m);
};
// The full difference, mixed with the destination by m like every other mode.
constexpr auto DifferenceStep = [](int s, int d, int m) { return MoveToward(d, std::abs(s - d), m); };
constexpr auto DarkenStep = [](int s, int d, int m) { return s < d ? d - Mul1(d - s, m) : d; };
constexpr auto LightenStep = [](int s, int d, int m) { return s > d ? d + Mul1(s - d, m) : d; };
// A hard choice with no mixing: the pixel becomes the source from m = 128 up and is kept below
// that.
constexpr auto DissolveStep = [](int s, int d, int m) { return m >= 128 ? s : d; };
// The table holds fixed-point factors in which 32768 means 1. With a factor of 49152 and d = 200
// the product shifts down to 300, which the min holds at 255 before the result is stored as a
// byte.
constexpr auto DodgeHighlightsStep = [](int, int d, int m) {
  return std::min(255, (int(DodgeScaleTable[m]) * d) >> 15);
};
constexpr auto DodgeMidtonesStep = [](int, int d, int m) {
  return d + Mul1(SoftLightLiftTable[d], m);
};
// The drop half of soft light with m as its whole strength; DodgeMidtonesStep does the same with
// the lift half.
constexpr auto BurnMidtonesStep = [](int, int d, int m) {
  return d - Mul1(SoftLightDropTable[d], m);
};
// DodgeHighlightsStep applied to the inverted destination and inverted back, so the clamp at 255
// becomes a floor at 0.
constexpr auto BurnShadowsStep = [](int, int d, int m) {
  return 255 - std::min(255, (int(DodgeScaleTable[m]) * (255 - d)) >> 15);
};
// At full strength a value goes halfway to 128: 200 loses 100 - 64 = 36 and becomes 164, while 100
// gains 28 / 2 = 14 and becomes 114. At 128 both the distance and the change are 0.
constexpr auto DesaturateStep = [](int, int d, int m) {
  return d >= 128 ? d - Mul1(d / 2 - 64, m) : d + Mul1((128 - d) / 2, m);
};

// The toning kernels read no source; their flat routine serves opacity 255
// with a mask.
template <class Slot, class Step>
void ToneKernel(const BlendParams* params, Step step,
                std::optional<BlendStep> simd = std::nullopt) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  // The flat toning routines take no opacity and need a mask, so partial opacity or a missing mask
  // goes to the general loop even when the block is contiguous.
  if (p.opacity == 255 && p.mask && ToneParamsContiguous(p)) return CallTone<Slot>(p);
  GeneralLoop(p, step, false, simd);
}

}  // namespace

// Runs the scalar formula of a step for any column steps, without the SIMD form or the flat
// routines. Each step must be paired here with the same formula and the same readsSource choice
// that its kernel uses; the last five are the toning steps, which read no source.
void BlendStepRowsReference(BlendStep step, const BlendParams& p) {
  if (p.rows <= 0 || p.columns <= 0) return;
  auto run = [&](auto fn, bool readsSource) {
    const bool source = readsSource && p.source != nullptr;
    if (source)
      p.mask ? GeneralRows<true, true, false>(p, fn) : GeneralRows<true, false, false>(p, fn);
    else
      p.mask ? GeneralRows<false, true, false>(p, fn) : GeneralRows<false, false, false>(p, fn);
  };
  switch (step) {
    case BlendStep::Normal: return run(NormalStep, true);
    case BlendStep::Multiply: return run(MultiplyStep, true);
    case BlendStep::Screen: return run(ScreenStep, true);
    case BlendStep::Overlay: return run(OverlayStep, true);
    case BlendStep::HardLight: return run(HardLightStep, true);
    case BlendStep::Difference: return run(DifferenceStep, true);
    case BlendStep::Darken: return run(DarkenStep, true);
    case BlendStep::Lighten: return run(LightenStep, true);
    case BlendStep::Dissolve: return run(DissolveStep, true);
    case BlendStep::SoftLight: return run(SoftLightStep, true);
    case BlendStep::Desaturate: return run(DesaturateStep, false);
    case BlendStep::DodgeMidtones: return run(DodgeMidtonesStep, false);
    case BlendStep::BurnMidtones: return run(BurnMidtonesStep, false);
    case BlendStep::DodgeHighlights: return run(DodgeHighlightsStep, false);
    case BlendStep::BurnShadows: return run(BurnShadowsStep, false);
  }
}

namespace {

// ---- One kernel shape for the modes that read a source ----
//
// Every such mode skips empty work, may settle a constant source before any
// pixel (a constant that changes nothing, or one that fills), hands a
// contiguous block to the flat routine of its case where it has one, and
// otherwise runs the general loop with its formula.

// A flat routine for one case; the block is contiguous.
using FlatCall = void (*)(const BlendParams& p);
// The flat routines of a mode by case (BlendCase's value); null: the general loop.
using FlatCalls = std::array<FlatCall, 8>;
// True when a constant source needs nothing more (the destination is done).
using ConstantShortcut = bool (*)(const BlendParams& p);

template <class Step>
struct ModeShape {
  // The step and its SIMD name must describe the same formula, since GeneralLoop picks between
  // them by column steps alone.
  Step step;
  BlendStep simd;
  ConstantShortcut shortcut;  // only asked without a source; may be null
  FlatCalls flat;
};

// Lets the mode constants below leave out the template argument, which is the unnamed type of a
// lambda, and lets a captureless lambda be given as the shortcut.
template <class Step>
ModeShape(Step, BlendStep, ConstantShortcut, FlatCalls) -> ModeShape<Step>;

// The mode is a template argument, so that its shortcut and formula are
// known where the kernel is compiled.
template <const auto& mode>
void RunMode(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  // Asked before the layout test, so a constant that settles the block does so for any column
  // steps; the fill it may use is the strided one.
  if (!p.source && mode.shortcut != nullptr && mode.shortcut(p)) return;
  if (BlendParamsContiguous(p)) {
    // An empty slot is normal, not an error: the case falls through to the general loop.
    if (const FlatCall flat = mode.flat[size_t(BlendParamsCase(p))]) return flat(p);
  }
  GeneralLoop(p, mode.step, true, mode.simd);
}

constexpr size_t Case(BlendCase c) { return size_t(c); }

// The strength of a constant multiply and of a constant screen.
int MultiplyStrength(const BlendParams& p) { return Mul1(255 - p.constantColour, p.opacity); }
// Both strengths include the opacity, so one number decides whether a constant changes anything
// and also feeds the flat constant routines.
int ScreenStrength(const BlendParams& p) { return Mul1(p.constantColour, p.opacity); }

// Fills and returns true when a constant, unmasked source of this strength
// leaves one value; true also when it changes nothing.
bool SettleByStrength(const BlendParams& p, int strength, uint8_t full) {
  if (strength == 0) return true;
  // Under a mask, a strength of 255 still leaves pixels that are partly or not at all covered, so
  // no single value would be right and the block goes on to the per-pixel work.
  if (strength == 255 && !p.mask) {
    Fill(p, full);
    return true;
  }
  return false;
}

bool NeutralGrey(const BlendParams& p) { return p.constantColour == 128; }

// The unmasked cases at opacity 255 have no entry because NormalKernel copies or fills those
// before RunMode. A partial constant has none either and takes the general loop.
constexpr FlatCalls kNormalFlat = [] {
  FlatCalls f{};
  f[Case(BlendCase::kConstantMasked)] = [](const BlendParams& p) {
    CallConstant<blnd::MaskedNormalConstant>(p, p.constantColour);
  };
  f[Case(BlendCase::kSourcePartial)] = [](const BlendParams& p) {
    // The routine's weight is the share of the destination that stays, hence the complement:
    // opacity 200 is passed as 55.
    CallPairOpacity<blnd::WeightedMix>(p, uint8_t(255 - p.opacity));
  };
  f[Case(BlendCase::kSourceMasked)] = CallMasked<blnd::MaskedNormal>;
  f[Case(BlendCase::kSourceMaskedPartial)] = [](const BlendParams& p) {
    blnd::MaskedNormalOpacity::Call(p.source, p.destination, p.mask, p.rows, p.columns, SRB(p), DRB(p), MRB(p),
                                    p.opacity);
  };
  return f;
}();

constexpr FlatCalls kMultiplyFlat = [] {
  FlatCalls f{};
  // One routine serves both slots because the opacity is already inside the strength. The strength
  // is what multiply removes, so the factor to keep is its complement: a strength of 60 is passed
  // as 195.
  f[Case(BlendCase::kConstant)] = f[Case(BlendCase::kConstantPartial)] = [](const BlendParams& p) {
    blnd::ScaleByConstant::Call(p.destination, p.rows, p.columns, DRB(p), uint8_t(255 - MultiplyStrength(p)));
  };
  f[Case(BlendCase::kConstantMasked)] = f[Case(BlendCase::kConstantMaskedPartial)] = [](const BlendParams& p) {
    CallConstant<blnd::MaskedMultiplyConstant>(p, uint8_t(255 - MultiplyStrength(p)));
  };
  f[Case(BlendCase::kSource)] = CallPair<blnd::Multiply>;
  f[Case(BlendCase::kSourcePartial)] = [](const BlendParams& p) {
    CallPairOpacity<blnd::MultiplyOpacity>(p, p.opacity);
  };
  f[Case(BlendCase::kSourceMasked)] = CallMasked<blnd::MaskedMultiply>;
  return f;
}();

constexpr FlatCalls kScreenFlat = [] {
  FlatCalls f{};
  // As with multiply, the opacity is folded into the colour, so full and partial opacity share a
  // routine. Unmasked constants have no slot and take the general loop unless the shortcut settles
  // them.
  f[Case(BlendCase::kConstantMasked)] = f[Case(BlendCase::kConstantMaskedPartial)] = [](const BlendParams& p) {
    CallConstant<blnd::MaskedScreenConstant>(p, uint8_t(ScreenStrength(p)));
  };
  f[Case(BlendCase::kSource)] = CallPair<blnd::Screen>;
  f[Case(BlendCase::kSourcePartial)] = [](const BlendParams& p) { CallPairOpacity<blnd::ScreenOpacity>(p, p.opacity); };
  f[Case(BlendCase::kSourceMasked)] = CallMasked<blnd::MaskedScreen>;
  return f;
}();

// The flat routines of a mode whose constant-masked, source, partial and
// masked cases each have one (a null slot takes the general loop).
template <class ConstantMasked, class Pair, class PairOpacity, class Masked>
constexpr FlatCalls FourCaseFlat() {
  FlatCalls f{};
  // A void argument leaves the slot null, which RunMode reads as a request for the general loop.
  if constexpr (!std::is_void_v<ConstantMasked>)
    f[Case(BlendCase::kConstantMasked)] = [](const BlendParams& p) {
      CallConstant<ConstantMasked>(p, p.constantColour);
    };
  f[Case(BlendCase::kSource)] = CallPair<Pair>;
  if constexpr (!std::is_void_v<PairOpacity>)
    f[Case(BlendCase::kSourcePartial)] = [](const BlendParams& p) { CallPairOpacity<PairOpacity>(p, p.opacity); };
  f[Case(BlendCase::kSourceMasked)] = CallMasked<Masked>;
  return f;
}

// Only a plain source at full opacity has a flat routine; masks, partial opacity and constants use
// the general loop.
constexpr FlatCalls kDifferenceFlat = [] {
  FlatCalls f{};
  f[Case(BlendCase::kSource)] = CallPair<blnd::Difference>;
  return f;
}();

constexpr FlatCalls kDissolveFlat = [] {
  FlatCalls f{};
  f[Case(BlendCase::kConstantMasked)] = [](const BlendParams& p) {
    CallConstant<blnd::MaskedThresholdFill>(p, p.constantColour);
  };
  f[Case(BlendCase::kSourceMasked)] = CallMasked<blnd::MaskedThresholdCopy>;
  return f;
}();

constexpr ModeShape kNormal{NormalStep, BlendStep::Normal, nullptr, kNormalFlat};
constexpr ModeShape kMultiply{MultiplyStep, BlendStep::Multiply,
                          [](const BlendParams& p) { return SettleByStrength(p, MultiplyStrength(p), 0); },
                          kMultiplyFlat};
constexpr ModeShape kScreen{ScreenStep, BlendStep::Screen,
                        [](const BlendParams& p) { return SettleByStrength(p, ScreenStrength(p), 255); }, kScreenFlat};
// No fill shortcut is possible here, since the result still depends on the destination; a neutral
// 128 just ends the work.
constexpr ModeShape kOverlay{OverlayStep, BlendStep::Overlay, NeutralGrey,
                         FourCaseFlat<blnd::MaskedOverlayConstant, blnd::Overlay, blnd::OverlayOpacity,
                                      blnd::MaskedOverlay>()};
// The constant-masked slot is void and the shortcut null because HardLightKernel sends constant
// colours elsewhere before RunMode.
constexpr ModeShape kHardLight{HardLightStep, BlendStep::HardLight, nullptr,
                           FourCaseFlat<void, blnd::HardLight, blnd::HardLightOpacity, blnd::MaskedHardLight>()};
constexpr ModeShape kSoftLight{SoftLightStep, BlendStep::SoftLight, NeutralGrey,
                           FourCaseFlat<blnd::MaskedSoftLightConstant, blnd::SoftLight, blnd::SoftLightOpacity,
                                        blnd::MaskedSoftLight>()};
// A colour whose strength rounds to 0 cannot move a pixel, since the difference lies at most that
// colour away from the destination.
constexpr ModeShape kDifference{DifferenceStep, BlendStep::Difference,
                            [](const BlendParams& p) { return ScreenStrength(p) == 0; }, kDifferenceFlat};
constexpr ModeShape kDarken{DarkenStep, BlendStep::Darken,
                        [](const BlendParams& p) {
                          // White can never be darker than the destination, so this holds for any
                          // opacity and mask. The fill with black below needs full opacity and no
                          // mask, because otherwise part of the destination would show through.
                          if (p.constantColour == 255) return true;
                          if (p.constantColour != 0 || p.opacity != 255 || p.mask) return false;
                          Fill(p, 0);
                          return true;
                        },
                        FourCaseFlat<blnd::MaskedDarkenConstant, blnd::Minimum, void, blnd::MaskedDarken>()};
constexpr ModeShape kLighten{LightenStep, BlendStep::Lighten,
                         [](const BlendParams& p) {
                           // The mirror of darken: black never lightens, and white fills only at
                           // full opacity without a mask.
                           if (p.constantColour == 0) return true;
                           if (p.constantColour != 255 || p.opacity != 255 || p.mask) return false;
                           Fill(p, 255);
                           return true;
                         },
                         FourCaseFlat<blnd::MaskedLightenConstant, blnd::Maximum, void, blnd::MaskedLighten>()};
constexpr ModeShape kDissolve{DissolveStep, BlendStep::Dissolve, nullptr, kDissolveFlat};

}  // namespace

void NormalKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  // The skip test must come first here, because CopyOrFill makes no check of its own. This path
  // also covers column steps other than 1.
  if (!BlendParamsSkip(p) && !p.mask && p.opacity == 255) return CopyOrFill(p);
  RunMode<kNormal>(params);
}

void MultiplyKernel(const BlendParams* params) { RunMode<kMultiply>(params); }
void ScreenKernel(const BlendParams* params) { RunMode<kScreen>(params); }
void OverlayKernel(const BlendParams* params) { RunMode<kOverlay>(params); }

void HardLightKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (!BlendParamsSkip(p) && !p.source) {
    // A constant hard light is a screen or a multiply with twice the colour.
    BlendParams copy = p;
    // The byte conversion does the subtraction the screen branch needs: 200 doubles to 400 and
    // wraps to 144, the same as 2 * (200 - 128). Below 128 nothing wraps, so 50 becomes 100 and
    // multiply removes with 255 - 100 = 155, as HardLightStep does.
    copy.constantColour = uint8_t(2 * p.constantColour);
    // The test must use the colour before doubling, since the wrapped value no longer tells which
    // half it came from.
    if (p.constantColour >= 128)
      blnd::ScreenKernel::Call(&copy);
    else
      blnd::MultiplyKernel::Call(&copy);
    return;
  }
  RunMode<kHardLight>(params);
}

void SoftLightKernel(const BlendParams* params) { RunMode<kSoftLight>(params); }
void DifferenceKernel(const BlendParams* params) { RunMode<kDifference>(params); }
void DarkenKernel(const BlendParams* params) { RunMode<kDarken>(params); }
void LightenKernel(const BlendParams* params) { RunMode<kLighten>(params); }

void DissolveKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (!BlendParamsSkip(p) && !p.mask) {
    // Without a mask m equals the opacity at every pixel, so the threshold is decided once: the
    // whole block is replaced at 128 or more and left alone below that.
    if (p.opacity >= 128) CopyOrFill(p);
    return;
  }
  RunMode<kDissolve>(params);
}

void DodgeHighlightsKernel(const BlendParams* params) {
  ToneKernel<blnd::DodgeHighlights>(params, DodgeHighlightsStep, BlendStep::DodgeHighlights);
}

void DodgeMidtonesKernel(const BlendParams* params) {
  ToneKernel<blnd::DodgeMidtones>(params, DodgeMidtonesStep, BlendStep::DodgeMidtones);
}

// A screen with a constant 128 in place of any source. The change is made on a copy, so the
// caller's params stay as they were; the mask and opacity carry over and set the strength.
void DodgeShadowsKernel(const BlendParams* params) {
  BlendParams copy = *params;
  copy.source = nullptr;
  copy.constantColour = 128;
  blnd::ScreenKernel::Call(&copy);
}

void BurnHighlightsKernel(const BlendParams* params) {
  BlendParams copy = *params;
  copy.source = nullptr;
  // Multiply works with 255 - 127 = 128, so this burn has the same strength as the constant 128
  // that DodgeShadowsKernel gives to screen.
  copy.constantColour = 127;
  blnd::MultiplyKernel::Call(&copy);
}

void BurnMidtonesKernel(const BlendParams* params) {
  ToneKernel<blnd::BurnMidtones>(params, BurnMidtonesStep, BlendStep::BurnMidtones);
}

void BurnShadowsKernel(const BlendParams* params) {
  ToneKernel<blnd::BurnShadows>(params, BurnShadowsStep, BlendStep::BurnShadows);
}

void SaturateKernel(const BlendParams* params) {
  // Hard light of the destination with itself.
  BlendParams copy = *params;
  // All three source fields must follow the destination so that each pixel meets itself. Values
  // from 128 up are then screened and lower ones multiplied, which pushes them away from the
  // middle. A null destination is still caught by the skip test in the hard light kernel.
  copy.source = params->destination;
  copy.sourceRowBytes = params->destinationRowBytes;
  copy.sourceColumnStep = params->destinationColumnStep;
  blnd::HardLightKernel::Call(&copy);
}

void DesaturateKernel(const BlendParams* params) {
  ToneKernel<blnd::MaskedDesaturate>(params, DesaturateStep, BlendStep::Desaturate);
}

void TableBlendKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  // Without a table there is nothing to blend toward.
  if (BlendParamsSkip(p) || p.blendTable == nullptr) return;
  const uint8_t* table = p.blendTable;
  // The table needs 256 * 256 entries, with a row for each source value and the destination as the
  // column: s = 2 and d = 5 read entry 517. Without a source the constant colour picks the row. No
  // SIMD form is named, so the scalar loop does the work for all layouts.
  GeneralLoop(p, [table](int s, int d, int m) { return MoveToward(d, table[s * 256 + d], m); });
}
