/*
 * Holds the rules that depend on a blend mode's number, some also on the image mode, and the lists
 * that order modes for menus. BlendModeFlags is the base of the transparency rules:
 * BlendModeAppliesToTone and BlendModeFlag only read its two answers. The list searches walk an
 * array to its end entry and count positions from 1, separators included.
 */
#include "imagedata/BlendMode.h"

// A mode's number is its index here, so the order must match the enum; the blank last entry stops
// searches by key.
const std::array<FourCharCode, 26> BlendModeKeys = {
    FourCC("norm"), FourCC("dark"), FourCC("lite"), FourCC("hue "), FourCC("sat "), FourCC("colr"),
    FourCC("lum "), FourCC("mul "), FourCC("scrn"), FourCC("diss"), FourCC("ddgS"), FourCC("ddgM"),
    FourCC("ddgH"), FourCC("brnS"), FourCC("brnM"), FourCC("brnH"), FourCC("clr "), FourCC("over"),
    FourCC("hLit"), FourCC("sLit"), FourCC("sat-"), FourCC("sat+"), FourCC("rvrt"), FourCC("diff"),
    FourCC("bhnd"), kNoFourCC};

bool IsNeutralColorMode(BlendMode mode) {
  switch (mode) {
    case kBlendDarken:
    case kBlendLighten:
    case kBlendMultiply:
    case kBlendScreen:
    case kBlendOverlay:
    case kBlendHardLight:
    case kBlendSoftLight:
    case kBlendDifference:
      return true;
    default:
      return false;
  }
}

uint8_t BlendModeNeutralClass(BlendMode mode) {
  switch (mode) {
    case kBlendLighten:
    case kBlendScreen:
    case kBlendBurnShadows:
    case kBlendBurnMidtones:
    case kBlendBurnHighlights:
    case kBlendDifference:
      return 0;
    case kBlendOverlay:
    case kBlendHardLight:
    case kBlendSoftLight:
      return 128;
    default:
      return 255;
  }
}

// A false first forces protection off and a false second forces it on; no mode clears both, so one
// setting is always possible.
void BlendModeFlags(BlendMode mode, bool& first, bool& second) {
  first = true;
  second = true;
  switch (mode) {
    case kBlendClear:
    case kBlendRevert:
    case kBlendBehind:
      first = false;
      break;
    case kBlendDodgeShadows:
    case kBlendDodgeMidtones:
    case kBlendDodgeHighlights:
    case kBlendBurnShadows:
    case kBlendBurnMidtones:
    case kBlendBurnHighlights:
    case kBlendDesaturate:
    case kBlendSaturate:
    case kBlendTable:
      second = false;
      break;
    default:
      break;
  }
}

bool BlendModeAppliesToTone(BlendMode mode) {
  bool first, second;
  BlendModeFlags(mode, first, second);
  return second;
}

bool BlendModeFlag(BlendMode mode, uint8_t selector) {
  bool first, second;
  BlendModeFlags(mode, first, second);
  // The requested setting is kept unless the mode rules it out: clear asked for 1 gives false, a
  // dodge mode asked for 0 gives true.
  return selector != 0 ? first : !second;
}

bool IsDissolveOrBehindMode(BlendMode mode) {
  return mode == kBlendDissolve || mode == kBlendBehind;
}

bool IsClearOrBehindMode(BlendMode mode) { return mode == kBlendClear || mode == kBlendBehind; }

bool BlendModeNeedsAllChannels(BlendMode mode) {
  return (mode >= kBlendHue && mode <= kBlendLuminosity) || mode == kBlendClear ||
         mode == kBlendBehind;
}

bool BlendModeNeedsMath(BlendMode mode, int16_t imageMode) {
  return imageMode != 0 && imageMode != 2 && mode != kBlendDissolve;
}

bool IsBlendModeAllowed(BlendMode mode, int16_t imageMode, uint8_t allChannels) {
  // Clear is decided before the switch, whose test for modes 1, 7 and 8 would let it through
  // without all channels.
  if (mode == kBlendClear) return allChannels != 0 && imageMode != 0 && imageMode != 2;
  switch (imageMode) {
    case 0:  // bitmap
      return mode == kBlendNormal || mode == kBlendDarken || mode == kBlendLighten ||
             mode == kBlendDissolve;
    case 1:
    case 7:
    case 8:  // greyscale, multichannel, duotone
      return mode < kBlendHue || mode > kBlendLuminosity;
    case 2:  // indexed
      return mode == kBlendNormal || mode == kBlendDissolve;
    case 9:  // Lab
      // Lab refuses these three, then follows the same channel rule as RGB and CMYK.
      if (mode == kBlendDarken || mode == kBlendLighten || mode == kBlendDifference) return false;
      [[fallthrough]];
    case 3:
    case 4:  // RGB, CMYK
      return !BlendModeNeedsAllChannels(mode) || allChannels != 0;
    default:  // HSL, HSB and anything else
      return false;
  }
}

const BlendMode BlendModeListWithClear[] = {0,  9, 24, 16, 27, 7, 8, 17, 19, 18,
                                            27, 1, 2,  23, 27, 3, 4, 5,  6,  26};
const BlendMode BlendModeListStandard[] = {0, 9, 24, 27, 7, 8, 17, 19, 18, 27,
                                           1, 2, 23, 27, 3, 4, 5,  6,  26};
const BlendMode BlendModeListShort[] = {0, 27, 1, 2, 27, 3, 4, 5, 6, 26};
const BlendMode DodgeRangeList[] = {10, 11, 12, 26};
const BlendMode BurnRangeList[] = {13, 14, 15, 26};
const BlendMode SpongeModeList[] = {20, 21, 26};
const BlendMode LayerBlendModeList[] = {0, 27, 7, 8, 17, 27, 23, 27, 5, 26};

// In BlendModeListStandard multiply is entry 5, since the separator before it counts. The list
// must hold the end entry, or the loop runs past the array.
int16_t IndexOfBlendModeInList(BlendMode mode, const BlendMode* list) {
  for (int16_t n = 1; list[n - 1] != kBlendListEnd; ++n)
    if (list[n - 1] == mode) return n;
  return -1;
}

int16_t FindBlendModeInList(BlendMode& mode, const BlendMode* list) {
  const int16_t n = IndexOfBlendModeInList(mode, list);
  if (n > 0) return n;
  // The caller's mode is changed too, so that it agrees with the position returned.
  mode = list[0];
  return 1;
}

BlendMode BlendModeListItem(int16_t n, const BlendMode* list) { return list[n - 1]; }

BlendMode BlendModeInListOrFirst(BlendMode mode, const BlendMode* list) {
  return IndexOfBlendModeInList(mode, list) > 0 ? mode : list[0];
}
