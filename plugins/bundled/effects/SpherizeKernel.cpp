/*
 * Tabulates a refraction formula, or its inverse for negative amounts, as a radial profile without
 * any turn, then warps the picture through it. The mode only picks which distance drives the move.
 */
#include "plugins/bundled/effects/SpherizeKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plugins/bundled/effects/RadialWarp.h"

namespace effects {

namespace {

// At the rim z is 0, so r = 1 maps to itself; with n = 1.8, r = 0.5 reads from about 0.29.
double Refracted(double r, double n) {
  const double z = std::sqrt(std::max(0.0, 1.0 - r * r));
  return r - z * std::tan(std::asin(r) - std::asin(r / n));
}

}  // namespace

double SpherizeSourceRadius(double r, int amount) {
  if (amount == 0) return r;
  const double n = 1.0 + 0.8 * std::abs(amount) / 100.0;
  if (amount > 0) return Refracted(r, n);
  // The refraction rises steadily from 0 to 1: its inverse by halving.
  double low = 0, high = 1;
  // Each pass halves the bracket, leaving it 2^-48 wide.
  for (int i = 0; i < 48; ++i) {
    const double middle = (low + high) / 2;
    (Refracted(middle, n) < r ? low : high) = middle;
  }
  return (low + high) / 2;
}

bool RunSpherize(const SpherizeSettings& settings, const ConstRaster& source, const Raster& dest,
                 const ProgressCallback& progress) {
  // The table is filled during construction, so the captured settings are not needed by the
  // profile afterwards.
  const RadialProfile profile([&](double r) { return RadialSource{SpherizeSourceRadius(r, settings.amount), 0.0}; },
                              ProfileIndex::kDepth);
  const RadialRegion region = settings.mode == SpherizeMode::kNormal           ? RadialRegion::kEllipse
                              : settings.mode == SpherizeMode::kHorizontalOnly ? RadialRegion::kAcross
                                                                               : RadialRegion::kDown;
  return WarpPicture(source, dest, RadialMapping(profile, source.width, source.height, region),
                     Interpolation::kBilinear, progress);
}

}  // namespace effects
