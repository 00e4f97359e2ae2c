#include "appframe/PeriodicTimer.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "platform/user/Timer.h"
#include "appframe/IdleTick.h"
#include "appframe/MessageLoop.h"
#include "appframe/AppFrameGlobals.h"

namespace {
bool gAllowed = false;
bool gPaused = false;
UINT gInterval = kPeriodicTimerInterval;  // as last set
bool gResting = false;
// The next pass was asked for at once, for a window's first drawing; the
// messages taken meanwhile leave it so.
bool gHastened = false;
int gQuietPasses = 0;
// Passes without a message taken before the timer may rest: the pass after
// an event and the one after it run at the interval.
constexpr int kQuietPassesBeforeRest = 2;
// Rests shorter than this are not taken.
constexpr uint64_t kShortestRest = 250;

void RunAtInterval(HWND frame) {
  if (!gResting) return;
  gResting = false;
  KillTimer(frame, 0);
  SetTimer(frame, 0, gInterval, PeriodicTimerProc);
}
}  // namespace

void AllowPeriodicTimer(bool allowed) { gAllowed = allowed; }
bool PeriodicTimerAllowed() { return gAllowed; }

UINT_PTR SetPeriodicTimerInterval(UINT milliseconds) {
  HWND frame = GetFrameWindow();
  if (!gAllowed || frame == nullptr || gPaused) return 0;
  KillTimer(frame, 0);
  gInterval = milliseconds;
  gResting = false;
  gHastened = false;
  return SetTimer(frame, 0, milliseconds, PeriodicTimerProc);
}

bool PausePeriodicTimer() {
  HWND frame = GetFrameWindow();
  if (frame != nullptr && gAllowed) {
    KillTimer(frame, 0);
    gPaused = true;
    gResting = false;
    gHastened = false;
  }
  return gPaused;
}

bool ResumePeriodicTimer() {
  HWND frame = GetFrameWindow();
  if (frame != nullptr && gAllowed) {
    SetTimer(frame, 0, kPeriodicTimerInterval, PeriodicTimerProc);
    gInterval = kPeriodicTimerInterval;
    gResting = false;
    gHastened = false;
    gPaused = false;
  }
  return true;
}

void HastenPeriodicTimerForFirstDrawing() {
  HWND frame = GetFrameWindow();
  if (gHastened || !gAllowed || gPaused || frame == nullptr || gInterval != kPeriodicTimerInterval ||
      !FirstDrawingWaits())
    return;
  KillTimer(frame, 0);
  SetTimer(frame, 0, kFirstDrawingTimerInterval, PeriodicTimerProc);
  gHastened = true;
  gResting = false;
}

void AfterPeriodicPass(bool ran) {
  HWND frame = GetFrameWindow();
  if (!gAllowed || gPaused || frame == nullptr || gApplication == nullptr) return;
  // More of a first drawing to do: the next pass at once again. Once it is
  // done, or a pass was held off, the interval holds again.
  const bool wasHastened = gHastened;
  gHastened = false;
  if (ran) HastenPeriodicTimerForFirstDrawing();
  if (gHastened) return;
  if (wasHastened) {
    KillTimer(frame, 0);
    SetTimer(frame, 0, gInterval, PeriodicTimerProc);
  }
  if (ran) ++gQuietPasses;
  // Only the normal interval rests; alerts and outside calls set their own.
  const bool quiet = ran && gQuietPasses >= kQuietPassesBeforeRest && gInterval == kPeriodicTimerInterval;
  const uint64_t untilWork = uint64_t(gApplication->TicksUntilIdleWork()) * 1000 / 60;
  // Work due soon (an outline's ants) keeps the interval as it is.
  if (!quiet || untilWork < kShortestRest) {
    RunAtInterval(frame);
    return;
  }
  KillTimer(frame, 0);
  SetTimer(frame, 0, UINT(std::min<uint64_t>(untilWork, kRestingTimerInterval)), PeriodicTimerProc);
  gResting = true;
}

void NotePeriodicActivity() {
  gQuietPasses = 0;
  HWND frame = GetFrameWindow();
  if (frame != nullptr && gAllowed && !gPaused) RunAtInterval(frame);
}
