#pragma once
// Inside the memory manager: its last error and the Win32s switch.
#include "toolbox/ErrorCodes.h"

void SetMemoryError(ErrorCode error);
inline void ClearMemoryError() { SetMemoryError(0); }
bool OnWin32s();
