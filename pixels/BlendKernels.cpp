// The blend-mode kernels: each one skips empty work, takes the constant-source
// shortcut of its mode, hands contiguous blocks to the flat routine of its
// case, and otherwise runs the general loop with the column steps.
#include "pixels/BlendKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>

#include "pixels/BlendArithmetic.h"
#include "pixels/BlendCells.h"
#include "pixels/BlendStepRows.h"
#include "pixels/BlendSuite.h"
#include "pixels/BlendTables.h"

using namespace blend;

bool BlendParamsSkip(const BlendParams& p) {
  return p.version != 1 || p.destination == nullptr || p.rows == 0 || p.columns == 0 ||
         p.opacity == 0;
}

namespace {

bool Flat(int32_t rowBytes, int32_t step) {
  return step == 1 && rowBytes >= 0 && rowBytes <= 32767;
}

}  // namespace

bool BlendParamsContiguous(const BlendParams& p) {
  return Flat(p.destinationRowBytes, p.destinationColumnStep) &&
         (p.source == nullptr || Flat(p.sourceRowBytes, p.sourceColumnStep)) &&
         (p.mask == nullptr || Flat(p.maskRowBytes, p.maskColumnStep));
}

bool ToneParamsContiguous(const BlendParams& p) {
  return Flat(p.destinationRowBytes, p.destinationColumnStep) &&
         Flat(p.maskRowBytes, p.maskColumnStep);
}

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
  const ptrdiff_t ss = kUnit ? 1 : p.sourceColumnStep;
  const ptrdiff_t ds = kUnit ? 1 : p.destinationColumnStep;
  const ptrdiff_t ks = kUnit ? 1 : p.maskColumnStep;
  const int o = p.opacity, colour = p.constantColour, cols = p.columns;
  for (int r = 0; r < p.rows; ++r) {
    for (int j = 0; j < cols; ++j) {
      const int sv = kSource ? s[j * ss] : colour;
      const int m = kMask ? Mul1(o, k[j * ks]) : o;
      const int dv = d[j * ds];
      const int nv = step(sv, dv, m);
      d[j * ds] = uint8_t(m == 0 ? dv : nv);
    }
    if (kSource) s += p.sourceRowBytes;
    d += p.destinationRowBytes;
    if (kMask) k += p.maskRowBytes;
  }
}

template <bool kSource, bool kMask, class Step>
void GeneralSteps(const BlendParams& p, Step step) {
  const bool unit = p.destinationColumnStep == 1 && (!kSource || p.sourceColumnStep == 1) &&
                    (!kMask || p.maskColumnStep == 1);
  if (unit)
    GeneralRows<kSource, kMask, true>(p, step);
  else
    GeneralRows<kSource, kMask, false>(p, step);
}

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
  if (simd && UnitSteps(p, readsSource)) return BlendStepRows(*simd, p);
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

