/*
 * Turns a function of distance from the centre into a row mapping. The constructor samples that
 * function once per table step, storing the cosine and sine of the turn scaled by the ratio of
 * source distance to pixel distance. The mapping looks both factors up for a pixel and applies
 * them as one rotation and scaling, so no trigonometry runs per pixel.
 */
#include "plugins/bundled/effects/RadialWarp.h"

#include <algorithm>
#include <cmath>

namespace effects {

RadialProfile::RadialProfile(const std::function<RadialSource(double r)>& source, ProfileIndex index)
    : index_(index), a_(size_t(kSteps) + 1), b_(size_t(kSteps) + 1) {
  for (int i = 0; i <= kSteps; ++i) {
    const double t = double(i) / kSteps;
    double r = index == ProfileIndex::kDistance ? t : std::sqrt(1.0 - t * t);
    // The ratio of distances at the centre itself is its limit, taken a
    // little way out.
    r = std::max(r, 1e-4 / kSteps);
    const RadialSource s = source(r);
    const double scale = s.radius / r;
    a_[size_t(i)] = float(scale * std::cos(s.turn));
    b_[size_t(i)] = float(scale * std::sin(s.turn));
  }
}

RowMapping RadialMapping(const RadialProfile& profile, int width, int height, RadialRegion region) {
  const float halfW = float(width) / 2, halfH = float(height) / 2;
  // The profile is held by reference, so it must outlive the returned mapping.
  return [&profile, halfW, halfH, region](int y, int left, int count, float* xs, float* ys) {
    const float v = (float(y) + 0.5f - halfH) / halfH;
    for (int x = left; x < left + count; ++x) {
      const float u = (float(x) + 0.5f - halfW) / halfW;
      float su = u, sv = v;
      float a = 1, b = 0;
      switch (region) {
        case RadialRegion::kEllipse: {
          const float r2 = u * u + v * v;
          // Beyond the ellipse 1 - r2 would be negative under the root of a depth profile.
          if (r2 < 1.0f) {
            profile.Factors(r2, a, b);
            su = a * u - b * v;
            sv = b * u + a * v;
          }
          break;
        }
        case RadialRegion::kAcross:
          profile.Factors(u * u, a, b);
          su = a * u;
          break;
        case RadialRegion::kDown:
          profile.Factors(v * v, a, b);
          sv = a * v;
          break;
      }
      float* sx = xs + (x - left);
      float* sy = ys + (x - left);
      // An unmoved pixel gets its exact whole coordinates, free of rounding from the trip to the
      // -1..1 scale and back.
      if (su == u && sv == v) {
        *sx = float(x);
        *sy = float(y);
      } else {
        *sx = (su + 1.0f) * halfW - 0.5f;
        *sy = (sv + 1.0f) * halfH - 0.5f;
      }
    }
  };
}

}  // namespace effects
