#pragma once
// What the message queue asks of the timers (platform internals).
#include <optional>

#include "platform/user/WindowTypes.h"

// A due timer of the window (null: any) as a WM_TIMER message; with remove
// the timer starts its next interval.
bool TakeDueTimer(HWND filter, bool remove, MSG* out);
// When the next timer of the window (null: any) falls due.
std::optional<DWORD> NextTimerDue(HWND filter);
