#pragma once
// The Mode menu of the active image view: which mode items are enabled and
// checked and which texts they show, and the dispatch of its commands to
// the mode-change postings.
#include <cstdint>
#include <vector>

#include "framework/prefs/PrefsUnit.h"
#include "imagedata/ChannelMasks.h"

inline constexpr int32_t kBitmapModeItem = 1006;
inline constexpr int32_t kGrayscaleModeItem = 1007;
inline constexpr int32_t kDuotoneModeItem = 1008;
inline constexpr int32_t kIndexedModeItem = 1009;
inline constexpr int32_t kRGBModeItem = 1010;
inline constexpr int32_t kCMYKModeItem = 1011;
inline constexpr int32_t kMultichannelModeItem = 1014;
inline constexpr int32_t kLabModeItem = 1052;
inline constexpr int32_t kGray8BitItem = 1094;
inline constexpr int32_t kGray16BitItem = 1095;
inline constexpr int32_t kRGB8BitItem = 1096;
inline constexpr int32_t kRGB16BitItem = 1097;
// The Mode menu itself, and the submenus of the grey and RGB items while a
// picture has 16 bits.
inline constexpr int16_t kModeSubmenu = 26;
inline constexpr int16_t kGray16BitSubmenu = 27;
inline constexpr int16_t kRGB16BitSubmenu = 28;

// What the mode items depend on.
struct ModeMenuContext {
  int32_t mode = 3;
  int16_t depth = 8;
  int16_t channelCount = 3;
  ChannelMaskBits targetMask = 0;
  bool quickMask = false;
};

struct ModeMenuItem {
  int32_t command = 0;
  bool enabled = false;
  bool checked = false;
  uint16_t textItem = 0;  // item of string list 1004; 0 keeps the text
  int16_t submenu = 0;    // a submenu the item gets
};

// The items as the context sets them. Duotone, CMYK, Lab and Multichannel
// have no conversion here and stay dimmed.
std::vector<ModeMenuItem> ModeMenuItems(const ModeMenuContext& context);

// Set-up and dispatch for the 'conv' unit.
void SetupModeMenu(PrefsViewContext& context);
bool DoModeMenuCommand(int32_t command, PrefsViewContext& context);
