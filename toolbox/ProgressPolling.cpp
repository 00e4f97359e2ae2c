/*
 * Does the periodic work of long operations: a poll compares the tick count with two deadlines,
 * then may look for a cancel, turn the busy cursor, pass on queued mouse events and run background
 * idle work. Block counts and flags in the shared state decide what it may do; they also keep a
 * poll made from inside a dispatched event or idle work from starting that work again. Cancels and
 * interruptions leave as failures, so the busy period is closed before they are raised.
 * InitProgressService resets the state, apart from the suspension count, and makes the cancel
 * button.
 */
#include "toolbox/ProgressPolling.h"

#include <memory>

#include "platform/user/Input.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/EventPolling.h"
#include "toolbox/PortUtilities.h"
#include "toolbox/ProgressServices.h"
#include "toolbox/ProgressState.h"
#include "toolbox/Ticks.h"

namespace {

// Event masks of the poll: mouse down, plus mouse up and activation with a
// cancel-able display, plus key down and activation in the background.
constexpr uint16_t kPollMask = 0x8002;
constexpr uint16_t kCancelableDisplayMask = 0x8146;
constexpr uint16_t kBackgroundMask = 0x108;
constexpr uint16_t kDocumentPollMask = 0x815E;
// The peek calls are given only these bits of a poll mask; the others are dropped.
constexpr uint16_t kPeekableMask = kMouseDownMask | kMouseUpMask | kKeyDownMask | kActivateMask;

ProgressState& S() { return TheProgressState(); }

// The signed difference keeps working when the tick count wraps: now 5 against deadline 0xFFFFFFF0
// gives 21, so it is reached. The two must be less than 2^31 ticks apart.
bool Reached(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) >= 0; }

// R is deduced from both the entry and the fallback, so the fallback's type must match the entry's
// result exactly.
template <class R, class... A>
R Ask(const std::function<R(A...)>& f, R fallback, A... args) {
  return f ? f(args...) : fallback;
}

bool ApplicationActive() { return Ask(GetProgressServices().applicationActive, true); }
bool ModalState() { return Ask(GetProgressServices().inModalState, false); }
bool AbortKey() { return Ask(GetProgressServices().checkUserAbortKey, false); }

ShortPoint MouseOnScreen() {
  POINT at{};
  GetCursorPos(&at);
  // ShortPoint takes the vertical coordinate first.
  return ShortPoint{int16_t(at.y), int16_t(at.x)};
}

// With busyOpen false, the next poll opens a new period and sets both deadlines afresh.
void CloseBusyTimer() {
  S().busyStart = 0;
  S().busyOpen = false;
}

[[noreturn]] void Cancel() {
  CloseBusyTimer();
  RaiseFailure(kNoErr, 0);
}

// Background polling only: with cancel counting the operation ends now,
// otherwise the next poll that may cancel ends it.
void Interrupt(bool cancelCounts) {
  // Returns normally when cancel does not count, so callers must be able to carry on after it.
  ProgressState& s = S();
  if (!cancelCounts) {
    s.interruptionPending = true;
    return;
  }
  s.interruptionPending = false;
  CloseBusyTimer();
  RaiseFailure(kBackgroundInterruptedError, 0);
}

void Highlight(ProgressCancelButton& button, bool on) {
  // Calls back only on a change, since the tracking loop asks on every pass.
  if (button.highlighted == on) return;
  button.highlighted = on;
  if (button.highlight) button.highlight(on);
}

// Follows the mouse while the button is held; true when it is released
// inside the button.
bool TrackCancelButton(ProgressCancelButton& button) {
  bool inside = button.screenRect.ContainsPoint(MouseOnScreen());
  Highlight(button, inside);
  while (IsMouseStillDown()) {
    inside = button.screenRect.ContainsPoint(MouseOnScreen());
    Highlight(button, inside);
  }
  // Tested again after the release, since the mouse may have moved since the last pass; a release
  // outside the button cancels nothing.
  inside = button.screenRect.ContainsPoint(MouseOnScreen());
  Highlight(button, false);
  return inside;
}

bool CancelButtonPressed() {
  ProgressState& s = S();
  if (!s.cancelableDisplay || s.cancelButton == nullptr || !IsLeftButtonDown()) return false;
  if (!s.cancelButton->screenRect.ContainsPoint(MouseOnScreen())) return false;
  return TrackCancelButton(*s.cancelButton);
}

