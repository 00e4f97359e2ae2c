#pragma once
// What the bundled effects work on: rectangles in the coordinates of the
// filter record (rows from the top of the image being filtered, columns
// from its left) and rows of interleaved 8-bit samples over such a
// rectangle.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace effects {

struct Rect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Empty() const { return bottom <= top || right <= left; }
  Rect Grown(int32_t by) const { return {top - by, left - by, bottom + by, right + by}; }
  Rect Intersect(const Rect& other) const {
    return {std::max(top, other.top), std::max(left, other.left), std::min(bottom, other.bottom),
            std::min(right, other.right)};
  }
  bool Contains(const Rect& inner) const {
    return inner.top >= top && inner.left >= left && inner.bottom <= bottom && inner.right <= right;
  }
  bool operator==(const Rect&) const = default;
};

// `planes` samples a pixel, side by side; `data` is the first sample of the
// rectangle's top-left pixel.
struct Pixels {
  uint8_t* data = nullptr;
  ptrdiff_t rowBytes = 0;
  int32_t planes = 1;
  Rect rect;

  uint8_t* Row(int32_t v) const { return data + (v - rect.top) * rowBytes; }
  uint8_t* At(int32_t v, int32_t h) const { return Row(v) + ptrdiff_t(h - rect.left) * planes; }
  // The pixel nearest to (v, h) inside the rectangle: the edges repeat.
  const uint8_t* Nearest(int32_t v, int32_t h) const {
    return At(std::clamp(v, rect.top, rect.bottom - 1), std::clamp(h, rect.left, rect.right - 1));
  }
};

}  // namespace effects
