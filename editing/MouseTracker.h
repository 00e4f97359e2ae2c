#pragma once
// Trackers: the commands that follow the pointer in an image view from a
// press until the release (and, for multi-click tools, through further
// clicks), draw feedback on the way and finally post or perform the edit.
// A tool makes its tracker, calls StartInView and posts it; when the queue
// performs it, the tracking loop drives it through the operations below in a
// fixed order. An operation that answers a tracker names the one tracking
// goes on with: itself, another one (which takes over the same samples), or
// none to stop.
//
// Samples: a = the anchor (the press, after ConstrainFirst), p = the
// previous sample, s = the current one. Image points and limits are in 1/32
// pixel.
#include <cstdint>
#include <functional>

#include "framework/commands/Command.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/LongRect.h"
#include "editing/MouseSample.h"

class TImageDocument;
class TImageWindow;
class TRasterView;
struct EventRecord;

constexpr CommandNumber kTrackerCommandNumber = 121;

class TMouseTracker : public TUndoableCommand {
 public:
  // Resumes the mouse sampler: samples are recorded while a tracker exists.
  TMouseTracker();
  // Pauses the sampler and stops its recording.
  ~TMouseTracker() override;

  // Runs the tracking loop on the tracker.
  void Process() override;

  // ---- Operations, in their order ----
  // Frees the tracker when freeWhenDone is set.
  virtual void Done();
  // The image point clamped into the limits (the view point follows).
  virtual void ClampToLimits(MouseSample& s);
  virtual void ConstrainFirst(MouseSample& s);
  // moved: the view point differs from p's.
  virtual void ConstrainMove(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved);
  virtual TMouseTracker* TrackBegin(MouseSample& s);
  // The pointer moved past the hysteresis; sets hasMoved.
  virtual TMouseTracker* HysteresisPassed(MouseSample& first, MouseSample& s);
  virtual TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved);
  // None by default: tracking ends at the release.
  virtual TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p);
  virtual void ConstrainHover(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved);
  virtual TMouseTracker* TrackHover(MouseSample& a, MouseSample& p, MouseSample& s, bool moved);
  // Not called by the tracking loop.
  virtual void TrackCancel(MouseSample& a, MouseSample& p);
  virtual void BeginFeedback(MouseSample& a);
  // The drawing primitive: inverting, so that drawing twice erases.
  virtual void DrawFeedback(MouseSample& a, MouseSample& s);
  virtual void ShowFeedback(MouseSample& a, MouseSample& s);
  virtual void HideFeedback(MouseSample& a, MouseSample& p);
  virtual void UpdateFeedback(MouseSample& a, MouseSample& p, MouseSample& s);
  virtual void IdleFeedback(MouseSample& a, MouseSample& s);
  virtual void ClickFeedback(MouseSample& a, MouseSample& p);
  virtual void EndFeedback();
  virtual void DragLeftWindow();
  virtual void GetDragOutlineRect(LongRect& rect);
  virtual bool CanDropOnView(TRasterView* view, TRasterView* other);

  // The view and its document, the limits (the document bounds widened by
  // 16 times its size up and to the left, measured from top and left
  // downwards), the Info flag and the first sample; the command is number
  // 121, not undoable and causing no change.
  void SetView(TRasterView* view, const MouseSample& first, uint8_t infoFlag);
  // Focuses the view, builds the press's sample and SetView.
  void StartInView(TRasterView* view, const EventRecord& event, uint8_t infoFlag);

  TRasterView* View() const { return view_; }
  TImageDocument* Document() const { return document_; }
  MouseSample& FirstSample() { return firstSample_; }
  const LongRect& Limits() const { return limits_; }
  void SetLimits(const LongRect& limits) { limits_ = limits; }

  // Movement in screen pixels, per axis, before a drag counts as moved
  // (the system drag distance, 4 by 4).
  ShortPoint hysteresis;
  uint8_t autoscroll = 1;
  uint8_t hideFeedbackWhileScrolling = 1;
  // Samples from the ring, smoothed, rather than the pointer polled.
  uint8_t useSampleRing = 0;
  uint8_t infoFlag = 0;
  // The message of a failure during tracking that carries none.
  MessageNumber failureMessage = 0;
  uint8_t freeWhenDone = 1;
  uint8_t hasMoved = 0;

 protected:
  TRasterView* view_ = nullptr;
  TImageDocument* document_ = nullptr;
  MouseSample firstSample_;
  LongRect limits_;
};

// Keeps a shift-drag on an axis or a diagonal.
class TDragTracker : public TMouseTracker {
 public:
  // After the clamp, with Shift held the move from the anchor keeps to an
  // axis or a diagonal; moved: the image or view point differs from p's.
  void ConstrainMove(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved) override;

  // Drags between windows (the move tool): x and y are view points, y
  // offset by dragOffset. Sets the cursor, draws the dragged outline while
  // the drag is outside the view's window and the drop highlights; answers
  // whether x lies outside the view's window.
  bool TrackAcrossWindows(LongPoint x, LongPoint y);
  // Whether the screen point lies outside the view's own window (over the
  // scratch view, its own scratch view counts as inside).
  bool IsOutsideOwnView(ShortPoint screen);

  LongPoint dragOffset;
  TImageWindow* previousDropWindow = nullptr;
  TImageWindow* dropWindow = nullptr;
  uint8_t leftWindow = 0;
  int32_t outlineState = 0;
};

// (3, 10) becomes (0, 10), (7, 5) becomes (5, 5): an axis when one side is
// at least twice the other, else the diagonal of the shorter side.
LongPoint ConstrainToAxisOrDiagonal(LongPoint d);

// Drives a tracker from the press until tracking ends. A failure ends the
// loop (capture released, double-click time restored, Done) and passes on
// with the tracker's failure message when it has none.
void RunTrackingLoop(TMouseTracker* tracker);

// The time of the release before the current click of a multi-click tracker.
uint32_t LastReleaseTime();

// While the move tool drags outside the program (an OLE drag-out), no
// outline is drawn and the cursor is left to the drag.
bool IsOleDragOutRunning();
void SetOleDragOutRunning(bool running);

// Called at the start of each pass of the tracking loop (tests feed input
// through it); none by default.
void SetTrackingLoopStep(std::function<void()> step);
