/*
 * Converts between gray levels and ink by linear interpolation over a range, and chains the two
 * conversions to map levels from one range to another.
 */
#include "color/GrayRange.h"

#include <algorithm>

namespace {
constexpr int32_t kFullInk = 10000;
constexpr int32_t kMinInk = -9900;
constexpr int32_t kMaxInk = 19900;
}  // namespace

int16_t TGrayRange::LevelToInk(int32_t level) const {
  const int32_t d = int32_t(high) - int32_t(low);
  if (d == 0) return int16_t(level <= low ? kFullInk : 0);
  int32_t n = (level - low) * kFullInk;
  // Rounds the quotient to nearest: floor(d / 2) up, floor((d - 1) / 2) down.
  auto floorHalf = [](int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  if (n >= 0) n += floorHalf(d);
  else n -= floorHalf(d - 1);
  return int16_t(std::clamp(kFullInk - n / d, kMinInk, kMaxInk));
}

uint8_t TGrayRange::InkToLevel(int32_t ink) const {
  int32_t n = (int32_t(high) - int32_t(low)) * (kFullInk - ink);
  if (n >= 0) n += 5000;
  else n -= 4999;
  return uint8_t(std::clamp(int32_t(low) + n / 10000, 0, 255));
}

void TGrayRange::BuildLevelMap(const TGrayRange& to, uint8_t map[256]) const {
  // Equal ranges skip the round trip, which would lose levels: in the range 100..110, level 200 is
  // clamped to ink -9900 and would come back as 120.
  for (int32_t i = 0; i < 256; ++i)
    map[i] = *this == to ? uint8_t(i) : to.InkToLevel(LevelToInk(i));
}

const TGrayRange& DefaultGrayRange() {
  static const TGrayRange range{0, 255};
  return range;
}
