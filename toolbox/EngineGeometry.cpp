/*
 * Does integer arithmetic on points, rectangles, grids and ratios. The axis-swapping and scaling
 * functions copy their input before writing, so the output may be the same object. TRectDifference
 * works in two steps: Construct stores the overlap, then repeated calls to Next hand out the bands
 * until it answers false.
 */
#include "toolbox/EngineGeometry.h"

#include <algorithm>

namespace {

// C++ division truncates towards zero, so just one sign needs correcting for each direction: -7 /
// 2 gives the ceiling -3 unaided, while the floor -4 comes from (-7 - 2 + 1) / 2. n must be
// positive.
int32_t DivideRounded(int32_t a, int32_t n, bool ceiling) {
  if (ceiling) return a >= 0 ? int32_t((int64_t(a) + n - 1) / n) : a / n;
  return a < 0 ? int32_t((int64_t(a) - n + 1) / n) : a / n;
}

bool IsEmpty(const LongRect& r) { return r.bottom <= r.top || r.right <= r.left; }

}  // namespace

void SwapPointAxes(LongPoint& out, const LongPoint& in) {
  LongPoint p = in;
  out.v = p.h;
  out.h = p.v;
}

void SwapRectAxes(LongRect& out, const LongRect& in) {
  LongRect r = in;
  out = {r.left, r.top, r.right, r.bottom};
}

void DividePointRounded(LongPoint& out, const LongPoint& in, int16_t factor, bool ceiling) {
  LongPoint p = in;
  if (factor > 0) {
    out.v = DivideRounded(p.v, factor, ceiling);
    out.h = DivideRounded(p.h, factor, ceiling);
  } else if (factor < 0) {
    out.v = p.v * -factor;
    out.h = p.h * -factor;
  } else {
    out = p;
  }
}

void ScaleRectOutward(LongRect& out, const LongRect& in, int16_t factor) {
  LongRect r = in;
  // Works on the last pixel inside instead of the exclusive edge, then adds 1 back: with factor 2,
  // the span 1 to 5 holds pixels 1 to 4, which fall in 0 to 2, so the result is 0 to 3.
  LongPoint topLeft{r.top, r.left}, bottomRight{r.bottom - 1, r.right - 1};
  DividePointRounded(topLeft, topLeft, factor, false);
  DividePointRounded(bottomRight, bottomRight, factor, false);
  out = {topLeft.v, topLeft.h, bottomRight.v + 1, bottomRight.h + 1};
}

void MultiplyPointRounded(LongPoint& out, const LongPoint& in, int16_t factor, bool ceiling) {
  LongPoint p = in;
  if (factor > 0) {
    out.v = p.v * factor;
    out.h = p.h * factor;
  } else if (factor < 0) {
    out.v = DivideRounded(p.v, -factor, ceiling);
    out.h = DivideRounded(p.h, -factor, ceiling);
  } else {
    out = p;
  }
}

void ScaleLongRect(LongRect& out, const LongRect& in, int16_t factor) {
  LongRect r = in;
  LongPoint a{r.top, r.left}, b{r.bottom, r.right};
  // Rounding both corners the same way keeps rectangles that share an edge touching after a
  // reduction.
  MultiplyPointRounded(a, a, factor, true);
  MultiplyPointRounded(b, b, factor, true);
  out = {a.v, a.h, b.v, b.h};
}

void TRectDifference::Construct(const LongRect& inner, const LongRect& outer) {
  LongRect i{std::max(inner.top, outer.top), std::max(inner.left, outer.left),
             std::min(inner.bottom, outer.bottom), std::min(inner.right, outer.right)};
  intersection_ = IsEmpty(i) ? LongRect{} : i;
  outer_ = outer;
  state_ = 0;
}

bool TRectDifference::Next(LongRect& out) {
  const LongRect& i = intersection_;
  const LongRect& o = outer_;
  if (IsEmpty(i)) {
    if (state_ >= 4) return false;
    state_ = 4;
    out = o;
    return !IsEmpty(o);
  }
  // The left and right bands take the full outer height, the top and bottom bands just the width
  // between them, so none overlap. Outer 0, 0, 10, 10 with overlap 2, 3, 6, 7 gives areas 30, 30,
  // 8 and 16, which is 100 less 16.
  while (state_ < 4) {
    LongRect band;
    switch (state_++) {
      case 0: band = {o.top, o.left, o.bottom, i.left}; break;
      case 1: band = {o.top, i.right, o.bottom, o.right}; break;
      case 2:
        band = {o.top, std::max(o.left, i.left), i.top, std::min(o.right, i.right)};
        break;
      default:
        band = {i.bottom, std::max(o.left, i.left), o.bottom, std::min(o.right, i.right)};
        break;
    }
    if (!IsEmpty(band)) {
      out = band;
      return true;
    }
  }
  return false;
}

bool PinRectInside(ShortRect& rect, ShortPoint a, ShortPoint b) {
  int32_t dv = 0, dh = 0;
  if (rect.top < a.v) dv = a.v - rect.top;
  if (rect.left < a.h) dh = a.h - rect.left;
  if (rect.bottom + dv > b.v) dv = b.v - rect.bottom;
  if (rect.right + dh > b.h) dh = b.h - rect.right;
  if (dv == 0 && dh == 0) return false;
  rect.top = int16_t(rect.top + dv);
  rect.bottom = int16_t(rect.bottom + dv);
  rect.left = int16_t(rect.left + dh);
  rect.right = int16_t(rect.right + dh);
  return true;
}

int32_t RoundDownToGrid(int32_t value, int32_t origin, int32_t step) {
  if (step <= 0) return value;
  if (value >= origin) return origin + step * ((value - origin) / step);
  // Below the origin the value is first lifted by whole steps, because truncation would round it
  // up: -7 with origin 0 and step 5 is lifted by 10 to 3, rounds to 0 and drops back to -10.
  int64_t below = int64_t(origin) - value;
  int64_t steps = (below + step - 1) / step;
  int64_t lifted = value + steps * step;
  return int32_t(origin + step * ((lifted - origin) / step) - steps * step);
}

int32_t RoundUpToGrid(int32_t value, int32_t origin, int32_t step) {
  return RoundDownToGrid(value + step - 1, origin, step);
}

void ReduceRatio(int16_t& a, int16_t& b) {
  int16_t x = a < 0 ? int16_t(-a) : a, y = b < 0 ? int16_t(-b) : b;
  while (y != 0) {
    int16_t r = int16_t(x % y);
    x = y;
    y = r;
  }
  // Both are zero, so there is no divisor and the pair stays as it is.
  if (x == 0) return;
  a = int16_t(a / x);
  b = int16_t(b / x);
}
