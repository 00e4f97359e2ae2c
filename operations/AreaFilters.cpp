/*
 * Sharpens an area of one 8-bit plane into another, in bands of up to 64 rows. For each band the
 * source rows go into a window with one extra pixel on all four sides, the parts outside the
 * source are filled in, and the filter's packed output is copied to the destination.
 */
#include "operations/AreaFilters.h"

#include <algorithm>
#include <vector>

#include "imagedata/PlaneRows.h"
#include "pixels/FilterSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr ErrorCode kParamErr = -50;
constexpr int32_t kBandRows = 64;

}  // namespace

void ConvolveBlock(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t outsideValue) {
  if (!source || !destination || source->Depth() != 8 || destination->Depth() != 8) RaiseFailure(kParamErr, 0);
  const LongRect& bounds = source->Bounds();
  const int32_t width = area.right - area.left;
  if (area.bottom <= area.top || width <= 0) return;
  // The filter takes its sizes as int16_t, so the widest area is 32765 pixels, a stride of 32767.
  if (width + 2 > INT16_MAX) RaiseFailure(kParamErr, 0);
  // The window: the area with one pixel more on each side.
  const int32_t stride = width + 2;
  const LongRect inside{std::max(area.top - 1, bounds.top), std::max(area.left - 1, bounds.left),
                        std::min(area.bottom + 1, bounds.bottom), std::min(area.right + 1, bounds.right)};
  std::vector<uint8_t> result(size_t(width) * kBandRows);
  for (int32_t top = area.top; top < area.bottom; top += kBandRows) {
    PollEventsAndCheckCancel(true);
    const int32_t rows = std::min(kBandRows, area.bottom - top);
    std::vector<uint8_t> window(size_t(stride) * size_t(rows + 2));
    for (int32_t r = 0; r < rows + 2; ++r) {
      const int32_t v = top - 1 + r;
      uint8_t* row = window.data() + size_t(r) * size_t(stride);
      const bool rowInside = v >= bounds.top && v < bounds.bottom;
      // An area with no column over the source has no edge pixel to repeat, so with -1 its rows
      // become 0.
      if ((!rowInside && outsideValue >= 0) || inside.right <= inside.left) {
        std::fill(row, row + stride, uint8_t(std::max<int16_t>(outsideValue, 0)));
        continue;
      }
      // In repeat mode a row above or below the source reads the nearest real one: with bounds.top
      // 0, row -1 reads row 0.
      const int32_t from = std::clamp(v, bounds.top, bounds.bottom - 1);
      const int32_t first = inside.left - (area.left - 1);
      CopyPlaneRowsOut(*source, {from, inside.left, from + 1, inside.right}, row + first, stride);
      const int32_t last = first + (inside.right - inside.left);
      const uint8_t leftFill = outsideValue >= 0 ? uint8_t(outsideValue) : row[first];
      const uint8_t rightFill = outsideValue >= 0 ? uint8_t(outsideValue) : row[last - 1];
      std::fill(row, row + first, leftFill);
      std::fill(row + last, row + stride, rightFill);
    }
    // Starting one row and one column in gives the first pixel its upper and left neighbours.
    filt::Sharpen3x3::Call(window.data() + stride + 1, result.data(), int16_t(rows), int16_t(width), int16_t(stride),
                           int16_t(width));
    CopyPlaneRowsIn(*destination, {top, area.left, top + rows, area.right}, result.data(), width);
  }
}