// The cancel button counts only in a modal state; otherwise the abort key alone cancels. An
// inactive application ignores both.
void CheckForCancel() {
  if (!ApplicationActive()) return;
  if (ModalState()) {
    if (AbortKey() || CancelButtonPressed()) Cancel();
  } else if (AbortKey()) {
    Cancel();
  }
}

// While the flag is up, a poll made by the event's handler cannot cancel, take further events or
// run idle work.
class DispatchFlag {
 public:
  DispatchFlag() { S().dispatching = true; }
  ~DispatchFlag() { S().dispatching = false; }
};

// The destructor repeats the constructor's test, so the port is put back only when it was changed.
class ScreenPortCurrent {
 public:
  ScreenPortCurrent() : saved_(GetCurrentPort()), screen_(GetDesktopPort()) {
    if (screen_ != nullptr && screen_ != saved_) SetCurrentPort(screen_);
  }
  ~ScreenPortCurrent() {
    if (screen_ != nullptr && screen_ != saved_) SetCurrentPort(saved_);
  }
  ScreenPortCurrent(const ScreenPortCurrent&) = delete;
  ScreenPortCurrent& operator=(const ScreenPortCurrent&) = delete;

 private:
  DrawingPort* saved_;
  DrawingPort* screen_;
};

// Queued mouse events go to the application while a cancel-able display is
// up (its button must be clickable); in the background a click, key or
// activation interrupts. This system queues no suspend, resume or
// mouse-moved system events for the poll: the message loop handles those.
void TakeQueuedEvents(bool cancelCounts) {
  ProgressState& s = S();
  uint16_t mask = s.cancelableDisplay ? kCancelableDisplayMask : kPollMask;
  // Without a cancel-able display this gives 0x8002 | 0x108 = 0x810A.
  if (s.backgroundPolling) mask |= kBackgroundMask;
  for (;;) {
    InputEvent event;
    if (s.backgroundPolling && PeekMouseOrKeyEvent(mask & kPeekableMask, event) &&
        (event.kind == 1 || event.kind == 3 || event.kind == 8)) {
      Interrupt(cancelCounts);
      return;
    }
    if (!s.cancelableDisplay) return;
    // Takes one event a pass until none is left; the dispatch flag below lasts for that pass only.
    if (!TakeMouseButtonEvent(mask & (kMouseDownMask | kMouseUpMask), event)) return;
    DispatchFlag dispatching;
    if (auto& dispatch = GetProgressServices().dispatchEvent) dispatch(event);
  }
}

void BackgroundIdleStep(bool cancelCounts) {
  ProgressState& s = S();
  ProgressServices& services = GetProgressServices();
  if (s.backgroundIdleBlock != 0 || Ask(services.backgroundIdleBlocked, false)) return;
  s.inBackgroundIdle = true;
  const bool holdInfo = !cancelCounts;
  if (holdInfo && services.suspendInfoUpdates) services.suspendInfoUpdates(true);
  void* focus = Ask(services.saveDrawingFocus, static_cast<void*>(nullptr));
  FailureFrame frame;
  // The frame holds back a failure of the idle work until the info updates, the flag and the
  // drawing focus are restored. It then goes on to the caller only when cancel counts; otherwise
  // Catch absorbs it.
  frame.Try([&] {
    if (services.runBackgroundIdle) services.runBackgroundIdle();
  });
  if (holdInfo && services.suspendInfoUpdates) services.suspendInfoUpdates(false);
  s.inBackgroundIdle = false;
  if (services.restoreDrawingFocus) services.restoreDrawingFocus(focus);
  if (!cancelCounts) frame.Catch();
  frame.Pop();
}

void Refresh(uint32_t now, bool cancelCounts) {
  ProgressState& s = S();
  const bool active = ApplicationActive();
  if (active) {
    if (!s.backgroundPolling && GetProgressServices().advanceBusyCursor) GetProgressServices().advanceBusyCursor();
    // A start of 0 means that the timer is stopped, so tick 0 is stored as 1.
    if (s.busyStart == 0) s.busyStart = now != 0 ? now : 1;
  }
  // The cursor above still turns in these states; only events and idle work are held off.
  if (s.dispatching || s.inBackgroundIdle || ModalState() || s.eventPollBlock != 0) return;
  ScreenPortCurrent port;
  if (active) TakeQueuedEvents(cancelCounts);
  if (s.backgroundPolling) {
    // The button was already down when background polling began, so no new click would show up;
    // moving the mouse away from that spot interrupts instead.
    if (s.snapshotButtonDown && !(MouseOnScreen() == s.snapshotWhere)) Interrupt(cancelCounts);
    BackgroundIdleStep(cancelCounts);
  }
}

