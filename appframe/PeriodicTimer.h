#pragma once
// Timer 0 of the frame window, which drives the idle pass: 50 ms normally,
// slower while an outside call or an alert runs, paused around OLE work.
// While the program is quiet (no message taken for two passes and no idle
// work due within a quarter of a second) it rests: it fires only when the
// next idle work is due, at least once a second, until a message arrives.
#include "platform/user/WindowTypes.h"

constexpr UINT kPeriodicTimerInterval = 50;

// Answers the timer identifier, or 0 when nothing was done (timers not yet
// allowed, no frame, or paused).
UINT_PTR SetPeriodicTimerInterval(UINT milliseconds);
bool PausePeriodicTimer();
bool ResumePeriodicTimer();
// After a pass of the timer (ran: the idle tick was not held off): rests
// the timer when nothing needs it soon.
void AfterPeriodicPass(bool ran);
// A message was taken: the timer runs at its interval again.
void NotePeriodicActivity();
// While an image window waits for its first whole drawing (a photo just
// opened), the next pass comes as soon as nothing else waits in the queue
// rather than a period later; then the interval holds again.
void HastenPeriodicTimerForFirstDrawing();
constexpr UINT kFirstDrawingTimerInterval = 1;
constexpr UINT kRestingTimerInterval = 1000;

// The message loop allows the timer when it starts.
void AllowPeriodicTimer(bool allowed);
bool PeriodicTimerAllowed();
