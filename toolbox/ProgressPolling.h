#pragma once
// Polling for cancel during long operations. A busy period opens with the
// first poll of an operation and closes with EndLongOperation, a cancel or
// the end of background polling. Every 30 ticks a poll that may cancel looks
// for Escape (or a click on the cancel button of a cancel-able progress
// display); every 10 ticks it turns the busy cursor and hands queued mouse
// events to the application. Cancel is the silent failure 0; an
// interrupted background operation fails with 1000.
#include <cstdint>
#include <functional>

#include "toolbox/Failure.h"
#include "toolbox/ShortRect.h"

constexpr ErrorCode kBackgroundInterruptedError = 1000;
constexpr uint32_t kCancelCheckTicks = 30;
constexpr uint32_t kRefreshTicks = 10;
constexpr uint32_t kBeepWhenDoneTicks = 480;

void PollEventsAndCheckCancel(bool cancelAllowed);
// One poll that may cancel, under its own frame: true when it raised.
bool PollAndReportCancel();
// Closes the busy period; beeps after 480 ticks or more when the user asked
// for it and no background polling runs.
void EndLongOperation();
bool IsBusyPeriodOpen();
// Stops timing the busy period and leaves it open (an alert's time does not
// count towards the beep); the next refresh starts the timer again.
void StopBusyTimer();
// The tick at which the busy timer started (0: it does not run).
uint32_t BusyTimerStart();

// The unit's start-up: the ring of busy cursors with its first cursor shown,
// every counter and flag cleared, no tracking rectangle, the cancel button
// made, the scale top at 100.
void InitProgressService();

// A progress display with a cancel button at a screen rectangle; the
// highlight is shown while the button is tracked. Hiding it also ends with
// the last progress task.
void ShowCancelableProgressDisplay(const ShortRect& buttonScreenRect, std::function<void(bool)> highlight);
void HideCancelableProgressDisplay();
// A cancel asked for outside the poll, raised by the next poll that may cancel.
void RequestDeferredCancel();

// True while the poll hands an event to the application.
bool IsProgressDispatchingEvent();
bool IsInBackgroundIdle();

// Drags: the screen rectangle the mouse must stay in (empty: none).
void SetMouseTrackingRect(const ShortRect& screenRect);
// Silent failure when tracking and the button is up or the mouse has left.
void FailUnlessMouseStillInRect();

struct MouseSnapshot {
  uint32_t tick = 0;
  bool buttonDown = false;
  ShortPoint where;  // screen coordinates
  bool cancelled = false;
};
void SaveMouseSnapshot(MouseSnapshot& snapshot);
// For the open-and-draw loops of documents: true once a click, key or (with
// the button down) a move of the mouse asks to stop.
bool PollDocumentEvents(MouseSnapshot& snapshot);

// Background polling ends; a last poll that may cancel runs when it was on
// and a busy period is open.
void EndBackgroundPolling();

// Stack guards: a passing failure undoes them too.
class TBackgroundPolling : public TStackObject {
 public:
  TBackgroundPolling();
  ~TBackgroundPolling() override;
};

class TCancelBlocker : public TStackObject {
 public:
  TCancelBlocker();
  ~TCancelBlocker() override;
};

// Holds off the background idle work.
class TBusyCounter : public TStackObject {
 public:
  TBusyCounter();
  ~TBusyCounter() override;
};

class TEventPollBlocker : public TStackObject {
 public:
  TEventPollBlocker();
  ~TEventPollBlocker() override;
};

// The counters behind the guards, for callers that span more than a scope.
void BlockCancel();
void UnblockCancel();
