#pragma once
// The preference unit 'Finf': every built-in filter's last settings and the
// state of their dialogs (preview on or off, where each stood), read with
// every bounded value clamped to its range; without a stored block, the
// defaults.
#include <array>
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/ShortRect.h"

constexpr int kFilterDialogSlots = 15;
// Slots of the dialogs' preview flags and positions.
enum FilterDialogSlot : int {
  kGaussianBlurDialog = 0,
  kMotionBlurDialog = 1,
  kUnsharpMaskDialog = 2,
  kDustDialog = 4,
  kAddNoiseDialog = 5,
  kDiffuseDialog = 6,
  kTraceContourDialog = 8,
  kEmbossDialog = 10,
  kMosaicDialog = 13,
};

// The distributions of Add Noise.
enum NoiseDistribution : int16_t {
  kUniformNoise = 1,
  kGaussianNoise = 2,
};

// A 5 x 5 kernel of weights, row by row, with its scale and offset.
struct CustomKernelSettings {
  std::array<int16_t, 25> weights{};
  int16_t scale = 1;
  int16_t offset = 0;
};
// 0 when valid (scale 1..9999, offset -9999..9999, weights -999..999); else
// 39916 and the kernel is the default one.
ErrorCode ValidateCustomKernel(CustomKernelSettings& kernel);
CustomKernelSettings DefaultCustomKernel();

struct FilterSettings {
  int16_t gaussianRadius = 10;  // tenths of a pixel
  int16_t motionAngle = 0;      // degrees
  int16_t motionDistance = 10;  // pixels
  int16_t unsharpRadius = 10;   // tenths
  int16_t unsharpAmount = 50;   // percent
  int16_t unsharpThreshold = 0;
  int16_t firstSpare = 1;
  int16_t dustRadius = 1;
  int16_t dustThreshold = 0;
  int16_t noiseDistribution = kUniformNoise;
  int16_t noiseAmount = 50;
  uint8_t noiseMonochromatic = 0;
  int16_t diffuseMode = 1;  // 1 normal, 2 darken only, 3 lighten only
  int32_t spareOffsetH = 0;
  int32_t spareOffsetV = 0;
  int16_t secondSpare = 1;
  int16_t contourLevel = 128;
  uint8_t contourUpper = 0;
  CustomKernelSettings customKernel = DefaultCustomKernel();
  int16_t embossAngle = 135;  // degrees
  int16_t embossHeight = 3;   // pixels
  int16_t embossAmount = 100;  // percent
  int16_t thirdSpare = 1;
  int16_t fourthSpare = 1;
  int16_t mosaicCell = 6;
  int16_t spareRadius = 100;
  std::array<uint8_t, kFilterDialogSlots> preview = [] {
    std::array<uint8_t, kFilterDialogSlots> on{};
    on.fill(1);
    return on;
  }();
  std::array<ShortPoint, kFilterDialogSlots> positions{};  // (0, 0): not placed yet
};

class TFilterSettingsUnit final : public TPrefsUnit {
 public:
  TFilterSettingsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  FilterSettings& Settings() { return settings_; }

 private:
  FilterSettings settings_;
};

TFilterSettingsUnit& FilterSettingsUnit();
inline FilterSettings& CurrentFilterSettings() { return FilterSettingsUnit().Settings(); }
