#pragma once
// 32-bit points and rectangles: the images' coordinates. Rectangles are
// half-open like ShortRect. Also the subpixel coordinates (1/32 pixel) and
// the zoom factors that scale between the two.
#include <cstdint>

#include "toolbox/ShortRect.h"

// A zoom factor n > 0 multiplies by n; -n divides by n. Factor 0 leaves a
// value as it is.
using ZoomFactor = int16_t;

// One zoom factor per axis; packed into 32 bits, v in the low half.
struct ZoomPair {
  ZoomFactor v = 1;
  ZoomFactor h = 1;
  static constexpr ZoomPair Both(ZoomFactor factor) { return {factor, factor}; }
  static constexpr ZoomPair FromPacked(uint32_t packed) {
    return {ZoomFactor(packed & 0xFFFF), ZoomFactor(packed >> 16)};
  }
  constexpr uint32_t Packed() const { return uint32_t(uint16_t(v)) | (uint32_t(uint16_t(h)) << 16); }
};

struct LongRect;

struct LongPoint {
  int32_t v = 0;
  int32_t h = 0;

  LongPoint Add(LongPoint other) const;
  LongPoint Subtract(LongPoint other) const;
  void AddInPlace(LongPoint other) { *this = Add(other); }
  void SubtractInPlace(LongPoint other) { *this = Subtract(other); }
  LongPoint Negate() const;
  constexpr bool Equal(LongPoint other) const { return v == other.v && h == other.h; }
  constexpr bool NotEqual(LongPoint other) const { return !Equal(other); }
  constexpr bool operator==(const LongPoint&) const = default;
  constexpr void CopyTo(LongPoint& destination) const { destination = *this; }
  // The low 16 bits of each component, no clamping.
  constexpr ShortPoint ToShortPoint() const { return {int16_t(v), int16_t(h)}; }
  constexpr ShortPoint TruncateToShort() const { return ToShortPoint(); }
  // v within top..bottom and h within left..right, both ends included.
  void PinIntoRect(const LongRect& rect);
  // Selector 0 is v, 1 is h.
  constexpr int32_t* CoordinatePtr(int selector) { return selector == 0 ? &v : &h; }
  constexpr int32_t* CoordinatePtrAlt(int selector) { return CoordinatePtr(selector); }

  // Multiplies, or divides by a negative factor's magnitude truncating
  // towards zero.
  void ScaleByZoom(ZoomFactor factor);
  void ScaleByZoomXY(ZoomPair factors);
};

struct LongRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  static constexpr LongRect FromShortRect(const ShortRect& r) {
    return {r.top, r.left, r.bottom, r.right};
  }
  // Top-left from p1, bottom-right from p2, then ordered.
  static LongRect FromPoints(LongPoint p1, LongPoint p2);
  constexpr void CopyTo(LongRect& destination) const { destination = *this; }
  // Each side clamped to -32768..32767.
  ShortRect ToShortRect() const;
  // The low 16 bits of each side.
  constexpr ShortRect ToShortRectUnclamped() const {
    return {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
  }
  // 0 is the top-left point, 1 the bottom-right one.
  constexpr LongPoint Corner(int which) const {
    return which == 0 ? LongPoint{top, left} : LongPoint{bottom, right};
  }
  void SetCorner(int which, LongPoint point);
  // (height, width)
  LongPoint Size() const;
  // Width for orientation 1, else height.
  int32_t Extent(int orientation) const;

  void Offset(LongPoint by);
  void OffsetBack(LongPoint by);
  LongRect OffsetCopy(LongPoint by) const;
  LongRect OffsetBackCopy(LongPoint by) const;
  void Inset(int32_t dh, int32_t dv);
  LongRect AddSides(const LongRect& other) const;
  LongRect SubtractSides(const LongRect& other) const;

  constexpr bool Equal(const LongRect& other) const {
    return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
  }
  constexpr bool NotEqual(const LongRect& other) const { return !Equal(other); }
  constexpr bool operator==(const LongRect&) const = default;
  constexpr bool IsEmpty() const { return !(left < right && top < bottom); }
  constexpr bool IsEmptyAlt() const { return IsEmpty(); }
  constexpr bool IsOrdered() const { return bottom >= top && right >= left; }
  constexpr bool ContainsPoint(LongPoint p) const {
    return top <= p.v && p.v < bottom && left <= p.h && p.h < right;
  }
  constexpr bool HasPoint(LongPoint p) const { return ContainsPoint(p); }
  // Edges included.
  constexpr bool ContainsRect(const LongRect& inner) const {
    return inner.top >= top && inner.left >= left && inner.bottom <= bottom && inner.right <= right;
  }
  LongRect Union(const LongRect& other) const;
  void UnionInto(const LongRect& other, LongRect& result) const { result = Union(other); }
  // The point counts as a rectangle of zero size.
  LongRect UnionWithPoint(LongPoint point) const;
  // As ShortRect::Intersect.
  LongRect Intersect(const LongRect& other) const;
  // A result with area is stored and true answered; otherwise all zeros and
  // false.
  bool IntersectChecked(const LongRect& other, LongRect& result) const;

  // Multiplies; a negative factor divides rounding outward (top and left
  // down, bottom and right up).
  void ScaleByZoom(ZoomFactor factor);
  void ScaleByZoomXY(ZoomPair factors);
};

// Subpixel coordinates hold 1/32 pixel (5 fraction bits).
constexpr int kSubpixelShift = 5;
LongPoint SubpixelPointToLong(LongPoint subpixel);          // x >> 5
LongPoint SubpixelPointToLongRounded(LongPoint subpixel);   // (x + 16) >> 5
LongPoint SubpixelPointToLongCeiling(LongPoint subpixel);   // (x + 31) >> 5
LongPoint LongPointToSubpixel(LongPoint pixel);
LongRect LongRectToSubpixel(const LongRect& pixel);
// The pixel rectangle that covers a subpixel rectangle.
LongRect SubpixelRectToLongRect(const LongRect& subpixel);
