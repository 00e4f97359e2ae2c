// The modal loop that drives a tracker: the drag phase from the press to the
// release (hysteresis, autoscroll, constraint, move, feedback, the Info
// palette), the release, and for trackers that go on after it the hover
// phase that waits for the next click.
#include <functional>

#include "framework/views/Scroller.h"
#include "framework/views/Window.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Timer.h"
#include "appframe/InputPlumbing.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "editing/MouseSampleRing.h"
#include "editing/MouseTracker.h"
#include "editing/ToolServices.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

uint32_t gLastReleaseTime = 0;
std::function<void()> gStep;

// Milliseconds divided by 16, so roughly sixtieths of a second: 1000 ms gives 62.
uint32_t TicksNow() { return GetTickCount() >> 4; }

// While a drag runs, two presses are never a double click; the double-click
// time of this process is put back however the loop ends.
class QuickDoubleClickScope {
 public:
  // One millisecond rather than 0, because Windows takes 0 as a request for its default time.
  QuickDoubleClickScope() : saved_(GetDoubleClickTime()) { SetDoubleClickTime(1); }
  ~QuickDoubleClickScope() { SetDoubleClickTime(saved_); }
  QuickDoubleClickScope(const QuickDoubleClickScope&) = delete;
  QuickDoubleClickScope& operator=(const QuickDoubleClickScope&) = delete;

 private:
  UINT saved_;
};

// captured_ records whether a capture was begun, so a view without a window or port window causes
// no unmatched EndMouseCapture.
class CaptureScope {
 public:
  explicit CaptureScope(TRasterView* view) {
    TWindow* window = view != nullptr ? view->GetWindow() : nullptr;
    if (window != nullptr && window->PortWindow() != nullptr) {
      BeginMouseCapture(window->PortWindow());
      captured_ = true;
    }
  }
  ~CaptureScope() {
    if (captured_) EndMouseCapture();
  }
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

 private:
  bool captured_ = false;
};

// Runs one gesture for a chain of trackers. TrackBegin, HysteresisPassed, TrackMove, TrackRelease
// and TrackHover answer the same tracker to go on, another to take over, or null to end. Replace
// carries out the answer, so code after it must test t_ again.
class Loop {
 public:
  explicit Loop(TMouseTracker* tracker)
      : t_(tracker), v_(tracker->View()), scroller_(v_ != nullptr ? v_->GetScroller(false) : nullptr) {}

  void Run() {
    if (v_ != nullptr) v_->FocusDrawing();
    a_ = t_->FirstSample();
    t_->ConstrainFirst(a_);
    Replace(t_->TrackBegin(a_));
    p_ = a_;
    // TrackBegin may have put another tracker in t_, so the hysteresis is measured from the first
    // sample that this one reports.
    r_ = t_ != nullptr ? t_->FirstSample() : a_;
    while (t_ != nullptr) {
      DragPhase();
      Release();
      if (!HoverPhase()) break;
    }
  }

  // The tracker still running when a failure passed (none when it ended).
  TMouseTracker* Tracker() const { return t_; }

 private:
  bool CanFocus() const { return v_ != nullptr && v_->FocusDrawing(); }

  // The outgoing tracker hides the feedback it drew before it is told Done. t_ changes ahead of
  // Done, so a failure inside Done leaves Tracker() on the successor and the old tracker is not
  // finished twice. EndFeedback waits until no tracker follows; a successor inherits
  // feedbackBegun_.
  void Replace(TMouseTracker* next) {
    if (next == t_) return;
    if (CanFocus()) {
      if (feedbackShown_) {
        t_->HideFeedback(a_, p_);
        feedbackShown_ = false;
      }
      if (next == nullptr && feedbackBegun_) {
        t_->EndFeedback();
        feedbackBegun_ = false;
      }
    }
    TMouseTracker* done = t_;
    t_ = next;
    done->Done();
  }