template <class Slot>
void CallMasked(const BlendParams& p) {
  Slot::Call(p.source, p.destination, p.mask, p.rows, p.columns, SRB(p), DRB(p), MRB(p));
}
template <class Slot>
void CallConstant(const BlendParams& p, uint8_t colour) {
  Slot::Call(colour, p.destination, p.mask, p.rows, p.columns, DRB(p), MRB(p));
}
template <class Slot>
void CallPair(const BlendParams& p) {
  Slot::Call(p.source, p.destination, p.rows, p.columns, SRB(p), DRB(p));
}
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
constexpr auto MultiplyStep = [](int s, int d, int m) { return d - Mul1(Mul1(255 - s, d), m); };
constexpr auto ScreenStep = [](int s, int d, int m) { return d + Mul1(Mul1(s, 255 - d), m); };
constexpr auto OverlayStep = [](int s, int d, int m) {
  const int t = d < 128 ? Mul1(s, (2 * d) & 255) : 255 - Mul1(255 - s, (2 * (255 - d)) & 255);
  return MoveToward(d, t, m);
};
constexpr auto HardLightStep = [](int s, int d, int m) {
  return s >= 128 ? d + Mul1(Mul1((2 * (s - 128)) & 255, 255 - d), m)
                  : d - Mul1(Mul1((255 - 2 * s) & 255, d), m);
};
constexpr auto SoftLightStep = [](int s, int d, int m) {
  return s >= 128 ? d + Mul1(Mul1((2 * (s - 128)) & 255, SoftLightLiftTable[d]), m)
                  : d - Mul1(Mul1((255 - 2 * s) & 255, SoftLightDropTable[d]), m);
};
// The full difference, mixed with the destination by m like every other mode.
constexpr auto DifferenceStep = [](int s, int d, int m) { return MoveToward(d, std::abs(s - d), m); };
constexpr auto DarkenStep = [](int s, int d, int m) { return s < d ? d - Mul1(d - s, m) : d; };
constexpr auto LightenStep = [](int s, int d, int m) { return s > d ? d + Mul1(s - d, m) : d; };
constexpr auto DissolveStep = [](int s, int d, int m) { return m >= 128 ? s : d; };
constexpr auto DodgeHighlightsStep = [](int, int d, int m) {
  return std::min(255, (int(DodgeScaleTable[m]) * d) >> 15);
};
constexpr auto DodgeMidtonesStep = [](int, int d, int m) {
  return d + Mul1(SoftLightLiftTable[d], m);
};
constexpr auto BurnMidtonesStep = [](int, int d, int m) {
  return d - Mul1(SoftLightDropTable[d], m);
};
constexpr auto BurnShadowsStep = [](int, int d, int m) {
  return 255 - std::min(255, (int(DodgeScaleTable[m]) * (255 - d)) >> 15);
};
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
  if (p.opacity == 255 && p.mask && ToneParamsContiguous(p)) return CallTone<Slot>(p);
  GeneralLoop(p, step, false, simd);
}

}  // namespace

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

void NormalKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.mask && p.opacity == 255) return CopyOrFill(p);
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstantMasked:
        return CallConstant<blnd::MaskedNormalConstant>(p, p.constantColour);
      case BlendCase::kSourcePartial:
        return CallPairOpacity<blnd::WeightedMix>(p, uint8_t(255 - p.opacity));
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedNormal>(p);
      case BlendCase::kSourceMaskedPartial:
        return blnd::MaskedNormalOpacity::Call(p.source, p.destination, p.mask, p.rows, p.columns,
                                               SRB(p), DRB(p), MRB(p), p.opacity);
      default:
        break;
    }
  }
  GeneralLoop(p, NormalStep, true, BlendStep::Normal);
}

void MultiplyKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  int b = 0;
  if (!p.source) {
    b = Mul1(255 - p.constantColour, p.opacity);
    if (b == 0) return;
    if (b == 255 && !p.mask) return Fill(p, 0);
  }
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstant:
      case BlendCase::kConstantPartial:
        return blnd::ScaleByConstant::Call(p.destination, p.rows, p.columns, DRB(p),
                                           uint8_t(255 - b));
      case BlendCase::kConstantMasked:
      case BlendCase::kConstantMaskedPartial:
        return CallConstant<blnd::MaskedMultiplyConstant>(p, uint8_t(255 - b));
      case BlendCase::kSource:
        return CallPair<blnd::Multiply>(p);
      case BlendCase::kSourcePartial:
        return CallPairOpacity<blnd::MultiplyOpacity>(p, p.opacity);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedMultiply>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, MultiplyStep, true, BlendStep::Multiply);
}

void ScreenKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  int b = 0;
  if (!p.source) {
    b = Mul1(p.constantColour, p.opacity);
    if (b == 0) return;
    if (b == 255 && !p.mask) return Fill(p, 255);
  }
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstantMasked:
      case BlendCase::kConstantMaskedPartial:
        return CallConstant<blnd::MaskedScreenConstant>(p, uint8_t(b));
      case BlendCase::kSource:
        return CallPair<blnd::Screen>(p);
      case BlendCase::kSourcePartial:
        return CallPairOpacity<blnd::ScreenOpacity>(p, p.opacity);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedScreen>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, ScreenStep, true, BlendStep::Screen);
}

void OverlayKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.source && p.constantColour == 128) return;
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstantMasked:
        return CallConstant<blnd::MaskedOverlayConstant>(p, p.constantColour);
      case BlendCase::kSource:
        return CallPair<blnd::Overlay>(p);
      case BlendCase::kSourcePartial:
        return CallPairOpacity<blnd::OverlayOpacity>(p, p.opacity);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedOverlay>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, OverlayStep, true, BlendStep::Overlay);
}

void HardLightKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.source) {
    // A constant hard light is a screen or a multiply with twice the colour.
    BlendParams copy = p;
    copy.constantColour = uint8_t(2 * p.constantColour);
    if (p.constantColour >= 128)
      blnd::ScreenKernel::Call(&copy);
    else
      blnd::MultiplyKernel::Call(&copy);
    return;
  }
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kSource:
        return CallPair<blnd::HardLight>(p);
      case BlendCase::kSourcePartial:
        return CallPairOpacity<blnd::HardLightOpacity>(p, p.opacity);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedHardLight>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, HardLightStep, true, BlendStep::HardLight);
}

void SoftLightKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.source && p.constantColour == 128) return;
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstantMasked:
        return CallConstant<blnd::MaskedSoftLightConstant>(p, p.constantColour);
      case BlendCase::kSource:
        return CallPair<blnd::SoftLight>(p);
      case BlendCase::kSourcePartial:
        return CallPairOpacity<blnd::SoftLightOpacity>(p, p.opacity);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedSoftLight>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, SoftLightStep, true, BlendStep::SoftLight);
}

void DifferenceKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.source && Mul1(p.constantColour, p.opacity) == 0) return;
  if (BlendParamsContiguous(p) && BlendParamsCase(p) == BlendCase::kSource)
    return CallPair<blnd::Difference>(p);
  GeneralLoop(p, DifferenceStep, true, BlendStep::Difference);
}

void DarkenKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.source) {
    if (p.constantColour == 255) return;
    if (p.constantColour == 0 && p.opacity == 255 && !p.mask) return Fill(p, 0);
  }
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstantMasked:
        return CallConstant<blnd::MaskedDarkenConstant>(p, p.constantColour);
      case BlendCase::kSource:
        return CallPair<blnd::Minimum>(p);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedDarken>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, DarkenStep, true, BlendStep::Darken);
}

void LightenKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.source) {
    if (p.constantColour == 0) return;
    if (p.constantColour == 255 && p.opacity == 255 && !p.mask) return Fill(p, 255);
  }
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstantMasked:
        return CallConstant<blnd::MaskedLightenConstant>(p, p.constantColour);
      case BlendCase::kSource:
        return CallPair<blnd::Maximum>(p);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedLighten>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, LightenStep, true, BlendStep::Lighten);
}

void DissolveKernel(const BlendParams* params) {
  const BlendParams& p = *params;
  if (BlendParamsSkip(p)) return;
  if (!p.mask) {
    if (p.opacity >= 128) CopyOrFill(p);
    return;
  }
  if (BlendParamsContiguous(p)) {
    switch (BlendParamsCase(p)) {
      case BlendCase::kConstantMasked:
        return CallConstant<blnd::MaskedThresholdFill>(p, p.constantColour);
      case BlendCase::kSourceMasked:
        return CallMasked<blnd::MaskedThresholdCopy>(p);
      default:
        break;
    }
  }
  GeneralLoop(p, DissolveStep, true, BlendStep::Dissolve);
}

void DodgeHighlightsKernel(const BlendParams* params) {
  ToneKernel<blnd::DodgeHighlights>(params, DodgeHighlightsStep, BlendStep::DodgeHighlights);
}

void DodgeMidtonesKernel(const BlendParams* params) {
  ToneKernel<blnd::DodgeMidtones>(params, DodgeMidtonesStep, BlendStep::DodgeMidtones);
}

void DodgeShadowsKernel(const BlendParams* params) {
  BlendParams copy = *params;
  copy.source = nullptr;
  copy.constantColour = 128;
  blnd::ScreenKernel::Call(&copy);
}

void BurnHighlightsKernel(const BlendParams* params) {
  BlendParams copy = *params;
  copy.source = nullptr;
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
  GeneralLoop(p, [table](int s, int d, int m) { return MoveToward(d, table[s * 256 + d], m); });
}
