#pragma once
// Walking the rectangles of a drawing-layer region, top to bottom and left
// to right within a band.
#include <functional>

#include "toolbox/ShortRect.h"

struct PortRegion;

void ForEachRegionRect(const PortRegion* region, const std::function<void(const ShortRect& rect)>& visit);
