/*
 * Does the arithmetic of 32-bit points and rectangles, their zooming and their conversion to and
 * from subpixel units. Sums, differences and scaled values are worked out in 64 bits and cut back
 * to 32, so overflow wraps instead of being undefined. Zooming funnels into Scale, where points
 * truncate and rectangles round outward.
 */
#include "toolbox/LongRect.h"

#include <algorithm>
#include <utility>

namespace {

// 32-bit arithmetic wraps as the processor's does.
int32_t Wrap(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }
int32_t Sum(int32_t a, int32_t b) { return Wrap(int64_t(a) + b); }
int32_t Difference(int32_t a, int32_t b) { return Wrap(int64_t(a) - b); }

int16_t ClampToShort(int32_t value) {
  return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Division in C++ truncates, so a negative inexact quotient is one too high: -5 / 2 gives -2 and
// becomes -3. The sign test looks at a alone, so b must be positive.
int64_t FloorDivide(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The mirror case, again for positive b: 5 / 2 gives 2 and becomes 3, while -5 / 2 is already
// right at -2.
int64_t CeilingDivide(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

enum class Rounding { TowardsZero, Down, Up };

int32_t Scale(int32_t value, ZoomFactor factor, Rounding rounding) {
  if (factor > 0) return Wrap(int64_t(value) * factor);
  if (factor == 0) return value;
  int64_t divisor = -int64_t(factor);
  switch (rounding) {
    case Rounding::Down: return Wrap(FloorDivide(value, divisor));
    case Rounding::Up: return Wrap(CeilingDivide(value, divisor));
    case Rounding::TowardsZero: break;
  }
  return Wrap(value / divisor);
}

// The right shift rounds down, also below zero, and the bias picks the rounding: 33 gives 1 with
// bias 0 and 2 with bias 31. Adding in 64 bits keeps values near the 32-bit limit from overflowing
// first.
int32_t SubpixelShift(int32_t value, int32_t bias) {
  return Wrap((int64_t(value) + bias) >> kSubpixelShift);
}

int32_t ToSubpixel(int32_t value) { return int32_t(uint32_t(value) << kSubpixelShift); }

}  // namespace

LongPoint LongPoint::Add(LongPoint other) const { return {Sum(v, other.v), Sum(h, other.h)}; }

LongPoint LongPoint::Subtract(LongPoint other) const {
  return {Difference(v, other.v), Difference(h, other.h)};
}

LongPoint LongPoint::Negate() const { return {Difference(0, v), Difference(0, h)}; }

// The lower bound is applied last, so in a rectangle whose sides are out of order top and left
// win.
void LongPoint::PinIntoRect(const LongRect& rect) {
  v = std::max(std::min(v, rect.bottom), rect.top);
  h = std::max(std::min(h, rect.right), rect.left);
}

void LongPoint::ScaleByZoom(ZoomFactor factor) { ScaleByZoomXY(ZoomPair::Both(factor)); }

void LongPoint::ScaleByZoomXY(ZoomPair factors) {
  v = Scale(v, factors.v, Rounding::TowardsZero);
  h = Scale(h, factors.h, Rounding::TowardsZero);
}

LongRect LongRect::FromPoints(LongPoint p1, LongPoint p2) {
  LongRect rect{p1.v, p1.h, p2.v, p2.h};
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  return rect;
}

ShortRect LongRect::ToShortRect() const {
  return {ClampToShort(top), ClampToShort(left), ClampToShort(bottom), ClampToShort(right)};
}

void LongRect::SetCorner(int which, LongPoint point) {
  if (which == 0) {
    top = point.v;
    left = point.h;
  } else {
    bottom = point.v;
    right = point.h;
  }
}

LongPoint LongRect::Size() const { return {Difference(bottom, top), Difference(right, left)}; }

int32_t LongRect::Extent(int orientation) const {
  return orientation == 1 ? Difference(right, left) : Difference(bottom, top);
}

void LongRect::Offset(LongPoint by) {
  top = Sum(top, by.v);
  bottom = Sum(bottom, by.v);
  left = Sum(left, by.h);
  right = Sum(right, by.h);
}

// Negating the lowest 32-bit value wraps to itself, yet adding it still equals subtracting it
// modulo 2^32, so the result is right for every offset.
void LongRect::OffsetBack(LongPoint by) { Offset(by.Negate()); }

LongRect LongRect::OffsetCopy(LongPoint by) const {
  LongRect copy = *this;
  copy.Offset(by);
  return copy;
}

LongRect LongRect::OffsetBackCopy(LongPoint by) const {
  LongRect copy = *this;
  copy.OffsetBack(by);
  return copy;
}

// Positive amounts shrink the rectangle and negative ones grow it. Nothing stops the sides from
// crossing: insetting 0..10 by 6 leaves 6..4.
void LongRect::Inset(int32_t dh, int32_t dv) {
  left = Sum(left, dh);
  right = Difference(right, dh);
  top = Sum(top, dv);
  bottom = Difference(bottom, dv);
}

LongRect LongRect::AddSides(const LongRect& other) const {
  return {Sum(top, other.top), Sum(left, other.left), Sum(bottom, other.bottom),
          Sum(right, other.right)};
}

LongRect LongRect::SubtractSides(const LongRect& other) const {
  return {Difference(top, other.top), Difference(left, other.left),
          Difference(bottom, other.bottom), Difference(right, other.right)};
}

// An empty rectangle gets no special treatment: uniting 5..9 with all zeros gives 0..9.
LongRect LongRect::Union(const LongRect& other) const {
  return {std::min(top, other.top), std::min(left, other.left), std::max(bottom, other.bottom),
          std::max(right, other.right)};
}

LongRect LongRect::UnionWithPoint(LongPoint point) const {
  return Union(LongRect{point.v, point.h, point.v, point.h});
}

LongRect LongRect::Intersect(const LongRect& other) const {
  LongRect result{std::max(top, other.top), std::max(left, other.left),
                  std::min(bottom, other.bottom), std::min(right, other.right)};
  // Rectangles that merely touch keep their shared edge as a zero-area result with its position;
  // those apart give all zeros.
  if (result.right < result.left || result.bottom < result.top) return {};
  return result;
}

bool LongRect::IntersectChecked(const LongRect& other, LongRect& result) const {
  LongRect meet{std::max(top, other.top), std::max(left, other.left),
                std::min(bottom, other.bottom), std::min(right, other.right)};
  // Strict comparisons reject touching rectangles too. The meeting is computed before result is
  // written, so result may be one of the inputs.
  if (meet.top < meet.bottom && meet.left < meet.right) {
    result = meet;
    return true;
  }
  result = {};
  return false;
}

void LongRect::ScaleByZoom(ZoomFactor factor) { ScaleByZoomXY(ZoomPair::Both(factor)); }

// With factor -2, sides 3..5 become 1..3: 1.5 goes down and 2.5 up, so the result covers the whole
// scaled area.
void LongRect::ScaleByZoomXY(ZoomPair factors) {
  top = Scale(top, factors.v, Rounding::Down);
  bottom = Scale(bottom, factors.v, Rounding::Up);
  left = Scale(left, factors.h, Rounding::Down);
  right = Scale(right, factors.h, Rounding::Up);
}

LongPoint SubpixelPointToLong(LongPoint p) { return {SubpixelShift(p.v, 0), SubpixelShift(p.h, 0)}; }

LongPoint SubpixelPointToLongRounded(LongPoint p) {
  return {SubpixelShift(p.v, 16), SubpixelShift(p.h, 16)};
}

LongPoint SubpixelPointToLongCeiling(LongPoint p) {
  return {SubpixelShift(p.v, 31), SubpixelShift(p.h, 31)};
}

LongPoint LongPointToSubpixel(LongPoint p) { return {ToSubpixel(p.v), ToSubpixel(p.h)}; }

LongRect LongRectToSubpixel(const LongRect& r) {
  return {ToSubpixel(r.top), ToSubpixel(r.left), ToSubpixel(r.bottom), ToSubpixel(r.right)};
}

// Subpixels 33..65 become pixels 1..3, as 33 >> 5 is 1 and (65 + 31) >> 5 is 3.
LongRect SubpixelRectToLongRect(const LongRect& r) {
  return {SubpixelShift(r.top, 0), SubpixelShift(r.left, 0), SubpixelShift(r.bottom, 31),
          SubpixelShift(r.right, 31)};
}
