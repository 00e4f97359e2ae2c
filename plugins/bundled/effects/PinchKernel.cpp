/*
 * Turns a pinch amount into a radial profile, through which the shared warp then reads dest from
 * the source.
 */
#include "plugins/bundled/effects/PinchKernel.h"

#include "plugins/bundled/effects/RadialWarp.h"

namespace effects {

double PinchSourceRadius(double r, int amount) {
  const double p = amount / 100.0;
  const double k = p > 0 ? 2.0 : 1.0;
  // At r = 0.5, amount 100 reads from 0.75 and amount -100 from 0.375; r = 1 stays put.
  return r * (1.0 + k * p * (1.0 - r) * (1.0 - r));
}

bool RunPinch(const PinchSettings& settings, const ConstRaster& source, const Raster& dest,
              const ProgressCallback& progress) {
  const RadialProfile profile([&](double r) { return RadialSource{PinchSourceRadius(r, settings.amount), 0.0}; });
  return WarpPicture(source, dest, RadialMapping(profile, source.width, source.height, RadialRegion::kEllipse),
                     Interpolation::kBilinear, progress);
}

}  // namespace effects
