#pragma once
// The system version the program asks for.
#include "platform/kernel/Win32Types.h"

// Low byte major, next byte minor version; the top bit set outside Windows
// NT. This platform answers Windows NT 4.0 unless a test says otherwise.
DWORD GetVersion();
void SetReportedVersion(DWORD version);
