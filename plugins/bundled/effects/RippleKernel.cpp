/*
 * Builds a row mapping from one sine function, used twice: the row number gives the sideways move
 * of a whole row, the column number the vertical move of each pixel in it. The warp then reads the
 * source through that mapping.
 */
#include "plugins/bundled/effects/RippleKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "plugins/bundled/effects/GeometricWarp.h"

namespace effects {

double RippleWavelength(RippleSize size) {
  switch (size) {
    case RippleSize::kSmall: return 12;
    case RippleSize::kMedium: return 24;
    case RippleSize::kLarge: return 48;
  }
  return 24;
}

double RippleDisplacement(double t, const RippleSettings& settings) {
  const double wavelength = RippleWavelength(settings.size);
  // At 100 per cent and a wavelength of 24 the amplitude is 24 / 6 = 4 pixels.
  const double amplitude = settings.amount / 100.0 * wavelength / 6.0;
  return amplitude * std::sin(2 * std::numbers::pi * (t + 0.5) / wavelength);
}

bool RunRipple(const RippleSettings& settings, const ConstRaster& source, const Raster& dest,
               const ProgressCallback& progress) {
  // The column moves of every row are the same: computed once.
  std::vector<float> down(size_t(std::max(source.width, 0)));
  for (int x = 0; x < source.width; ++x) down[size_t(x)] = float(RippleDisplacement(x, settings));
  const RowMapping mapping = [&](int y, int left, int count, float* xs, float* ys) {
    const float across = float(RippleDisplacement(y, settings));
    for (int i = 0; i < count; ++i) {
      const int x = left + i;
      xs[i] = float(x) + across;
      // Columns outside the source have no entry in the table and get no vertical move.
      ys[i] = float(y) + (x >= 0 && x < source.width ? down[size_t(x)] : 0.0f);
    }
  };
  return WarpPicture(source, dest, mapping, Interpolation::kBilinear, progress);
}

}  // namespace effects
