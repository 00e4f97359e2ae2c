/*
 * Works out where a box's corners go when one is dragged, or when the area is turned about its
 * centre. Nothing is kept between calls, so a delta has to be the whole offset from the starting
 * corners, not the step since the last call. The index arithmetic relies on the corner order: k ^
 * 1 is the other end of the horizontal edge, k ^ 2 the opposite corner and k ^ 3 the other end of
 * the vertical edge.
 */
#include "operations/TransformCorners.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "operations/GeometricTransforms.h"

namespace {

constexpr int32_t kMost = 30000;

// Which side of the line a to b the point lies on, and how far: the cross
// product (positive on one side, negative on the other).
int64_t SideOf(LongPoint a, LongPoint b, LongPoint p) {
  return int64_t(b.h - a.h) * (p.v - a.v) - int64_t(b.v - a.v) * (p.h - a.h);
}

int Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Moves the candidate, when needed, to the required side of the line a to
// b, at least 0.49 pixel from it: onto the line, then out along the
// normal in steps of 1 to 1.41 pixels, alternately on both sides.
LongPoint KeepOnSide(LongPoint candidate, LongPoint a, LongPoint b, int required) {
  const double dh = b.h - a.h, dv = b.v - a.v;
  const double length = std::sqrt(dh * dh + dv * dv);
  // No side is required when the corner that sets it lies on the line itself, and a line of no
  // length has no normal.
  if (length == 0 || required == 0) return candidate;
  const int64_t side = SideOf(a, b, candidate);
  if (Sign(side) == required && double(std::llabs(side)) / length >= 0.49) return candidate;
  // The normal (h, v) = (-dv, dh) raises the side by length^2 per unit.
  const double nh = -dv, nv = dh;
  // The foot of the perpendicular comes next. For a line from h 0 to h 10 at v 0 and a candidate
  // at v -3, side is -30 and back -0.3, so onV is -3 + 0.3 * 10 = 0.
  const double back = double(side) / (length * length);
  const double onH = candidate.h - back * nh, onV = candidate.v - back * nv;
  const double scale = std::max(std::abs(nh), std::abs(nv));
  const double stepH = nh / scale, stepV = nv / scale;
  for (int n = 1; n < 64; ++n)
    for (int sign : {1, -1}) {
      const LongPoint tried{int32_t(RoundHalfAwayFromZero(onV + sign * n * stepV)),
                            int32_t(RoundHalfAwayFromZero(onH + sign * n * stepH))};
      // The rounded point is tested, since rounding can put it back on the line.
      if (Sign(SideOf(a, b, tried)) == required) return tried;
    }
  return candidate;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return std::min(std::max(v, low), high); }

int32_t Truncate(int32_t a, int32_t b) { return a / b; }

}  // namespace

QuadCorners DistortCorners(const QuadCorners& start, int16_t k, LongPoint delta) {
  QuadCorners corners = start;
  LongPoint candidate{start[size_t(k)].v + delta.v, start[size_t(k)].h + delta.h};
  int32_t lowV = INT32_MIN, highV = INT32_MAX, lowH = INT32_MIN, highH = INT32_MAX;
  for (const LongPoint& c : start) {
    lowV = std::max(lowV, c.v - kMost);
    highV = std::min(highV, c.v + kMost);
    lowH = std::max(lowH, c.h - kMost);
    highH = std::min(highH, c.h + kMost);
  }
  candidate = {Clamp(candidate.v, lowV, highV), Clamp(candidate.h, lowH, highH)};
  const LongPoint n = start[size_t((k + 1) % 4)], o = start[size_t((k + 2) % 4)], p = start[size_t((k + 3) % 4)];
  // The box stays convex while the corner lies on n's side of the line o to p, on p's side of the
  // line n to o, and across the diagonal n to p from o. The sides are read from the starting
  // corners, so these have to be convex already.
  candidate = KeepOnSide(candidate, o, p, Sign(SideOf(o, p, n)));
  candidate = KeepOnSide(candidate, n, o, Sign(SideOf(n, o, p)));
  candidate = KeepOnSide(candidate, n, p, -Sign(SideOf(n, p, o)));
  corners[size_t(k)] = candidate;
  return corners;
}

