/*
 * Raises pixels near high values by a falloff with distance, in place. SpreadDown copies the
 * affected box into one contiguous buffer, runs DecayAlong both ways over each row and then each
 * column, and writes the box back.
 */
#include "editing/MaskSpread.h"

#include <algorithm>
#include <vector>

#include "imagedata/PlaneRows.h"
#include "toolbox/ProgressPolling.h"

namespace {

// One pass along a line of `count` pixels `step` bytes apart.
void DecayAlong(uint8_t* p, int32_t count, ptrdiff_t stride, int32_t decay) {
  int32_t previous = p[0];
  for (int32_t i = 1; i < count; ++i) {
    p += stride;
    previous = std::max<int32_t>(*p, previous - decay);
    *p = uint8_t(std::max(previous, 0));
  }
}

}  // namespace

void SpreadDown(const PlaneRef& plane, int16_t step) {
  LongRect area;
  plane->GetContentBounds(area, 255);
  if (area.IsEmpty()) return;
  // Pixels of 255 cannot rise, so the box leaves them out, except for a ring of one pixel that
  // supplies the values to spread inward.
  area.Inset(-1, -1);
  area = area.Intersect(plane->Bounds());
  const int32_t width = area.right - area.left, height = area.bottom - area.top;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height));
  CopyPlaneRowsOut(*plane, area, pixels.data(), width);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + size_t(y) * size_t(width);
    DecayAlong(row, width, 1, step);
    DecayAlong(row + width - 1, width, -1, step);
    if ((y & 255) == 255) PollEventsAndCheckCancel(true);
  }
  // Starts from the finished rows, which makes the distance horizontal plus vertical: with a step
  // of 1, the diagonal neighbour of a lone 255 gets 254 from the rows and 253 here.
  for (int32_t x = 0; x < width; ++x) {
    uint8_t* column = pixels.data() + x;
    DecayAlong(column, height, width, step);
    DecayAlong(column + ptrdiff_t(height - 1) * width, height, -ptrdiff_t(width), step);
    if ((x & 255) == 255) PollEventsAndCheckCancel(true);
  }
  CopyPlaneRowsIn(*plane, area, pixels.data(), width);
}
