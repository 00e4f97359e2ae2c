// Which kernel blends which channel, by blend mode and image mode.
#include "imagedata/CompositeChannels.h"
#include "imagedata/TileLock.h"
#include "pixels/BlendSuite.h"

namespace {

// The table mode's neutral and skip values, blend table and reserved word:
// engine settings that nothing in this program sets.
constexpr int16_t kTableModeNeutral = -1;
// A value of -1 lies outside the pixel range 0 to 255 and stands for no value; SetupDefaultKernels
// tests the neutral against it.
constexpr int16_t kTableModeSkip = -1;

bool Has(ChannelMaskBits channels, int16_t c) { return (channels & ChannelMask(c)) != 0; }

// Needs bits 0, 1 and 2 together: mask 15 passes, mask 5 does not.
bool HasRGBChannels(ChannelMaskBits channels) { return (channels & 7) == 7; }

}  // namespace

// Gives each channel the same kernel and values, so it has to run before the image-mode setups
// change single slots.
void FillChannelKernels(ChannelKernelTable& table, BlendKernel* kernel, int16_t neutral, int16_t skipValue) {
  table.kernels.fill(kernel);
  table.neutral.fill(neutral);
  table.skipValue.fill(skipValue);
}

void ClearChannelKernels(ChannelKernelTable& table, int16_t first, int16_t last) {
  // The last index is inclusive. Only the kernels become null; the neutral and skip values of
  // those channels stay.
  for (int16_t c = std::max<int16_t>(first, 0); c <= last && c < kKernelChannelCount; ++c) table.kernels[size_t(c)] = nullptr;
}

// Rewrites the kernels, both value arrays and the four flags, so a table used for one mode can be
// set up again for another.
void SetupDefaultKernels(ChannelKernelTable& table, BlendMode mode) {
  BlendKernel* kernel = nullptr;
  int16_t neutral = -1;
  int16_t skip = -1;
  bool changes = true;
  switch (mode) {
    case kBlendNormal:
    case kBlendHue:
    case kBlendSaturation:
    case kBlendColor:
    case kBlendLuminosity:
    case kBlendClear:
    case kBlendRevert:
    // Hue, Saturation, Color and Luminosity start out as Normal. The RGB, CMYK and Lab setups
    // change that only when enough colour channels take part, so a greyscale image keeps Normal.
    case kBlendBehind: kernel = blnd::NormalKernel::Current(); break;
    // The neutral is the value that leaves the other operand unchanged. Darken takes the smaller
    // of the two, so 255 changes nothing, and Multiply gives 255 x d / 255 = d; for Lighten and
    // Screen that value is 0.
    case kBlendDarken: kernel = blnd::DarkenKernel::Current(), neutral = 255; break;
    case kBlendLighten: kernel = blnd::LightenKernel::Current(), neutral = 0; break;
    case kBlendMultiply: kernel = blnd::MultiplyKernel::Current(), neutral = 255; break;
    case kBlendScreen: kernel = blnd::ScreenKernel::Current(), neutral = 0; break;
    case kBlendDissolve: kernel = blnd::DissolveKernel::Current(); break;
    case kBlendDodgeShadows: kernel = blnd::DodgeShadowsKernel::Current(), neutral = 0, changes = false; break;
    case kBlendDodgeMidtones: kernel = blnd::DodgeMidtonesKernel::Current(), neutral = 0, changes = false; break;
    case kBlendDodgeHighlights: kernel = blnd::DodgeHighlightsKernel::Current(), neutral = 0, changes = false; break;
    case kBlendBurnShadows: kernel = blnd::BurnShadowsKernel::Current(), neutral = 255, changes = false; break;
    case kBlendBurnMidtones: kernel = blnd::BurnMidtonesKernel::Current(), neutral = 255, changes = false; break;
    case kBlendBurnHighlights: kernel = blnd::BurnHighlightsKernel::Current(), neutral = 255, changes = false; break;
    case kBlendOverlay: kernel = blnd::OverlayKernel::Current(), neutral = 128; break;
    case kBlendHardLight: kernel = blnd::HardLightKernel::Current(), neutral = 128; break;
    case kBlendSoftLight: kernel = blnd::SoftLightKernel::Current(), neutral = 128; break;
    case kBlendDesaturate: kernel = blnd::DesaturateKernel::Current(), neutral = 0, changes = false; break;
    case kBlendSaturate: kernel = blnd::SaturateKernel::Current(), neutral = 0, changes = false; break;
    case kBlendDifference: kernel = blnd::DifferenceKernel::Current(), neutral = 0; break;
    case kBlendTable:
      kernel = blnd::TableBlendKernel::Current();
      neutral = kTableModeNeutral;
      skip = kTableModeSkip;
      // False as long as the table mode has no neutral value, so it follows the constant above.
      changes = kTableModeNeutral != -1;
      break;
    // An unlisted mode ends with null kernels, no neutral value and changesTransparency false.
    default: changes = false; break;
  }
  // Outside the table mode the two values are equal, and both are -1 when the mode has no neutral,
  // as with Normal and Dissolve.
  if (mode != kBlendTable) skip = neutral;
  FillChannelKernels(table, kernel, neutral, skip);
  table.hasNeutral = neutral != -1;
  table.changesTransparency = changes;
  // The image-mode setups only ever raise these two flags, so they must be lowered here first.
  table.colourModel = false;
  table.multiChannel = false;
}

void SetupIndexedKernels(ChannelKernelTable& table) {
  // Indices are taken or kept, never mixed.
  table.kernels[0] = blnd::DissolveKernel::Current();
}