bool DragIsVertical(LongPoint delta) { return std::abs(delta.h) < std::abs(delta.v); }

QuadCorners PerspectiveCorners(const QuadCorners& start, int16_t k, LongPoint delta, bool vertical) {
  QuadCorners c = start;
  int32_t dv = delta.v, dh = delta.h;
  if (vertical) {
    if (k == 2 || k == 3) dv = -dv;
    const bool right = k == 1 || k == 2;
    const int32_t height = right ? start[2].v - start[1].v : start[3].v - start[0].v;
    // Positive dv now means inwards for either end, and both ends move, so the height becomes
    // height - 2 * dv. At height 100, dv runs from -14949 to 49, which gives heights from 29998
    // down to 2.
    dv = Clamp(dv, Truncate(height - 29999, 2), Truncate(height - 1, 2));
    const int32_t width = start[1].h - start[0].h;
    if (right) {
      // The new width is width + dh here and width - dh on the left side, held from 1 to 30000 in
      // both cases.
      dh = Clamp(dh, 1 - width, kMost - width);
      c[1] = {start[1].v + dv, start[1].h + dh};
      c[2] = {start[2].v - dv, start[2].h + dh};
    } else {
      dh = Clamp(dh, width - kMost, width - 1);
      c[0] = {start[0].v + dv, start[0].h + dh};
      c[3] = {start[3].v - dv, start[3].h + dh};
    }
    return c;
  }
  if (k == 1 || k == 2) dh = -dh;
  const int32_t height = start[3].v - start[0].v;
  if (k == 2 || k == 3) {
    const int32_t width = start[2].h - start[3].h;
    dh = Clamp(dh, Truncate(width - 29999, 2), Truncate(width - 1, 2));
    dv = Clamp(dv, -(height - 1), 29999 - (height - 1));
    c[3] = {start[3].v + dv, start[3].h + dh};
    c[2] = {start[2].v + dv, start[2].h - dh};
  } else {
    const int32_t width = start[1].h - start[0].h;
    dh = Clamp(dh, Truncate(width - 29999, 2), Truncate(width - 1, 2));
    dv = Clamp(dv, height - kMost, height - 1);
    c[0] = {start[0].v + dv, start[0].h + dh};
    c[1] = {start[1].v + dv, start[1].h - dh};
  }
  return c;
}

QuadCorners SkewCorners(const QuadCorners& start, int16_t k, LongPoint delta, bool vertical, bool wholeSide) {
  QuadCorners c = start;
  // Vertical drags move vertical coordinates, the partner on the same
  // vertical side (k xor 3); horizontal ones the partner on the same edge.
  const int16_t partner = int16_t(vertical ? k ^ 3 : k ^ 1);
  auto coordinate = [&](const LongPoint& p) { return vertical ? p.v : p.h; };
  const int32_t e = coordinate(start[size_t(k)]), f = coordinate(start[size_t(partner)]);
  int32_t g = 0, h = 0;
  bool first = true;
  for (int16_t i = 0; i < 4; ++i) {
    if (i == k || i == partner) continue;
    (first ? g : h) = coordinate(start[size_t(i)]);
    first = false;
  }
  // The moved coordinate stays within 30000 of both corners left in place: with those at 0 and 100
  // it may run from -29900 to 30000.
  const int32_t lo = std::max(g, h) - kMost, hi = std::min(g, h) + kMost;
  int32_t d = vertical ? delta.v : delta.h;
  auto move = [&](int16_t i, int32_t by) {
    if (vertical)
      c[size_t(i)].v += by;
    else
      c[size_t(i)].h += by;
  };
  if (wholeSide) {
    d = Clamp(e + d, lo, hi) - e;
    d = Clamp(f + d, lo, hi) - f;
    move(k, d);
    move(partner, d);
  } else {
    // Moving alone, the corner can also draw away from its partner, so the partner's limits join
    // the range.
    d = Clamp(e + d, std::max(lo, f - kMost), std::min(hi, f + kMost)) - e;
    move(k, d);
  }
  return c;
}

