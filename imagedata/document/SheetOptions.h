#pragma once
// A layer's options: its name (empty for the default name), blend mode,
// opacity and ten blend-if ranges (2i this layer's range for colour channel
// i, 2i + 1 the underlying image's; 8 and 9 the composite grey of RGB and
// CMYK documents). Copied whole between layers, dialogs, commands and file
// formats.
#include <array>
#include <cstdint>

#include "imagedata/BlendIfTables.h"
#include "imagedata/BlendMode.h"
#include "imagedata/ImageMode.h"
#include "toolbox/CountedString.h"

inline constexpr int kLayerNameLimit = 31;

struct SheetOptions {
  CountedString name;
  BlendMode blendMode = 0;
  uint8_t opacity = 255;
  std::array<BlendIfRange, kBlendIfSlotCount> ranges{};

  void SetName(const CountedString& text);
};

void ResetLayerOptions(SheetOptions& options);
void ResetBlendRanges(SheetOptions& options);
// Reset options named after the layer's index.
void MakeDefaultLayerName(SheetOptions& options, int16_t index, bool backgroundPlain);
// n = the index when the background is plain, else index + 1: n = 0 names
// the background (item 17 of list 1002), others item 18 numbered n.
void DefaultLayerName(int16_t index, bool backgroundPlain, CountedString& name);
void BaseLayerName(CountedString& name);
bool SheetOptionsEqual(const SheetOptions& a, const SheetOptions& b);
// Whether a layer in the image mode may take the blend mode (a layer's
// blend targets every colour channel).
bool IsBlendModeAllowedWithTransparency(ImageMode imageMode, BlendMode blendMode);
