#pragma once
// Wind: streaks of the lighter colours blown along the rows from their
// edges, short and fading (wind), long and strong (blast), or broken off
// from where they start (stagger).
#include <cstdint>

#include "plugins/bundled/effects/Raster.h"

namespace effects {

enum class WindMethod { kWind, kBlast, kStagger };
enum class WindDirection { kFromRight, kFromLeft };

struct WindSettings {
  WindMethod method = WindMethod::kWind;
  WindDirection direction = WindDirection::kFromRight;
  uint32_t seed = 1;
};

// The longest streak in pixels: 1/60 of the width (at least 8) for wind,
// twice that for stagger, three times for blast.
int WindLongestStreak(const WindSettings& settings, int width);

// Each row is walked downwind. A pixel lighter (by more than 10 levels)
// than the streak passing over it starts a streak of its colour, at
// random, of a random length of half to all of the longest; the streak
// lies over the darker pixels it passes, fading as it goes. The random
// choices of a row come from the seed and the row alone, so that a given
// seed always gives the same picture.
bool RunWind(const WindSettings& settings, const ConstRaster& source, const Raster& dest,
             const ProgressCallback& progress);

}  // namespace effects
