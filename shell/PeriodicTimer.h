#pragma once
// Timer 0 of the frame window, which drives the idle pass: 50 ms normally,
// slower while an outside call or an alert runs, paused around OLE work.
#include "platform/user/WindowTypes.h"

constexpr UINT kPeriodicTimerInterval = 50;

// Answers the timer identifier, or 0 when nothing was done (timers not yet
// allowed, no frame, or paused).
UINT_PTR SetPeriodicTimerInterval(UINT milliseconds);
bool PausePeriodicTimer();
bool ResumePeriodicTimer();
// The message loop allows the timer when it starts.
void AllowPeriodicTimer(bool allowed);
bool PeriodicTimerAllowed();
