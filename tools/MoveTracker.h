#pragma once
// The move tools' tracker: follows the pointer from a press on the
// selection (or the layer), shows the dragged pixels or their outline, can
// carry the selection out of the window as an OLE drag, and at the release
// drops a copy into the document window under the pointer, extends the
// last move or posts a new move command.
#include <cstdint>

#include "editing/MouseTracker.h"
#include "tools/MoveFeedback.h"

struct EventRecord;
class TImageScroller;

class TMoveTracker : public TDragTracker {
 public:
  TMoveTracker() = default;
  // Gives the image scroller its usual reveal margin back.
  ~TMoveTracker() override;
  void Start(TRasterView* view, const EventRecord& event, bool outlineOnly, bool duplicate);

  void ClampToLimits(MouseSample& s) override;
  void ConstrainMove(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& last) override;
  void BeginFeedback(MouseSample& a) override;
  // The drag-out: lasts until the button is released (or Escape ends it).
  void ShowFeedback(MouseSample& a, MouseSample& s) override;
  void EndFeedback() override;
  void DragLeftWindow() override;
  void GetDragOutlineRect(LongRect& rect) override;
  bool CanDropOnView(TRasterView* view, TRasterView* other) override;

  // One step of the drag-out: a fresh sample of the pointer, the feedback
  // moved to it, and the sample kept as the current one.
  // True when the pointer is over the tracker's own view.
  bool DragStep(MouseSample& a, MouseSample& current);

  bool OutlineOnly() const { return outlineOnly_; }
  bool Duplicate() const { return duplicate_; }
  const MoveFeedback& Feedback() const { return feedback_; }

 private:
  void MoveFeedbackTo(MouseSample& a, MouseSample& s);
  void ShowPalettes(bool shown);
  // Scrolls the view when the sample is past its edge; answers the amount.
  LongPoint AutoscrollFor(MouseSample& s);
  bool DropOnOtherWindow(MouseSample& a, MouseSample& last);

  bool outlineOnly_ = false;
  bool duplicate_ = false;
  bool hasSelection_ = false;
  bool floatHoldsTarget_ = false;
  bool palettesHidden_ = false;
  TImageScroller* revealing_ = nullptr;
  MoveFeedback feedback_;
};

// Checks the channel target (not for outline moves), then makes, starts and
// posts a move tracker.
void StartMoveTracker(TRasterView* view, const EventRecord& event, bool outlineOnly, bool duplicate);

// Runs the OLE drag of the view's selection for the tracker; returns when
// the drag ends.
void DragSelectionOut(TMoveTracker* tracker, MouseSample& anchor, MouseSample& current);
// The view whose selection a running drag-out renders (none otherwise).
TRasterView* DragOutRenderView();
