#pragma once
// A range of gray levels and the ink coverage it stands for: the low level
// is 100.00 % ink (10000 hundredths), the high level 0 %.
#include <cstdint>

struct TGrayRange {
  uint8_t low = 0;
  uint8_t high = 255;

  // Ink in hundredths of a percent, clamped to -9900..19900. A range whose
  // ends are equal is a step: levels up to it are full ink, above it none.
  int16_t LevelToInk(int32_t level) const;
  // The level for an ink, clamped to 0..255.
  uint8_t InkToLevel(int32_t ink) const;
  // map[i] = the level of range `to` with the ink this range gives level i;
  // the identity when both ranges are equal.
  void BuildLevelMap(const TGrayRange& to, uint8_t map[256]) const;

  bool operator==(const TGrayRange&) const = default;
};

// The process-wide range {0, 255}; documents map their own ranges onto it.
const TGrayRange& DefaultGrayRange();
