#pragma once
// The millisecond counter. By default it follows the machine's monotonic
// clock from the first call; tests switch to a virtual clock that moves only
// when they advance it, so that ticks and timers are reproducible.
#include "platform/kernel/Win32Types.h"

DWORD GetTickCount();

void UseVirtualClock(bool on);
bool IsVirtualClock();
// Moves the virtual clock on (no effect on the real one).
void AdvanceVirtualClock(DWORD milliseconds);
void SetVirtualClock(DWORD milliseconds);
