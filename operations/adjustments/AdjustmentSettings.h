#pragma once
// Settings the adjustments remember between uses: the records of colour
// balance and hue/saturation, the 'adjc' unit (last confirmed brightness,
// contrast, colour balance and hue/saturation, each dialog's preview box),
// the 'mapc' unit (equalize, threshold, posterize) and the automatic-levels
// parameters of the 'adju' unit (target colours and clipping shares).
#include <array>
#include <cstdint>

#include "color/ColorValue.h"
#include "framework/prefs/PrefsUnit.h"

class TStreamReader;
class TStreamWriter;

// Colour balance: shadows, midtones, highlights (index 0..2), each with
// the cyan-red, magenta-green and yellow-blue values (-100..100) and an
// unused fourth. All zero is neutral.
struct ColorBalanceValues {
  std::array<std::array<int16_t, 4>, 3> ranges{};
  bool IsNeutral() const { return *this == ColorBalanceValues{}; }
  bool operator==(const ColorBalanceValues&) const = default;
};

// Hue/saturation: entry 0 of each array is the master band, 1..6 the red,
// yellow, green, cyan, blue and magenta bands; entry 7 is not used. Values
// are slider values, -100..100.
struct HueSaturationRecord {
  uint8_t colorize = 0;
  uint8_t reserved = 0;
  int16_t colorizeHue = 0;
  int16_t colorizeSaturation = 100;
  int16_t colorizeLightness = 0;
  std::array<int16_t, 8> hue{};
  std::array<int16_t, 8> saturation{};
  std::array<int16_t, 8> lightness{};
  bool IsNeutral() const { return *this == HueSaturationRecord{}; }
  bool operator==(const HueSaturationRecord&) const = default;

  // As stored after a settings file's version: the colorize flag, a zero
  // byte, the three colorize values and entries 0..6 of the three arrays
  // (50 bytes). Reading checks nothing.
  void Write(TStreamWriter& writer) const;
  void Read(TStreamReader& reader);
  // Every stored value within -100..100.
  bool InRange() const;
};

// 'adjc': the last confirmed settings of brightness/contrast, colour
// balance and hue/saturation. A block with a value out of range gives the
// defaults.
class TAdjustSettingsUnit final : public TPrefsUnit {
 public:
  static constexpr int16_t kVersion = 8;
  TAdjustSettingsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  int16_t lastBrightness = 0;
  int16_t lastContrast = 0;
  uint8_t brightnessPreview = 1;
  ColorBalanceValues lastBalance;
  uint8_t lastPreserveLuminosity = 1;
  uint8_t balancePreview = 1;
  HueSaturationRecord lastHueSaturation;
  uint8_t hueSaturationPreview = 1;
};
TAdjustSettingsUnit& AdjustSettingsUnit();

// 'mapc': equalize's whole-image choice, the last threshold level and
// posterize levels, and their dialogs' preview boxes.
class TMapSettingsUnit final : public TPrefsUnit {
 public:
  static constexpr int16_t kVersion = 2;
  TMapSettingsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  uint8_t equalizeWholeImage = 1;
  int16_t thresholdLevel = 128;
  uint8_t thresholdPreview = 1;
  int16_t posterizeLevels = 3;
  uint8_t posterizePreview = 1;
};
TMapSettingsUnit& MapSettingsUnit();

// The automatic-levels parameters: the output colours of the darkest and
// lightest clipped levels and of the gray eyedropper, and the shares of
// pixels clipped to black and to white in hundredths of a percent.
TColorValue& BlackTargetColor();
TColorValue& GrayTargetColor();
TColorValue& WhiteTargetColor();
int32_t& BlackClip();
int32_t& WhiteClip();
// Back to RGB 0/127/255 and 0.50 % each.
void ResetAutoLevelsParameters();
// The stored form ('adju' block): the three colours, then the two clips. A
// colour this program cannot use raises 40486 (the block is damaged).
void ReadAutoLevelsParameters(TStreamReader& reader);
void WriteAutoLevelsParameters(TStreamWriter& writer);
