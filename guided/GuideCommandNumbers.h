#pragma once
// The guide commands (what the guided face's buttons send) that the layer
// behaviour takes at once from the menu behaviour. Their numbers also name
// other things of the guided face: 10018 is as well the no-document alert
// and the edit window's last panel, 10024 the whole-image-selected alert.
#include <cstdint>

inline constexpr int32_t kDuplicateLayerGuideCommand = 10018;
inline constexpr int32_t kDeleteBackgroundGuideCommand = 10024;
inline constexpr int32_t kBrushGuideCommand = 10046;
inline constexpr int32_t kTextGuideCommand = 10047;
inline constexpr int32_t kLineGuideCommand = 10048;
inline constexpr int32_t kSmudgeGuideCommand = 10049;
inline constexpr int32_t kEraserGuideCommand = 10050;
inline constexpr int32_t kPaintBucketGuideCommand = 10051;
inline constexpr int32_t kFreeResizeGuideCommand = 10874;
