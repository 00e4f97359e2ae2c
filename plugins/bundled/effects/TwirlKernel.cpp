#include "plugins/bundled/effects/TwirlKernel.h"

#include <numbers>

#include "plugins/bundled/effects/RadialWarp.h"

namespace effects {

double TwirlTurn(double r, int angle) {
  return angle * std::numbers::pi / 180.0 * (1.0 - r) * (1.0 - r);
}

bool RunTwirl(const TwirlSettings& settings, const ConstRaster& source, const Raster& dest,
              const ProgressCallback& progress) {
  // A pixel turned clockwise shows at the point read from the other way.
  const RadialProfile profile([&](double r) { return RadialSource{r, -TwirlTurn(r, settings.angle)}; });
  return WarpPicture(source, dest, RadialMapping(profile, source.width, source.height, RadialRegion::kEllipse),
                     Interpolation::kBilinear, progress);
}

}  // namespace effects
