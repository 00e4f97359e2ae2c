#pragma once
// Pinch: the ellipse that fills the picture is squeezed towards its centre
// (positive amounts) or bulges out from it (negative amounts).
#include "plugins/bundled/effects/Raster.h"

namespace effects {

struct PinchSettings {
  static constexpr int kLeast = -100, kMost = 100;
  int amount = 50;  // per cent
};

// The distance a point at distance r (0..1 of the ellipse) reads from:
// r (1 + k p (1 - r)^2) for p = amount / 100, with k = 2 for a pinch and
// 1 for a bulge (the largest that keep the mapping from folding over).
double PinchSourceRadius(double r, int amount);

bool RunPinch(const PinchSettings& settings, const ConstRaster& source, const Raster& dest,
              const ProgressCallback& progress);

}  // namespace effects
