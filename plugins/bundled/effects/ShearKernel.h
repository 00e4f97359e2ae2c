#pragma once
// Shear: each row of the picture moves sideways by the amount a curve
// drawn from the top of the picture to its foot gives; what moves out at
// one side comes back in at the other (wrap around) or the edge pixels fill
// the gap (repeat edge pixels).
#include <vector>

#include "plugins/bundled/effects/Raster.h"

namespace effects {

enum class ShearEdge { kWrapAround, kRepeatEdges };

// A point of the curve: its height from 0 (top row) to 1 (foot) and its
// move from -1 (half the picture's width to the left) to 1 (to the right).
struct ShearPoint {
  double y = 0;
  double offset = 0;
  bool operator==(const ShearPoint&) const = default;
};

struct ShearSettings {
  static constexpr int kMostPoints = 16;
  std::vector<ShearPoint> points{{0, 0}, {1, 0}};
  ShearEdge edge = ShearEdge::kWrapAround;
};

// The curve's move at height y: a smooth curve through the points in order
// of height (a cubic through each pair of neighbours whose slopes are those
// of the lines joining the points either side), level beyond the first and
// the last.
double ShearOffset(const std::vector<ShearPoint>& points, double y);

bool RunShear(const ShearSettings& settings, const ConstRaster& source, const Raster& dest,
              const ProgressCallback& progress);

}  // namespace effects
