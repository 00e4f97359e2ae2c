#pragma once
// The view templates of the guided face's own windows and panels. The same
// numbers name guide commands and alerts too (GuideCommandNumbers.h,
// GuidedAlerts.h): 10018 here is the edit window's last panel.
#include <cstdint>

inline constexpr int16_t kDesktopView = 9999;
inline constexpr int16_t kMainButtonPaletteView = 10000;
inline constexpr int16_t kGuideWindowView = 10001;  // placed beside the main button palette
inline constexpr int16_t kBannerView = 10002;
inline constexpr int16_t kHintWindowView = 10007;
inline constexpr int16_t kEditWindowLastPanel = 10018;  // the sixth panel of the editing window
inline constexpr int16_t kColorChangeHintPanel = 10130;
inline constexpr int16_t kGuideBrushesPanel = 10131;
inline constexpr int16_t kFallbackPicturePanel = 10340;
inline constexpr int16_t kClueCardView = 10500;
