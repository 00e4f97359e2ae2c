#pragma once
// The 'vide' suite: display gamma and the calibrated monitor. Declared here
// so far: the four cells that the colour subsystem's monitor set-up fills.
#include <cstdint>

#include "pixels/RoutineTable.h"

class CountedString;

namespace vide {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kVideo, Index, Signature>;

using GetMonitorName = Slot<12, void(CountedString*)>;
using GetMonitorSetting = Slot<13, void(int16_t*)>;
// (x, y) of the white point, each x 10000 rounded.
using GetWhitePoint = Slot<14, void(int16_t*, int16_t*)>;
// (red x, red y, green x, green y, blue x, blue y), each x 10000 rounded.
using GetPhosphors = Slot<15, void(int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*)>;

}  // namespace vide
