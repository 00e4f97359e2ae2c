/*
 * Converts box corners between pixels and 1/32 pixel, hit-tests points against them and maps
 * rectangles through the box. For a hit test the point and the tolerance are first brought to 1/32
 * image pixels at the same zoom, then handed to HitTestQuad with corners in that unit. The mapping
 * functions work in doubles, and the bounds are rounded only at the end.
 */
#include "operations/TransformQuadGeometry.h"

#include <algorithm>
#include <cstdlib>

#include "operations/GeometricTransforms.h"

QuadCorners QuadToFixed(const QuadCorners& pixels) {
  QuadCorners fixed;
  for (size_t i = 0; i < 4; ++i) fixed[i] = {pixels[i].v * 32, pixels[i].h * 32};
  return fixed;
}

QuadCorners QuadToPixels(const QuadCorners& fixed) {
  QuadCorners pixels;
  // Adding half a pixel before the flooring shift sends halves upwards, for negative values too:
  // 48 gives 2, -16 gives 0 and -17 gives -1.
  for (size_t i = 0; i < 4; ++i) pixels[i] = {(fixed[i].v + 16) >> 5, (fixed[i].h + 16) >> 5};
  return pixels;
}

QuadCorners QuadOfRect(const LongRect& r) {
  return {LongPoint{r.top, r.left}, LongPoint{r.top, r.right}, LongPoint{r.bottom, r.right}, LongPoint{r.bottom, r.left}};
}

LongRect QuadBounds(const QuadCorners& c) {
  LongRect r{c[0].v, c[0].h, c[0].v, c[0].h};
  for (const LongPoint& p : c) {
    r.top = std::min(r.top, p.v);
    r.left = std::min(r.left, p.h);
    r.bottom = std::max(r.bottom, p.v);
    r.right = std::max(r.right, p.h);
  }
  return r;
}

LongPoint ViewPointToQuadUnits(LongPoint point, int16_t zoom) {
  // Scaling by 32 before the division keeps the fraction: 10 view pixels at zoom 3 give 320 / 3 =
  // 106, about 3.3 image pixels.
  LongPoint p{point.v * 32, point.h * 32};
  if (zoom > 1) {
    p.v /= zoom;
    p.h /= zoom;
  } else if (zoom < -1) {
    p.v *= -zoom;
    p.h *= -zoom;
  }
  return p;
}

int32_t QuadHitTolerance(int16_t zoom) {
  if (zoom >= -1 && zoom <= 1) return 256;
  if (zoom < -1) return -256 * zoom;
  // 256 / zoom rounded up, so it does not reach 0 at high zooms: zoom 3 gives 258 / 3 = 86.
  return (zoom + 255) / zoom;
}

namespace {

// The sign of a x b - c x d, exact.
int CompareProductsExact(int64_t a, int64_t b, int64_t c, int64_t d) {
  const __int128 left = __int128(a) * b, right = __int128(c) * d;
  return left < right ? -1 : left > right ? 1 : 0;
}

}  // namespace

QuadHit HitTestQuad(const QuadCorners& corners, LongPoint point, int32_t tolerance) {
  QuadHit hit;
  for (int16_t i = 0; i < 4; ++i) {
    const int32_t dv = std::abs(corners[size_t(i)].v - point.v), dh = std::abs(corners[size_t(i)].h - point.h);
    if (dv > tolerance || dh > tolerance) continue;
    // The longer distance plus half the shorter: 100 and 60 give 160 - 30 = 130.
    const int32_t d = dv + dh - std::min(dv, dh) / 2;
    if (d <= tolerance) {
      hit.corner = true;
      hit.index = i;
      // Later corners now have to be at least this near to take over.
      tolerance = d;
    }
  }
  if (hit.corner) return hit;
  // Even-odd over the edges; an edge counts when the point's height lies
  // from its lower to (not including) its upper end and the point lies on
  // or to the right of it there.
  int crossings = 0;
  for (size_t i = 0; i < 4; ++i) {
    const LongPoint a = corners[i], b = corners[(i + 1) % 4];
    if (a.v == b.v) continue;
    const LongPoint low = a.v < b.v ? a : b, high = a.v < b.v ? b : a;
    // Leaving out the upper end means that a corner where one edge ends and the next goes on
    // downwards counts once, not twice.
    if (point.v < low.v || point.v >= high.v) continue;
    // Right of (or on) the edge: (p - low) x (high - low) has the sign of
    // the side; h grows rightwards and v downwards.
    if (CompareProductsExact(point.h - low.h, high.v - low.v, high.h - low.h, point.v - low.v) >= 0) ++crossings;
  }
  hit.inside = (crossings & 1) != 0;
  return hit;
}

std::array<RealPoint, 4> MapQuadCorners(const LongRect& sub, const LongRect& whole, const QuadCorners& corners) {
  std::array<double, 4> x{}, y{};
  for (size_t i = 0; i < 4; ++i) {
    x[i] = corners[i].h;
    y[i] = corners[i].v;
  }
  // The map takes fractions of the whole rectangle, horizontal first, so the whole must have some
  // width and height: h 50 in a width of 200 from 0 is 0.25.
  const ProjectiveMap m = ProjectiveMapOnto(x, y);
  const double height = whole.bottom - whole.top, width = whole.right - whole.left;
  std::array<RealPoint, 4> out;
  const QuadCorners images = QuadOfRect(sub);
  for (size_t i = 0; i < 4; ++i)
    out[i] = m.At((images[i].h - whole.left) / width, (images[i].v - whole.top) / height);
  return out;
}

// Straight lines stay straight under the map, so with a convex box and a sub-rectangle inside the
// whole, the four corner images bound the entire image.
LongRect MapRectBoundsThroughQuad(const LongRect& sub, const LongRect& whole, const QuadCorners& corners) {
  const std::array<RealPoint, 4> points = MapQuadCorners(sub, whole, corners);
  double top = points[0].v, left = points[0].h, bottom = top, right = left;
  for (const RealPoint& p : points) {
    top = std::min(top, p.v);
    left = std::min(left, p.h);
    bottom = std::max(bottom, p.v);
    right = std::max(right, p.h);
  }
  return {int32_t(RoundHalfAwayFromZero(top)), int32_t(RoundHalfAwayFromZero(left)), int32_t(RoundHalfAwayFromZero(bottom)),
          int32_t(RoundHalfAwayFromZero(right))};
}