  void UpdateInfo() {
    const ToolServices& services = GetToolServices();
    if (TImageWindow* window = v_ != nullptr ? v_->ImageWindow() : nullptr) {
      if (services.updateInfoAtMouse) services.updateInfoAtMouse(window, t_->infoFlag);
    } else if (services.infoPanelIsShown && services.infoPanelIsShown() && services.updateInfoFromPoint) {
      services.updateInfoFromPoint(nullptr, {-1, -1}, nullptr);
    }
  }

  // Works out the scroll and shifts the sample ahead of it; the view itself moves later, in
  // ScrollNow. With a horizontal amount of 16, a point at h 500 becomes 516.
  void Autoscroll(MouseSample& s) {
    scrolled_ = false;
    amount_ = {};
    if (!t_->autoscroll || scroller_ == nullptr || v_ == nullptr) return;
    const LongPoint inScroller = scroller_->RootToLocalPoint(v_->LocalToRootPoint(s.viewPoint));
    scroller_->AutoScrollDelta(inScroller, amount_);
    scrolled_ = amount_ != LongPoint{};
    if (scrolled_) {
      s.viewPoint = s.viewPoint.Add(amount_);
      s.ComputeImagePoint();
    }
  }

  void ScrollNow() {
    if (!scrolled_) return;
    // Clearing feedbackShown_ makes FeedbackStep show the feedback afresh after the scroll instead
    // of updating what was hidden.
    if (feedbackShown_ && t_->hideFeedbackWhileScrolling && CanFocus()) {
      t_->HideFeedback(a_, p_);
      feedbackShown_ = false;
    }
    scroller_->ScrollBy(amount_, true);
    v_->UpdateNow();
    v_->FocusDrawing();
  }

  // p_ must still hold the previous sample here, because a change of modifier keys alone also
  // calls for an update; callers copy s_ into p_ afterwards.
  void FeedbackStep(bool hadSample, bool moved) {
    if (t_ == nullptr || !CanFocus()) return;
    if (!feedbackShown_) {
      if (hadSample) {
        t_->ShowFeedback(a_, s_);
        feedbackShown_ = true;
      }
    } else if (moved || scrolled_ || ModifierKeysDiffer(s_.modifiers, p_.modifiers)) {
      t_->UpdateFeedback(a_, p_, s_);
    } else {
      t_->IdleFeedback(a_, s_);
    }
  }

  void BeginFeedbackOnce() {
    if (!feedbackBegun_ && CanFocus()) {
      t_->BeginFeedback(a_);
      feedbackBegun_ = true;
    }
  }

  // From the press (or a click of the hover phase) until the button is up.
  void DragPhase() {
    bool movedPast = false;
    bool got = true;
    // When InitNext yields nothing more, the pass still runs to its end, so the release point goes
    // through the same hysteresis, constraint and TrackMove as the samples before it.
    while (t_ != nullptr && got) {
      if (gStep) gStep();
      got = s_.InitNext(v_, t_->useSampleRing != 0);
      if (got && s_.isCurrent) UpdateInfo();
      if (!got) {
        // The drag ends where the button went up, also when the smoothing
        // reader took the release from the queue before the pen got there.
        InputEvent up;
        if (TakeMouseButtonEvent(kMouseUpMask, up) || TakeKeptRelease(up))
          s_.InitFirst(v_, up);
        else
          s_ = p_;
      }
      if (got) BeginFeedbackOnce();
      if (!movedPast) {
        const int32_t dv = s_.screenPoint.v - r_.screenPoint.v, dh = s_.screenPoint.h - r_.screenPoint.h;
        // Either axis is enough: with a hysteresis of 4 by 4, dh = 3 and dv = -4 pass, while 3 and
        // 3 do not. A hysteresis of 0 passes at once.
        if (std::abs(dh) >= t_->hysteresis.h || std::abs(dv) >= t_->hysteresis.v) {
          movedPast = true;
          Replace(t_->HysteresisPassed(r_, s_));
        }
      }
      if (movedPast && t_ != nullptr) {
        scrolled_ = false;
        if (s_.isCurrent) Autoscroll(s_);
        bool moved = false;
        t_->ConstrainMove(a_, p_, s_, moved);
        // Scrolling comes before TrackMove, so the tracker works on a view that already matches
        // the shifted sample.
        ScrollNow();
        Replace(t_->TrackMove(a_, p_, s_, moved));
        FeedbackStep(got, moved);
        p_ = s_;
      }
      // Until the hysteresis is passed p_ stays at the anchor, but its modifiers follow the keys,
      // so TrackRelease gets the latest ones even for a plain click.
      p_.modifiers = s_.modifiers;
    }
  }

