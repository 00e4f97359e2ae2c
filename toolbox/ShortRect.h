#pragma once
// 16-bit points and rectangles: the screen's coordinates. Rectangles are
// half-open: (v, h) lies inside when top <= v < bottom and left <= h < right.
// Sums and differences wrap around in 16 bits.
#include <cstdint>

struct ShortPoint {
  int16_t v = 0;
  int16_t h = 0;

  // Packed into 32 bits: v in the low half, h in the high half.
  static constexpr ShortPoint FromPacked(uint32_t packed) {
    return {int16_t(packed & 0xFFFF), int16_t(packed >> 16)};
  }
  constexpr uint32_t Packed() const { return uint32_t(uint16_t(v)) | (uint32_t(uint16_t(h)) << 16); }

  constexpr ShortPoint Add(ShortPoint other) const {
    return {int16_t(v + other.v), int16_t(h + other.h)};
  }
  constexpr ShortPoint Subtract(ShortPoint other) const {
    return {int16_t(v - other.v), int16_t(h - other.h)};
  }
  constexpr void AddInPlace(ShortPoint other) { *this = Add(other); }
  constexpr void SubtractInPlace(ShortPoint other) { *this = Subtract(other); }
  constexpr bool Equal(ShortPoint other) const { return v == other.v && h == other.h; }
  constexpr bool NotEqual(ShortPoint other) const { return !Equal(other); }
  constexpr bool operator==(const ShortPoint&) const = default;
  // Selector 0 is v, 1 is h.
  constexpr int16_t* CoordinatePtr(int selector) { return selector == 0 ? &v : &h; }
  constexpr int16_t* SlotPtr(int selector) { return CoordinatePtr(selector); }
};

constexpr bool EqualShortPoints(ShortPoint a, ShortPoint b) { return a.Equal(b); }

struct ShortRect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;

  constexpr void CopyTo(ShortRect& destination) const { destination = *this; }
  // 0 is the top-left point, 1 the bottom-right one.
  constexpr ShortPoint Corner(int which) const {
    return which == 0 ? ShortPoint{top, left} : ShortPoint{bottom, right};
  }
  constexpr void SetCorner(int which, ShortPoint point) {
    if (which == 0) {
      top = point.v;
      left = point.h;
    } else {
      bottom = point.v;
      right = point.h;
    }
  }
  // (height, width)
  constexpr ShortPoint Size() const { return {int16_t(bottom - top), int16_t(right - left)}; }
  // Width for orientation 1, else height.
  constexpr int16_t Extent(int orientation) const {
    return orientation == 1 ? int16_t(right - left) : int16_t(bottom - top);
  }

  void Offset(ShortPoint by);
  void OffsetBack(ShortPoint by);
  ShortRect OffsetCopy(ShortPoint by) const;
  ShortRect OffsetBackCopy(ShortPoint by) const;
  // Left and right move in by h, top and bottom by v; negative values grow.
  void InsetByPoint(ShortPoint by);
  void AddSidesInPlace(const ShortRect& other);
  void SubtractSidesInPlace(const ShortRect& other);

  constexpr bool Equal(const ShortRect& other) const {
    return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
  }
  constexpr bool NotEqual(const ShortRect& other) const { return !Equal(other); }
  constexpr bool operator==(const ShortRect&) const = default;
  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
  constexpr bool IsOrdered() const { return right >= left && bottom >= top; }
  constexpr bool ContainsPoint(ShortPoint p) const {
    return top <= p.v && p.v < bottom && left <= p.h && p.h < right;
  }
  // Edges included.
  constexpr bool ContainsRect(const ShortRect& inner) const {
    return inner.top >= top && inner.left >= left && inner.bottom <= bottom && inner.right <= right;
  }
  // Smallest rectangle holding both; empty inputs are not treated apart.
  ShortRect Union(const ShortRect& other) const;
  // Larger top and left, smaller bottom and right. All four sides become 0
  // only when right < left or bottom < top: rectangles that share an edge
  // give a rectangle of zero width or height on it.
  ShortRect Intersect(const ShortRect& other) const;
};

// Note the argument order.
void SetShortRect(ShortRect& rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void OffsetShortRect(ShortRect& rect, int16_t dh, int16_t dv);
void InsetShortRect(ShortRect& rect, int16_t dh, int16_t dv);
inline bool EqualShortRects(const ShortRect& a, const ShortRect& b) { return a.Equal(b); }
inline bool IsEmptyShortRect(const ShortRect& rect) { return rect.IsEmpty(); }
inline bool IsPointInShortRect(ShortPoint point, const ShortRect& rect) {
  return rect.ContainsPoint(point);
}
inline void UniteShortRects(const ShortRect& a, const ShortRect& b, ShortRect& result) {
  result = a.Union(b);
}
// As the system intersects rectangles: a result without area becomes all
// zeros and false is answered.
bool IntersectShortRects(const ShortRect& a, const ShortRect& b, ShortRect& result);
