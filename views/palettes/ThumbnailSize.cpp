/*
 * Scales bounds to a fixed longer side, rounding the shorter one in integers.
 */
#include "views/palettes/ThumbnailSize.h"

#include <algorithm>

ShortPoint ComputeThumbnailSize(int16_t kind, const LongRect& bounds, bool withBorder) {
  const int64_t side = kind == 2 ? 54 : kind == 3 ? 78 : 30;
  // Widened before subtracting to avoid overflow; empty or inverted bounds become 1, preventing
  // division by zero.
  const int64_t h = std::max<int64_t>(int64_t(bounds.bottom) - bounds.top, 1);
  const int64_t w = std::max<int64_t>(int64_t(bounds.right) - bounds.left, 1);
  ShortPoint size;
  if (w < h) {
    size.v = int16_t(side);
    // Half the divisor rounds to nearest: w 100, h 400, side 30 gives 3200 / 400 = 8.
    size.h = int16_t(std::max<int64_t>(1, (side * w + h / 2) / h));
  } else {
    size.h = int16_t(side);
    size.v = int16_t(std::max<int64_t>(1, (side * h + w / 2) / w));
  }
  if (withBorder) {
    size.v = int16_t(size.v + 2);
    size.h = int16_t(size.h + 2);
  }
  return size;
}