  void Release() {
    InputEvent up;
    TakeMouseButtonEvent(kMouseUpMask, up);
    if (t_ == nullptr) return;
    TMouseTracker* next = t_->TrackRelease(a_, p_);
    // This time travels with p_ into a_, and from there into gLastReleaseTime at the next click.
    p_.time = TicksNow();
    Replace(next);
    if (t_ == nullptr) return;
    if (feedbackBegun_) t_->ClickFeedback(a_, p_);
    a_ = p_;
  }

  // Waits for the next click of a multi-click tracker; false when tracking ended.
  bool HoverPhase() {
    while (t_ != nullptr) {
      if (gStep) gStep();
      InputEvent click;
      const bool waiting = !TakeMouseButtonEvent(kMouseDownMask, click);
      if (waiting) {
        s_.InitHover(v_);
        UpdateInfo();
      } else {
        // r_ keeps the click as it came, to start the next drag's hysteresis, while s_ is
        // constrained below.
        r_.InitFirst(v_, click);
        s_ = r_;
        s_.time = TicksNow();
      }
      BeginFeedbackOnce();
      scrolled_ = false;
      if (t_->autoscroll) Autoscroll(s_);
      bool moved = false;
      if (waiting) {
        t_->ConstrainHover(a_, p_, s_, moved);
      } else {
        t_->ConstrainFirst(s_);
        moved = s_.imagePoint != p_.imagePoint;
      }
      ScrollNow();
      Replace(t_->TrackHover(a_, p_, s_, moved));
      FeedbackStep(true, moved);
      p_ = s_;
      if (waiting) continue;
      if (t_ == nullptr) return false;
      // a_ is still the sample of the previous release. Storing its time before TrackBegin lets
      // the tracker compare LastReleaseTime() with the time of this click.
      gLastReleaseTime = a_.time;
      Replace(t_->TrackBegin(p_));
      if (t_ == nullptr) return false;
      if (feedbackBegun_) t_->ClickFeedback(a_, p_);
      a_ = p_;
      return true;
    }
    return false;
  }

  // Declaration order matters: the constructor finds scroller_ through v_. The view stays that of
  // the first tracker even when t_ changes.
  TMouseTracker* t_;
  TRasterView* v_;
  TScroller* scroller_;
  // In order: the anchor (the press, later the last release or click), the previous sample, the
  // current sample, and the start of the hysteresis test.
  MouseSample a_, p_, s_, r_;
  bool feedbackBegun_ = false;
  bool feedbackShown_ = false;
  bool scrolled_ = false;
  LongPoint amount_;
};

}  // namespace

uint32_t LastReleaseTime() { return gLastReleaseTime; }

void SetTrackingLoopStep(std::function<void()> step) { gStep = std::move(step); }

void RunTrackingLoop(TMouseTracker* tracker) {
  if (tracker == nullptr) return;
  QuickDoubleClickScope quickClicks;
  TBusyTimer busy;
  Loop loop(tracker);
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    CaptureScope capture(tracker->View());
    loop.Run();
  });
  if (!ok) {
    if (TMouseTracker* t = loop.Tracker()) {
      // The tracker and the frame are read before Done and Pop, since neither is used after them;
      // the failure is then raised again with the tracker's own message as fallback.
      const MessageNumber fallback = t->failureMessage;
      const ErrorCode error = frame.Error();
      const MessageNumber message = frame.Message();
      t->Done();
      frame.Catch();
      frame.Pop();
      RaiseFailureWithFallbackMessage(error, message, fallback);
    }
  }
  frame.Pop();
}