void SetupRGBKernels(ChannelKernelTable& table, BlendMode mode, ChannelMaskBits channels) {
  if (!HasRGBChannels(channels)) return;  // one channel alone: Hue and the like act as Normal
  switch (mode) {
    case kBlendHue:
    case kBlendSaturation:
    case kBlendColor:
    case kBlendLuminosity:
      // The result in one channel depends on the other two, so the three per-channel kernels are
      // cleared and the flags tell the compositor to treat the channels together.
      table.colourModel = true;
      table.multiChannel = true;
      ClearChannelKernels(table, 0, 2);
      break;
    case kBlendDesaturate:
    case kBlendSaturate:
      // These also work across the three channels, but colourModel stays false, unlike for Hue and
      // its kin.
      table.multiChannel = true;
      ClearChannelKernels(table, 0, 2);
      break;
    default: break;
  }
}

void SetupCMYKKernels(ChannelKernelTable& table, BlendMode mode, ChannelMaskBits channels) {
  // SetupRGBKernels makes the same test, but its early return would not stop the switch below from
  // clearing the black kernel.
  if (!HasRGBChannels(channels)) return;
  SetupRGBKernels(table, mode, channels);
  switch (mode) {
    case kBlendHue:
    case kBlendSaturation:
    case kBlendColor:
    case kBlendDesaturate:
    case kBlendSaturate: ClearChannelKernels(table, 3, 3); break;
    default: break;  // Luminosity leaves black to Normal
  }
}

void SetupLabKernels(ChannelKernelTable& table, BlendMode mode, ChannelMaskBits channels) {
  // With fewer than two of the three channels the defaults stand. Mask 1, L alone, returns here,
  // while mask 6, a and b without L, goes on.
  if (CountBits(channels & 7) < 2) return;
  switch (mode) {
    case kBlendDarken:
    case kBlendLighten:
    case kBlendDifference:
    case kBlendLuminosity:
      // Only L is darkened, lightened, differenced or taken.
      ClearChannelKernels(table, 1, 2);
      table.colourModel = true;
      break;
    case kBlendHue:
    case kBlendSaturation:
    case kBlendSaturate:
      ClearChannelKernels(table, 0, 0);
      table.colourModel = true;
      // Both a and b are needed to work on them as a pair. With L and a only, mask 3, a keeps the
      // kernel that the defaults gave it.
      if (Has(channels, 1) && Has(channels, 2)) {
        table.multiChannel = true;
        ClearChannelKernels(table, 1, 2);
      }
      break;
    case kBlendColor:
      // a and b are taken by Normal.
      ClearChannelKernels(table, 0, 0);
      table.colourModel = true;
      break;
    case kBlendMultiply:
    case kBlendScreen:
      // L keeps Multiply or Screen; a and b mix around 128.
      for (int16_t c = 1; c <= 2; ++c) {
        table.kernels[size_t(c)] = blnd::OverlayKernel::Current();
        // Replaces the 255 of Multiply or the 0 of Screen, which suits L only, since for a and b
        // the value that changes nothing is 128.
        table.neutral[size_t(c)] = table.skipValue[size_t(c)] = 128;
      }
      break;
    case kBlendDodgeShadows:
    case kBlendDodgeMidtones:
    case kBlendDodgeHighlights:
    case kBlendBurnShadows:
    case kBlendBurnMidtones:
    case kBlendBurnHighlights: ClearChannelKernels(table, 1, 2); break;  // toning acts on L
    case kBlendDesaturate: ClearChannelKernels(table, 0, 0); break;     // a and b move toward 128
    default: break;
  }
}

void SetupChannelKernels(ChannelKernelTable& table, BlendMode mode, ImageMode imageMode, ChannelMaskBits channels) {
  // The defaults come first because the setups below touch only the slots and flags that differ.
  // Modes without a case, such as greyscale, keep the defaults as they are.
  SetupDefaultKernels(table, mode);
  switch (imageMode) {
    case kModeIndexed: SetupIndexedKernels(table); break;
    case kModeRGB: SetupRGBKernels(table, mode, channels); break;
    case kModeCMYK: SetupCMYKKernels(table, mode, channels); break;
    case kModeLab: SetupLabKernels(table, mode, channels); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Kernel argument blocks

void InitBlendParams(BlendParams& params, int16_t rows, int16_t columns) {
  // Wipes pointers, strides and steps from earlier use, so this call has to precede the
  // SetBlendParams calls.
  params = BlendParams{};
  params.version = 1;
  params.opacity = 255;
  params.rows = rows;
  params.columns = columns;
}

void SetBlendParamsSource(BlendParams& params, TTileLock& lock) {
  // A lock without pixels leaves the source fields as they were, whereas SetBlendParamsDest stores
  // whatever address the lock gives. The block keeps a raw pointer, so the lock must outlast the
  // blend.
  if (uint8_t* pixels = lock.Pixels()) {
    params.source = pixels;
    params.sourceRowBytes = lock.RowStride();
    params.sourceColumnStep = 1;
  }
}

void SetBlendParamsDest(BlendParams& params, TTileLock& lock) {
  params.destination = lock.Pixels();
  params.destinationRowBytes = lock.RowStride();
  params.destinationColumnStep = 1;
}

void SetBlendParamsMask(BlendParams& params, TTileLock& lock) {
  if (uint8_t* pixels = lock.Pixels()) SetBlendParamsMaskBuffer(params, pixels, lock.RowStride());
}

void SetBlendParamsMaskBuffer(BlendParams& params, const uint8_t* buffer, int16_t rowBytes) {
  // Only the address is stored, so the caller must keep the buffer alive until the kernel has run.
  params.mask = buffer;
  params.maskRowBytes = rowBytes;
  params.maskColumnStep = 1;
}

void SetBlendParamsColour(BlendParams& params, uint8_t colour) { params.constantColour = colour; }

void SetBlendParamsOpacity(BlendParams& params, uint8_t opacity) { params.opacity = opacity; }
