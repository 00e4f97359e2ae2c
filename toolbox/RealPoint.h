#pragma once
// Double-precision points and rectangles for vector work, and the
// four-cornered shape of the distort and perspective transforms.
#include <array>
#include <cstdint>

#include "toolbox/LongRect.h"

struct RealPoint {
  double v = 0.0;
  double h = 0.0;

  RealPoint() = default;
  // Note the argument order.
  void Set(double newH, double newV) {
    h = newH;
    v = newV;
  }
  void Assign(const RealPoint& other) { *this = other; }
  static RealPoint FromLongPoint(LongPoint p) {
    RealPoint r;
    r.Set(p.h, p.v);
    return r;
  }
  bool operator==(const RealPoint&) const = default;

  RealPoint Subtract(const RealPoint& other) const;
  RealPoint Negate() const;
  RealPoint Scale(double factor) const;
  double LengthSquared() const { return v * v + h * h; }
  // A zero vector stays as it is.
  void Normalize();
  // Each component rounded half away from zero, saturating at the ends of the
  // 32-bit range.
  LongPoint RoundToLong() const;
};

struct RealRect {
  double top = 0.0;
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;

  static RealRect FromLongRect(const LongRect& r) {
    return {double(r.top), double(r.left), double(r.bottom), double(r.right)};
  }
  void Assign(const RealRect& other) { *this = other; }
  bool operator==(const RealRect&) const = default;
  RealRect Union(const RealRect& other) const;
};

// Corners in the order the transforms give them: top-left, top-right,
// bottom-right, bottom-left of the source rectangle's images.
struct Quadrilateral {
  std::array<LongPoint, 4> corners{};

  // Four (v, h) pairs.
  void Set(int32_t v0, int32_t h0, int32_t v1, int32_t h1, int32_t v2, int32_t h2, int32_t v3,
           int32_t h3) {
    corners = {LongPoint{v0, h0}, LongPoint{v1, h1}, LongPoint{v2, h2}, LongPoint{v3, h3}};
  }
};
