#pragma once
// The 'vide' suite: how the screen's colour response can be changed
// (through the system palette on a palette device, an 8-bit ramp or a
// 16-bit gamma table), the state found, ramps applied and the found state
// put back, and the calibrated monitor's description. Slots 5-7 hold the
// drawing layer's palette calls; the colour subsystem's monitor set-up
// installs slots 12-15.
//
// 16-bit tables are 768 entries, red, green and blue channels of 256, each
// entry an 8-bit level x 257; 8-bit ramps are the same in bytes.
#include <cstdint>

#include "pixels/RoutineTable.h"

class CountedString;

namespace vide {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kVideo, Index, Signature>;

// The first argument of slots 0-8 is the caller's device record.
using HasGammaTable = Slot<0, bool(void*)>;
using GetGammaTable = Slot<1, void(void*, uint16_t*)>;
using SetGammaTable = Slot<2, void(void*, const uint16_t*)>;
using TakesRamp8 = Slot<3, bool(void*)>;
using SetRamp8 = Slot<4, void(void*, const uint8_t*)>;
using IsPaletteDevice = Slot<5, bool(void*)>;
using GetSystemPalette = Slot<6, void(void*, uint16_t*)>;
using SetSystemPalette = Slot<7, void(void*, const uint16_t*)>;
// (device, kind out): 0 none, 1 palette device, 2 takes an 8-bit ramp,
// 3 has a 16-bit gamma table; keeps the device's state and answers the kind.
using FindGammaDevice = Slot<8, int16_t(void*, int16_t*)>;
// Puts back the state the last find kept.
using RestoreGamma = Slot<9, void()>;
using GetRamp8 = Slot<10, void(uint8_t*)>;
// False when no adjustable device was found.
using ApplyRamp8 = Slot<11, bool(const uint8_t*)>;
using GetMonitorName = Slot<12, void(CountedString*)>;
using GetMonitorSetting = Slot<13, void(int16_t*)>;
// (x, y) of the white point, each x 10000 rounded.
using GetWhitePoint = Slot<14, void(int16_t*, int16_t*)>;
// (red x, red y, green x, green y, blue x, blue y), each x 10000 rounded.
using GetPhosphors = Slot<15, void(int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*)>;

}  // namespace vide

void InstallVideoRoutines();
