#pragma once
// The system version and the system-wide settings the program asks for.
#include "platform/gdi/GdiTypes.h"

// Low byte major, next byte minor version; the top bit set outside Windows
// NT. This platform answers Windows 95 (4.0) unless a test says otherwise.
DWORD GetVersion();
void SetReportedVersion(DWORD version);

constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_SETKEYBOARDSPEED = 0x000B;
constexpr UINT SPI_GETWORKAREA = 0x0030;
// The work area is the screen less the task bar at its bottom; the keyboard
// speed is kept (0 to 31).
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT winIni);
