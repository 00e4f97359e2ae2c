// Angles, rotated sizes and rotated bounds.
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

#include "operations/GeometricTransforms.h"
#include "toolbox/Failure.h"

// Halves move outward on both sides of zero: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAwayFromZero(double value) { return value < 0 ? -std::floor(0.5 - value) : std::floor(value + 0.5); }

namespace {

// Into (-18000, 18000].
int32_t NormalizeAngle(int32_t angle) {
  // Both ends map onto one range: 27000 becomes -9000, and -18000 becomes 18000.
  if (angle > 18000) return angle - 36000 * ((angle + 17999) / 36000);
  if (angle <= -18000) return angle + 36000 * ((18000 - angle) / 36000);
  return angle;
}

double Radians(int32_t angle) { return angle * std::numbers::pi / 18000.0; }

}  // namespace

// Leaves a remainder of -4500 to 4500 to be turned after the flips and swap: 12000 becomes flipV,
// swapAxes and 3000, while 17000 becomes both flips and -1000.
void SplitRotationAngle(int32_t& angle, bool& flipH, bool& flipV, bool& swapAxes) {
  angle = NormalizeAngle(angle);
  flipH = flipV = swapAxes = false;
  if (angle > 13500 || angle < -13500) {
    flipH = flipV = true;
    angle += angle > 0 ? -18000 : 18000;
  } else if (angle > 4500) {
    flipV = swapAxes = true;
    angle -= 9000;
  } else if (angle < -4500) {
    flipH = swapAxes = true;
    angle += 9000;
  }
}

LongPoint RotatedSize(LongPoint size, int32_t angle) {
  bool flipH = false, flipV = false, swapAxes = false;
  SplitRotationAngle(angle, flipH, flipV, swapAxes);
  if (swapAxes) std::swap(size.v, size.h);
  // Flips and quarter turns keep the exact sides and are not held to the limit below.
  if (angle == 0) return size;
  const double theta = Radians(std::abs(angle));
  const double c = std::cos(theta), s = std::sin(theta);
  // One more than the floor leaves room for a partly covered line: 100 by 100 at 3000 gives 136.6,
  // so 137. The limit is tested while the values are still doubles, before the narrowing.
  const double rows = std::floor(size.v * c + size.h * s) + 1;
  const double columns = std::floor(size.h * c + size.v * s) + 1;
  if (rows > kMaxRotatedSide || columns > kMaxRotatedSide) RaiseFailure(kRotatedTooLargeError);
  return {int32_t(rows), int32_t(columns)};
}

void RotatedBounds(const LongRect& rect, const LongRect& centre, int32_t angle, LongRect& out) {
  const LongPoint size = RotatedSize({rect.bottom - rect.top, rect.right - rect.left}, angle);
  // RotatedSize worked on its own copy, so the full angle is still here to be reduced.
  angle = NormalizeAngle(angle);
  const double cv = (centre.top + centre.bottom) / 2.0, ch = (centre.left + centre.right) / 2.0;
  // The edges top, left, bottom and right relative to the centre. The turns below exchange them so
  // that p and q stay the smaller ones.
  double p = rect.top - cv, q = rect.left - ch, r = rect.bottom - cv, s = rect.right - ch;
  if (angle > 9000 || angle < -9000) {
    std::tie(p, r) = std::pair(-r, -p);
    std::tie(q, s) = std::pair(-s, -q);
    angle += angle > 0 ? -18000 : 18000;
  }
  if (angle > 4500) {
    std::tie(p, q, r, s) = std::tuple(q, -r, s, -p);
    angle -= 9000;
  } else if (angle < -4500) {
    std::tie(p, q, r, s) = std::tuple(-s, p, -q, r);
    angle += 9000;
  }
  const double theta = Radians(angle);
  const double c = std::cos(theta), sn = std::sin(theta);
  // The topmost corner is the left one for a positive angle and the right one for a negative
  // angle. The inputs have all been read by now, so out may be the same rectangle as rect.
  out.top = int32_t(RoundHalfAwayFromZero(cv + p * c + sn * (angle < 0 ? s : q)));
  out.left = int32_t(RoundHalfAwayFromZero(ch + q * c - sn * (angle < 0 ? p : r)));
  // Taken from the size rather than rounded separately, so the bounds agree with RotatedSize.
  out.bottom = out.top + size.v;
  out.right = out.left + size.h;
}