// Owns the button that the state only points to. Replacing it destroys the old one, so
// cancelButton has to be set again right after.
std::unique_ptr<ProgressCancelButton>& CancelButtonStorage() {
  static std::unique_ptr<ProgressCancelButton> button;
  return button;
}

}  // namespace

// Built on first use; the task and range functions work on this same object.
ProgressState& TheProgressState() {
  static ProgressState state;
  return state;
}

void PollEventsAndCheckCancel(bool cancelAllowed) {
  ProgressState& s = S();
  const uint32_t now = GetTicks();
  if (!s.busyOpen) {
    s.busyOpen = true;
    // Both deadlines start at now, so the opening poll does everything it is allowed to. Opened at
    // tick 1000, the next refresh falls due at 1010 and the next check at 1030.
    s.nextCancelCheck = now;
    s.nextRefresh = now;
    if (auto& reset = GetProgressServices().resetStatusProgress) reset();
  }
  const bool cancelCounts =
      cancelAllowed && s.cancelBlock == 0 && !s.dispatching && !s.inBackgroundIdle && s.eventPollBlock == 0;
  // Comes before the deadline test, so a noted interruption ends the operation at the first poll
  // that may cancel, whether or not anything is due.
  if (cancelCounts && s.backgroundPolling && s.interruptionPending) Interrupt(true);
  const bool checkDue = cancelCounts && Reached(now, s.nextCancelCheck);
  const bool refreshDue = Reached(now, s.nextRefresh);
  if (!checkDue && !refreshDue) return;
  FailureFrame frame;
  frame.Try([&] {
    if (checkDue) {
      // Moved on before the check, because a cancel leaves from inside it and does not come back
      // here.
      s.nextCancelCheck = now + kCancelCheckTicks;
      CheckForCancel();
    }
    if (refreshDue) {
      // Moved on first, so that a poll made from inside Refresh does not find the same refresh due
      // again.
      s.nextRefresh = now + kRefreshTicks;
      Refresh(now, cancelCounts);
    }
  });
  // A poll that may not cancel must not fail either, so whatever the refresh raised is absorbed.
  if (!cancelCounts) frame.Catch();
  frame.Pop();
  // Only polls with something due get this far, so a deferred cancel can wait until the next
  // refresh tick. The flag is cleared first because Cancel does not return.
  if (cancelCounts && s.deferredCancel) {
    s.deferredCancel = false;
    Cancel();
  }
}

// Answers true for a failure of any kind out of the poll, a background interruption included, and
// not just for a cancel.
bool PollAndReportCancel() {
  FailureFrame frame;
  const bool raised = !frame.Try([] { PollEventsAndCheckCancel(true); });
  if (raised) frame.Catch();
  frame.Pop();
  return raised;
}

void EndLongOperation() {
  ProgressState& s = S();
  // The unsigned difference survives a wrap of the tick count. The start has to be read before
  // CloseBusyTimer clears it.
  if (s.busyStart != 0 && !s.backgroundPolling && Ask(GetProgressServices().beepWhenDone, false) &&
      GetTicks() - s.busyStart >= kBeepWhenDoneTicks)
    AlertBeep();
  CloseBusyTimer();
}

bool IsBusyPeriodOpen() { return S().busyOpen; }
void StopBusyTimer() { S().busyStart = 0; }
uint32_t BusyTimerStart() { return S().busyStart; }

void InitProgressService() {
  ProgressServices& services = GetProgressServices();
  if (services.makeBusyCursorRing) services.makeBusyCursorRing();
  if (services.showBusyCursor) services.showBusyCursor();
  ProgressState& s = TheProgressState();
  // The suspension count belongs to the guards that are alive now.
  const int32_t suspension = s.suspension;
  // The reset also drops the pointer to the cancel button, which is made anew below.
  s = ProgressState{};
  s.suspension = suspension;
  CancelButtonStorage() = std::make_unique<ProgressCancelButton>();
  s.cancelButton = CancelButtonStorage().get();
  s.scaleTop = 100;
}

