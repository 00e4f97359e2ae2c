#pragma once
// Ripple: the picture moves along sine waves, its rows to and fro sideways
// and its columns up and down, like a reflection on rippling water.
#include "plugins/bundled/effects/Raster.h"

namespace effects {

enum class RippleSize { kSmall, kMedium, kLarge };

struct RippleSettings {
  static constexpr int kLeast = -999, kMost = 999;
  int amount = 100;  // per cent
  RippleSize size = RippleSize::kMedium;
};

// The waves' length in pixels: 12, 24 or 48.
double RippleWavelength(RippleSize size);
// The pixel at (x, y) reads from (x + d(y), y + d(x)) with
// d(t) = A sin(2 pi (t + 0.5) / wavelength), A = amount / 100 x wavelength / 6.
double RippleDisplacement(double t, const RippleSettings& settings);

bool RunRipple(const RippleSettings& settings, const ConstRaster& source, const Raster& dest,
               const ProgressCallback& progress);

}  // namespace effects
