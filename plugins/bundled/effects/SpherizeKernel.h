#pragma once
// Spherize: the picture seen through a glass sphere laid on it (positive
// amounts bulge the middle out, negative ones draw it in), or through a
// glass cylinder lying across or standing up in it.
#include "plugins/bundled/effects/Raster.h"

namespace effects {

enum class SpherizeMode { kNormal, kHorizontalOnly, kVerticalOnly };

struct SpherizeSettings {
  static constexpr int kLeast = -100, kMost = 100;
  int amount = 100;  // per cent
  SpherizeMode mode = SpherizeMode::kNormal;
};

// The distance a point at distance r (0..1 of the ellipse, or of the
// half width or height for a cylinder) reads from. A ray looking straight
// down meets the sphere's surface at height z = sqrt(1 - r^2), bends into
// glass of refractive index n = 1 + 0.8 |amount| / 100 and reaches the
// picture nearer the centre: at r - z tan(asin r - asin(r / n)). Negative
// amounts read through the inverse of that mapping.
double SpherizeSourceRadius(double r, int amount);

bool RunSpherize(const SpherizeSettings& settings, const ConstRaster& source, const Raster& dest,
                 const ProgressCallback& progress);

}  // namespace effects
