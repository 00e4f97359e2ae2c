#pragma once
// The system-wide settings the program asks for.
#include "platform/gdi/GdiTypes.h"

constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_SETKEYBOARDSPEED = 0x000B;
constexpr UINT SPI_GETWORKAREA = 0x0030;
// The work area is the screen less the task bar at its bottom; the keyboard
// speed is kept (0 to 31).
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT winIni);
