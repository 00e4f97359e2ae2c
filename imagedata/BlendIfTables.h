#pragma once
// Blend-if ranges and their tables, and the edge curve of the option flag:
// global tables that live for the whole run. Slots 2c and 2c + 1 hold the
// source and destination ranges of colour channel c (c = 0..3), slots 8 and
// 9 those of the composite grey of RGB and CMYK images. A slot is rebuilt
// only when a different range is asked of it; every build takes a new
// stamp, so replacement routines can tell the tables apart.
#include <cstdint>

struct BlendIfRange {
  int16_t blackLow = 0;
  int16_t blackHigh = 0;
  int16_t whiteLow = 255;
  int16_t whiteHigh = 255;
  constexpr bool operator==(const BlendIfRange&) const = default;
};

inline constexpr int16_t kBlendIfSlotCount = 10;
inline constexpr int16_t kGreyBlendIfSlot = 8;

// (0, 0, 255, 255): excludes nothing.
bool IsFullBlendIfRange(const BlendIfRange& range);
// The table of the range into the slot, with a new stamp.
void BuildBlendIfTable(const BlendIfRange& range, int16_t slot);
// Builds the slot unless it already holds the range.
void EnsureBlendIfTable(const BlendIfRange& range, int16_t slot);
// One entry of the range's table, without building one.
uint8_t BlendIfValue(const BlendIfRange& range, uint8_t value);
const uint8_t* BlendIfTable(int16_t slot);
int32_t BlendIfStamp(int16_t slot);
const BlendIfRange& BlendIfKey(int16_t slot);

// The curve the option flag passes the mask through: it rises to three
// quarters at half coverage and falls back to 150 at full coverage.
const uint8_t* EdgeCurveTable();

// Start-up of the compositing module: the edge curve, and every blend-if
// slot built from (0, 0, 0, 0) so each has a key and a stamp.
void InitCompositing();
