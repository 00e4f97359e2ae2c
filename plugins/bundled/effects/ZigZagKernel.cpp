/*
 * Describes rings as a damped sine of the distance, tabulates them in a radial profile and warps
 * the ellipse through it.
 */
#include "plugins/bundled/effects/ZigZagKernel.h"

#include <cmath>
#include <numbers>

#include "plugins/bundled/effects/RadialWarp.h"

namespace effects {

RadialSource ZigZagSource(double r, const ZigZagSettings& settings) {
  const double p = settings.amount / 100.0;
  const double n = settings.ridges;
  // The wave is zero at the centre and the rim, so the rings meet the unmoved surroundings without
  // a step.
  const double wave = std::sin(2 * std::numbers::pi * n * r) * (1.0 - r);
  const double c = 0.9 / (2 * std::numbers::pi * n + 1);
  if (settings.style == ZigZagStyle::kOutFromCentre) return {r + p * c * wave, 0.0};
  // Ridges must not be 0 here.
  return {r + p * c / 2 * wave, p * std::numbers::pi / (4 * n) * wave};
}

bool RunZigZag(const ZigZagSettings& settings, const ConstRaster& source, const Raster& dest,
               const ProgressCallback& progress) {
  const RadialProfile profile([&](double r) { return ZigZagSource(r, settings); });
  return WarpPicture(source, dest, RadialMapping(profile, source.width, source.height, RadialRegion::kEllipse),
                     Interpolation::kBilinear, progress);
}

}  // namespace effects
