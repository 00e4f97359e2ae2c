#pragma once
// What the mode-change dialogs remember between runs (the bitmap
// conversion's output resolution, method and screen, the block size of
// bitmap to greyscale, the indexed conversion's palette and dither and the
// colour table of the last indexed conversion); the 'conv' preference unit
// reads and writes them.
#include <array>
#include <cstdint>

#include "color/HalftoneScreen.h"

// Palette choices of the indexed conversion.
enum IndexedPalette : int16_t {
  kExactPalette = 1,
  kSystemPalette = 2,  // the system palette for 256 colours, else a uniform cube
  kAdaptivePalette = 3,
  kCustomPalette = 4,
  kPreviousPalette = 5,
};
// Dither choices of the indexed conversion.
enum IndexedDither : int16_t {
  kNoDither = 1,
  kPatternDither = 2,
  kDiffusionDither = 3,
};

struct ModeConversionSettings {
  Fixed bitmapResolution = 0;  // 0: the document's own resolution
  int16_t bitmapResolutionUnit = 1;  // 1 dots per inch, 2 dots per centimetre
  int16_t bitmapMethod = 3;
  THalftoneScreen bitmapScreen = THalftoneScreen::Default(300 << 16);  // never a custom spot
  int16_t graySizeRatio = 1;
  int16_t indexedPalette = kAdaptivePalette;
  int16_t indexedDither = kDiffusionDither;
  bool previousPaletteValid = false;
  std::array<uint8_t, 768> previousPalette{};
};

// The settings as they stand.
ModeConversionSettings& RememberedModeConversion();
