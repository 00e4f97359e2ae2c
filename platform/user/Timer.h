#pragma once
// Timers of windows, run on the millisecond counter (platform/kernel/Clock.h): a due
// timer comes out of the message queue as WM_TIMER when nothing else waits.
#include "platform/user/WindowTypes.h"

// A window's timer with the same identifier is replaced. With no window a new
// identifier is made. Answers the identifier, 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
// The interval of a running timer (0 when there is none); for tests and checks.
UINT GetTimerInterval(HWND window, UINT_PTR id);

// Sleeps; with the virtual clock the clock moves on instead.
void Sleep(DWORD milliseconds);
// The longest time between the presses of a double click. It is a setting of
// this process alone (no other program sees a change); 0 puts the default
// (500 ms) back.
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT milliseconds);