FreeResizeResult FreeResizeCorners(const QuadCorners& start, const LongRect& area, int16_t k, LongPoint delta,
                                   bool keepProportions) {
  const LongPoint anchor = start[size_t(k ^ 2)];
  const LongPoint from = start[size_t(k)];
  // Keeps the box from collapsing or flipping over the anchor: a start offset of -100 dragged by
  // 150 would give 50, and becomes -1 instead.
  auto span = [](int32_t value, int32_t startOffset) {
    const int32_t sign = startOffset < 0 ? -1 : 1;
    if (value == 0 || (value < 0) != (startOffset < 0)) value = sign;
    return Clamp(value, -kMost, kMost);
  };
  int32_t g = span(from.v + delta.v - anchor.v, from.v - anchor.v);
  int32_t f = span(from.h + delta.h - anchor.h, from.h - anchor.h);
  const int32_t H = area.bottom - area.top, W = area.right - area.left;
  FreeResizeResult result;
  // Adding half the divisor rounds to nearest: 200 of 300 pixels gives (150 + 200000) / 300 = 667.
  // The area must not be empty, as H and W divide.
  result.verticalScale = (H / 2 + std::abs(g) * 1000) / H;
  result.horizontalScale = (W / 2 + std::abs(f) * 1000) / W;
  if (keepProportions) {
    // The side with the larger scale shrinks to match the other. For an area 100 high and 200
    // wide, g 50 and f 150 compare as 15000 > 10000, so f becomes 100.
    if (int64_t(std::abs(f)) * H > int64_t(std::abs(g)) * W) {
      f = (f < 0 ? -1 : 1) * std::max(1, int32_t(RoundHalfAwayFromZero(double(std::abs(g)) * W / H)));
      result.horizontalScale = result.verticalScale;
    } else {
      g = (g < 0 ? -1 : 1) * std::max(1, int32_t(RoundHalfAwayFromZero(double(std::abs(f)) * H / W)));
      result.verticalScale = result.horizontalScale;
    }
  }
  const LongRect r = LongRect::FromPoints(anchor, {anchor.v + g, anchor.h + f});
  result.corners = QuadOfRect(r);
  result.size = {std::abs(g) * 32, std::abs(f) * 32};
  return result;
}

QuadCorners RotatedQuadCorners(const LongRect& area, double degrees) {
  const LongRect fixed{area.top * 32, area.left * 32, area.bottom * 32, area.right * 32};
  // The sums are multiples of 32, so halving is exact even between pixels: 0 to 5 pixels gives 160
  // / 2 = 80.
  const int32_t cv = (fixed.top + fixed.bottom) / 2, ch = (fixed.left + fixed.right) / 2;
  const double radians = degrees * 3.141592653589793 / 180;
  const double c = std::cos(radians), s = std::sin(radians);
  QuadCorners out;
  const QuadCorners corners = QuadOfRect(fixed);
  for (size_t i = 0; i < 4; ++i) {
    const double v = corners[i].v - cv, h = corners[i].h - ch;
    out[i] = {int32_t(RoundHalfAwayFromZero(cv + v * c + h * s)), int32_t(RoundHalfAwayFromZero(ch + h * c - v * s))};
  }
  return out;
}

double RotationAngleDegrees(const LongRect& area, LongPoint grab, LongPoint point, bool snap) {
  const LongRect fixed{area.top * 32, area.left * 32, area.bottom * 32, area.right * 32};
  const double cv = (fixed.top + fixed.bottom) / 2, ch = (fixed.left + fixed.right) / 2;
  const double start = std::atan2(grab.v - cv, grab.h - ch);
  // The difference is not wrapped: from 170 to -170 degrees it is -340, which turns the box just
  // as 20 does.
  double angle = (std::atan2(point.v - cv, point.h - ch) - start) * 57.29577951308232;
  if (snap) angle = RoundHalfAwayFromZero(angle / 15) * 15;
  return angle;
}
