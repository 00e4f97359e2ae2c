/*
 * Moves, insets, joins and intersects 16-bit rectangles. The member functions and the free
 * functions share the two wrapping helpers below, and some merely forward to each other with the
 * arguments reordered. None of them puts crossed sides back in order.
 */
#include "toolbox/ShortRect.h"

#include <algorithm>

namespace {
// The operands are added as int and cut back to 16 bits, so 32767 + 1 gives -32768.
int16_t Sum(int16_t a, int16_t b) { return int16_t(a + b); }
int16_t Difference(int16_t a, int16_t b) { return int16_t(a - b); }
}  // namespace

void ShortRect::Offset(ShortPoint by) {
  top = Sum(top, by.v);
  bottom = Sum(bottom, by.v);
  left = Sum(left, by.h);
  right = Sum(right, by.h);
}

void ShortRect::OffsetBack(ShortPoint by) {
  top = Difference(top, by.v);
  bottom = Difference(bottom, by.v);
  left = Difference(left, by.h);
  right = Difference(right, by.h);
}

ShortRect ShortRect::OffsetCopy(ShortPoint by) const {
  ShortRect copy = *this;
  copy.Offset(by);
  return copy;
}

ShortRect ShortRect::OffsetBackCopy(ShortPoint by) const {
  ShortRect copy = *this;
  copy.OffsetBack(by);
  return copy;
}

void ShortRect::InsetByPoint(ShortPoint by) { InsetShortRect(*this, by.h, by.v); }

void ShortRect::AddSidesInPlace(const ShortRect& other) {
  top = Sum(top, other.top);
  left = Sum(left, other.left);
  bottom = Sum(bottom, other.bottom);
  right = Sum(right, other.right);
}

void ShortRect::SubtractSidesInPlace(const ShortRect& other) {
  top = Difference(top, other.top);
  left = Difference(left, other.left);
  bottom = Difference(bottom, other.bottom);
  right = Difference(right, other.right);
}

// An all-zero rectangle therefore pulls the result to the origin: joined with top-left 10, 10 and
// bottom-right 20, 20 it gives 0, 0 to 20, 20.
ShortRect ShortRect::Union(const ShortRect& other) const {
  return {std::min(top, other.top), std::min(left, other.left), std::max(bottom, other.bottom),
          std::max(right, other.right)};
}

ShortRect ShortRect::Intersect(const ShortRect& other) const {
  ShortRect result{std::max(top, other.top), std::max(left, other.left),
                   std::min(bottom, other.bottom), std::min(right, other.right)};
  if (result.right < result.left || result.bottom < result.top) return {};
  return result;
}

void SetShortRect(ShortRect& rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  rect = {top, left, bottom, right};
}

// ShortPoint holds v first, hence the swapped order.
void OffsetShortRect(ShortRect& rect, int16_t dh, int16_t dv) { rect.Offset({dv, dh}); }

// The sides may cross: 0 to 10 inset by 6 becomes 6 to 4, which IsEmpty reports as empty.
void InsetShortRect(ShortRect& rect, int16_t dh, int16_t dv) {
  rect.left = Sum(rect.left, dh);
  rect.right = Difference(rect.right, dh);
  rect.top = Sum(rect.top, dv);
  rect.bottom = Difference(rect.bottom, dv);
}

bool IntersectShortRects(const ShortRect& a, const ShortRect& b, ShortRect& result) {
  // Built in a local first, so result may be the same object as a or b.
  ShortRect meet{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                 std::min(a.right, b.right)};
  if (meet.IsEmpty()) {
    result = {};
    return false;
  }
  result = meet;
  return true;
}