void ShowCancelableProgressDisplay(const ShortRect& buttonScreenRect, std::function<void(bool)> highlight) {
  ProgressState& s = S();
  if (s.cancelButton == nullptr) {
    CancelButtonStorage() = std::make_unique<ProgressCancelButton>();
    s.cancelButton = CancelButtonStorage().get();
  }
  s.cancelButton->screenRect = buttonScreenRect;
  s.cancelButton->highlight = std::move(highlight);
  // Set directly, without calling the new highlight callback.
  s.cancelButton->highlighted = false;
  s.cancelableDisplay = true;
}

void HideCancelableProgressDisplay() { S().cancelableDisplay = false; }

// The request is lost if the outermost progress task ends before a poll raises it, because
// EndProgressTask clears the flag.
void RequestDeferredCancel() { S().deferredCancel = true; }

bool IsProgressDispatchingEvent() { return S().dispatching; }
bool IsInBackgroundIdle() { return S().inBackgroundIdle; }

void SetMouseTrackingRect(const ShortRect& screenRect) { S().trackingRect = screenRect; }

void FailUnlessMouseStillInRect() {
  const ShortRect& rect = S().trackingRect;
  if (rect.IsEmpty()) return;
  // Unlike Cancel, this leaves the busy period open.
  if (!IsMouseStillDown() || !rect.ContainsPoint(MouseOnScreen())) RaiseFailure(kNoErr, 0);
}

// Leaves cancelled alone, so a snapshot used again after a stop keeps answering true.
void SaveMouseSnapshot(MouseSnapshot& snapshot) {
  snapshot.tick = GetTicks();
  snapshot.buttonDown = IsLeftButtonDown();
  snapshot.where = MouseOnScreen();
}

bool PollDocumentEvents(MouseSnapshot& snapshot) {
  ProgressState& s = S();
  if (s.dispatching || s.inBackgroundIdle) return false;
  if (snapshot.cancelled) return true;
  const uint32_t now = GetTicks();
  // A snapshot taken at tick 500 is first looked at from tick 530 on; each look moves its tick up
  // and so starts another wait.
  if (!Reached(now, snapshot.tick + kCancelCheckTicks)) return false;
  snapshot.tick = now;
  ScreenPortCurrent port;
  if (ApplicationActive()) {
    InputEvent event;
    if (PeekMouseOrKeyEvent(kDocumentPollMask & kPeekableMask, event)) snapshot.cancelled = true;
    if (snapshot.buttonDown && !(MouseOnScreen() == snapshot.where)) snapshot.cancelled = true;
  }
  return snapshot.cancelled;
}

void EndBackgroundPolling() {
  ProgressState& s = S();
  const bool wasOn = s.backgroundPolling;
  // Turned off before the last poll, which then runs as a foreground one: no idle work and no
  // pending interruption raised, though it can still cancel.
  s.backgroundPolling = false;
  s.snapshotButtonDown = false;
  if (wasOn && s.busyOpen) PollEventsAndCheckCancel(true);
}

// This is a flag and not a count: with two guards alive, the first to end turns background polling
// off.
TBackgroundPolling::TBackgroundPolling() {
  ProgressState& s = S();
  s.backgroundPolling = true;
  s.snapshotButtonDown = IsLeftButtonDown();
  s.snapshotWhere = MouseOnScreen();
}

// Clears the state without a last poll, so nothing is raised from the destructor.
TBackgroundPolling::~TBackgroundPolling() {
  ProgressState& s = S();
  s.backgroundPolling = false;
  CloseBusyTimer();
  s.interruptionPending = false;
  s.snapshotButtonDown = false;
}

void BlockCancel() { ++S().cancelBlock; }
void UnblockCancel() {
  if (S().cancelBlock > 0) --S().cancelBlock;
}

TCancelBlocker::TCancelBlocker() { BlockCancel(); }
TCancelBlocker::~TCancelBlocker() { UnblockCancel(); }

// The count has 8 bits, so at most 255 of these may be alive at once.
TBusyCounter::TBusyCounter() { ++S().backgroundIdleBlock; }
TBusyCounter::~TBusyCounter() {
  if (S().backgroundIdleBlock > 0) --S().backgroundIdleBlock;
}

// Holds off cancelling as well as events and idle work; the busy cursor can still turn.
TEventPollBlocker::TEventPollBlocker() { ++S().eventPollBlock; }
TEventPollBlocker::~TEventPollBlocker() {
  if (S().eventPollBlock > 0) --S().eventPollBlock;
}
