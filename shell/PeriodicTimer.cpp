/*
 * Runs timer 0 on the frame window behind an allowed flag and a paused flag. A pause blocks
 * interval changes until resuming restarts the timer at the standard interval.
 */
#include "shell/PeriodicTimer.h"

#include "platform/user/Timer.h"
#include "shell/MessageLoop.h"
#include "shell/ShellGlobals.h"

namespace {
bool gAllowed = false;
bool gPaused = false;
}  // namespace

void AllowPeriodicTimer(bool allowed) { gAllowed = allowed; }
bool PeriodicTimerAllowed() { return gAllowed; }

UINT_PTR SetPeriodicTimerInterval(UINT milliseconds) {
  HWND frame = GetFrameWindow();
  if (!gAllowed || frame == nullptr || gPaused) return 0;
  KillTimer(frame, 0);
  return SetTimer(frame, 0, milliseconds, PeriodicTimerProc);
}

bool PausePeriodicTimer() {
  HWND frame = GetFrameWindow();
  if (frame != nullptr && gAllowed) {
    KillTimer(frame, 0);
    gPaused = true;
  }
  // Without a frame or permission, this is the earlier pause state, unchanged.
  return gPaused;
}

bool ResumePeriodicTimer() {
  HWND frame = GetFrameWindow();
  if (frame != nullptr && gAllowed) {
    SetTimer(frame, 0, kPeriodicTimerInterval, PeriodicTimerProc);
    gPaused = false;
  }
  return true;
}
