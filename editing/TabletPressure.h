#pragma once
// Pen pressure from a graphics tablet, offered as the 'prss' suite of the
// routine table: whether pressure can be read, the latest raw pressure, its
// mapping to 0..255 and which end of the pen is in use. Without a tablet
// pressure is full everywhere and the suite says it is not available.
#include <cstdint>

#include "pixels/RoutineTable.h"
#include "toolbox/FourCharCode.h"

namespace prss {
using PressureAvailable = RoutineSlot<Suite::kPressure, 0, uint8_t()>;
using CurrentPressure = RoutineSlot<Suite::kPressure, 1, int16_t()>;
using MapPressure = RoutineSlot<Suite::kPressure, 2, int16_t(int16_t)>;
using PointerType = RoutineSlot<Suite::kPressure, 4, FourCharCode()>;
}  // namespace prss

constexpr FourCharCode kEraserPointer = FourCC("eras");
constexpr FourCharCode kNormalPointer = FourCC("    ");

// Puts the suite's routines into the routine table.
void InstallPressureSuite();

// Through the routine table: true when a pressure tablet is present.
bool IsPressureTabletAvailable();

void OpenTablet();
// Closes an open context; the next availability question tries no more.
void CloseTablet();
// The device's pressure data for the cursor of the latest packet.
void ReadTabletDevice();
// A packet's pressure scaled to 0..255 (not clamped).
int16_t ScaleTabletPressure(uint32_t cursor, uint32_t buttons, int32_t x, int32_t y, int32_t pressure);
// Takes the packets queued so far; the last one gives the pressure and pointer type.
void ReadLatestPacket();

// The suite's routines.
uint8_t PressureAvailable();
int16_t CurrentPressure();
int16_t MapPressure(int16_t value);
FourCharCode PointerType();

// Closes the tablet and forgets that it was tried (the state of a new run).
void ResetTabletState();
