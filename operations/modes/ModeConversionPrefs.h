#pragma once
// The preference unit 'conv': what the mode-change dialogs remember between
// runs (the bitmap conversion's output resolution, method and screen, the
// block size of bitmap to greyscale, the indexed conversion's palette and
// dither and the colour table of the last indexed conversion). The unit also
// sets up and dispatches the Mode menu of the active image view.
#include <array>
#include <cstdint>

#include "colour/HalftoneScreen.h"
#include "framework/prefs/PrefsUnit.h"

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

class TModeConversionPrefs final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 7;
  TModeConversionPrefs();

  // The fields in their stored order; the previous palette only when its
  // flag is set. A missing or damaged block leaves the defaults; a grey size
  // ratio below 1 reads as 1.
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  ModeConversionSettings& Settings() { return settings_; }

 private:
  ModeConversionSettings settings_;
};

TModeConversionPrefs& ModeConversionPrefs();
