#pragma once
// The blend modes: one numbering for layers, the floating selection, the
// painting tools, fill and outline and the compositing engine; the key stored
// for each mode, the per-mode properties, the modes allowed per image mode,
// and the mode lists that menus and option panels are built from.
#include <array>
#include <cstdint>

#include "toolbox/FourCharCode.h"

using BlendMode = int32_t;

enum : BlendMode {
  kBlendNormal = 0,
  kBlendDarken = 1,
  kBlendLighten = 2,
  kBlendHue = 3,
  kBlendSaturation = 4,
  kBlendColor = 5,
  kBlendLuminosity = 6,
  kBlendMultiply = 7,
  kBlendScreen = 8,
  kBlendDissolve = 9,
  kBlendDodgeShadows = 10,
  kBlendDodgeMidtones = 11,
  kBlendDodgeHighlights = 12,
  kBlendBurnShadows = 13,
  kBlendBurnMidtones = 14,
  kBlendBurnHighlights = 15,
  kBlendClear = 16,
  kBlendOverlay = 17,
  kBlendHardLight = 18,
  kBlendSoftLight = 19,
  kBlendDesaturate = 20,
  kBlendSaturate = 21,
  kBlendRevert = 22,
  kBlendDifference = 23,
  kBlendBehind = 24,
  kBlendTable = 25,          // the table mode: no key, in no list
  kBlendListEnd = 26,        // ends a mode list
  kBlendListSeparator = 27,  // a separator item inside a mode list
};

// The 25 keys in mode order, then four blanks as the end marker.
extern const std::array<FourCharCode, 26> BlendModeKeys;

// Properties of a mode number.
bool IsNeutralColorMode(BlendMode mode);
// The byte that leaves the layer below unchanged (0, 128 or 255).
uint8_t BlendModeNeutralClass(BlendMode mode);
// first: protection of transparency may be on; second: it may be off.
void BlendModeFlags(BlendMode mode, bool& first, bool& second);
bool BlendModeAppliesToTone(BlendMode mode);
// The effective protect-transparency setting for a requested one.
bool BlendModeFlag(BlendMode mode, uint8_t selector);
bool IsDissolveOrBehindMode(BlendMode mode);
bool IsClearOrBehindMode(BlendMode mode);
bool BlendModeNeedsAllChannels(BlendMode mode);
bool BlendModeNeedsMath(BlendMode mode, int16_t imageMode);
// Whether the mode may be used in an image mode; allChannels is true when the
// operation targets every colour channel of the image mode.
bool IsBlendModeAllowed(BlendMode mode, int16_t imageMode, uint8_t allChannels);

// Mode lists: mode numbers in menu order, 27 a separator, 26 the end.
extern const BlendMode BlendModeListWithClear[];
extern const BlendMode BlendModeListStandard[];
extern const BlendMode BlendModeListShort[];
extern const BlendMode DodgeRangeList[];
extern const BlendMode BurnRangeList[];
extern const BlendMode SpongeModeList[];
extern const BlendMode LayerBlendModeList[];

// 1-based position of the mode in the list, -1 when it is not there.
int16_t IndexOfBlendModeInList(BlendMode mode, const BlendMode* list);
// The mode's position; a mode not in the list becomes the first entry (1).
int16_t FindBlendModeInList(BlendMode& mode, const BlendMode* list);
// Entry n, counted from 1 (not range-checked).
BlendMode BlendModeListItem(int16_t n, const BlendMode* list);
BlendMode BlendModeInListOrFirst(BlendMode mode, const BlendMode* list);

// Sets up a dialog's protect-transparency check box for a mode. The box needs
// SetChecked(state, redraw) and SetDimmed(dimmed, redraw).
template <class CheckBox>
void SetupBlendControls(CheckBox* box, BlendMode mode, bool value, bool usable, bool fallback,
                        bool redraw) {
  if (box == nullptr) return;
  if (!usable) {
    box->SetChecked(fallback, false);
    box->SetDimmed(true, false);
    return;
  }
  bool first = true, second = true;
  BlendModeFlags(mode, first, second);
  if (first && second) {
    box->SetDimmed(false, redraw);
    box->SetChecked(value, redraw);
  } else {
    box->SetDimmed(true, redraw);
    box->SetChecked(first, redraw);
  }
}
