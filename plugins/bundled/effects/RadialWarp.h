#pragma once
// Warps about the centre of the picture: the pixels inside the ellipse that
// fills the picture move according to their distance from the centre (the
// pinch, spherize, twirl and zigzag effects); outside it nothing moves.
// Distances are measured on the ellipse's own scale: 0 at the centre, 1 on
// the ellipse.
#include <cmath>
#include <functional>
#include <vector>

#include "plugins/bundled/effects/GeometricWarp.h"

namespace effects {

// Where a point at distance r takes its pixel from: the point at distance
// `radius`, turned by `turn` radians from the point's own direction
// (positive turns clockwise on the screen).
struct RadialSource {
  double radius = 0;
  double turn = 0;
};

// The region that moves: the ellipse, or the whole picture moving only
// across (each pixel by its horizontal distance from the centre line) or
// only up and down.
enum class RadialRegion { kEllipse, kAcross, kDown };

// What the profile's table is laid out along: the distance r itself, or
// the depth sqrt(1 - r^2), the height of a ball over the point, for
// mappings that are smooth along it rather than along r (a sphere's
// refraction steepens without end at the rim, but not along the depth).
enum class ProfileIndex { kDistance, kDepth };

// The mapping sampled at kSteps + 1 evenly spread distances or depths,
// read between them linearly.
class RadialProfile {
 public:
  static constexpr int kSteps = 1024;
  explicit RadialProfile(const std::function<RadialSource(double r)>& source,
                         ProfileIndex index = ProfileIndex::kDistance);

  // The point (u, v) whose squared distance r2 is below 1 reads from
  // (a u - b v, b u + a v).
  void Factors(float r2, float& a, float& b) const {
    const float t = std::sqrt(index_ == ProfileIndex::kDistance ? r2 : 1.0f - r2) * float(kSteps);
    int i = int(t);
    if (i >= kSteps) i = kSteps - 1;
    const float f = t - float(i);
    a = a_[size_t(i)] + f * (a_[size_t(i) + 1] - a_[size_t(i)]);
    b = b_[size_t(i)] + f * (b_[size_t(i) + 1] - b_[size_t(i)]);
  }

 private:
  ProfileIndex index_;
  std::vector<float> a_, b_;
};

// The row mapping of the profile over a picture of the given size.
RowMapping RadialMapping(const RadialProfile& profile, int width, int height, RadialRegion region);

}  // namespace effects
