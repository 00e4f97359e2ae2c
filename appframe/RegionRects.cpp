/*
 * Hands a region's rectangles to a visitor one by one, or just its bounding box when the region is
 * a plain rectangle or has no region data.
 */
#include "appframe/RegionRects.h"

#include "platform/gdi/Region.h"
#include "toolbox/PortRegion.h"

void ForEachRegionRect(const PortRegion* region, const std::function<void(const ShortRect& rect)>& visit) {
  if (region == nullptr || IsPortRegionEmpty(region)) return;
  const RegionData* data = region->region != nullptr ? RegionFromHandle(region->region) : nullptr;
  if (region->size == kRectRegionSize || data == nullptr) {
    visit(region->box);
    return;
  }
  // These bounds span the 16-bit range that ShortRect can hold.
  const RECT all{-32768, -32768, 32767, 32767};
  data->ForEachRect(all, [&](int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
    visit({int16_t(y1), int16_t(x1), int16_t(y2), int16_t(x2)});
  });
}
