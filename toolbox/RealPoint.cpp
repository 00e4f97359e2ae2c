/*
 * Provides the out-of-line arithmetic of real points and rectangles; the operations return new
 * values, except Normalize, which changes its point in place.
 */
#include "toolbox/RealPoint.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t RoundHalfAwayToLong(double value) {
  // NaN would pass both range tests below, and converting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);
  if (rounded >= 2147483647.0) return INT32_MAX;
  if (rounded <= -2147483648.0) return INT32_MIN;
  return int32_t(rounded);
}
}  // namespace

RealPoint RealPoint::Subtract(const RealPoint& other) const {
  RealPoint r;
  r.Set(h - other.h, v - other.v);
  return r;
}

RealPoint RealPoint::Negate() const {
  RealPoint r;
  r.Set(-h, -v);
  return r;
}

RealPoint RealPoint::Scale(double factor) const {
  RealPoint r;
  r.Set(h * factor, v * factor);
  return r;
}

void RealPoint::Normalize() {
  double length = std::sqrt(LengthSquared());
  if (length == 0.0) return;
  v /= length;
  h /= length;
}

LongPoint RealPoint::RoundToLong() const { return {RoundHalfAwayToLong(v), RoundHalfAwayToLong(h)}; }

// Empty rectangles get no special treatment: joining (10, 10, 20, 20) with a default one gives (0,
// 0, 20, 20).
RealRect RealRect::Union(const RealRect& other) const {
  return {std::min(top, other.top), std::min(left, other.left), std::max(bottom, other.bottom),
          std::max(right, other.right)};
}
