/*
 * Supplies the default behaviour of the commands that follow a drag, and the extra work of drags
 * that may leave their window. StartInView or SetView gives a tracker its view, limits and first
 * sample, and Process then hands it to the tracking loop. The defaults clamp samples, keep the
 * same tracker going and draw nothing, so a derived tracker overrides just the operations it
 * needs. TDragTracker adds the Shift constraint and an outline state that is carried from one
 * TrackAcrossWindows call to the next.
 */
#include "editing/MouseTracker.h"

#include <algorithm>
#include <cstdlib>

#include "framework/commands/EventRecord.h"
#include "framework/views/Window.h"
#include "imagedata/LayerDragOutline.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/CursorState.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/PortUtilities.h"
#include "toolbox/WindowParts.h"
#include "editing/MouseSampleRing.h"
#include "editing/MouseSampler.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

bool gOleDragOut = false;

constexpr int16_t kLeftOwnWindowCursor = 1202;
constexpr int16_t kLayerMoveCursor = 1043;
constexpr int16_t kMoveCursor = 1004;

// With no hook installed the answer is yes, so autoscroll starts switched on.
bool ActivityTracksDrags() {
  const auto& ask = GetToolServices().askActivityTrackingFlag;
  return !ask || ask();
}

}  // namespace

bool IsOleDragOutRunning() { return gOleDragOut; }
void SetOleDragOutRunning(bool running) { gOleDragOut = running; }

// Works on magnitudes and puts the signs back at the end: (-6, 4) passes neither axis test, the
// shorter side is 4, and the result is (-4, 4). A zero side has already been taken by an axis
// test, so the sign choices below never see one; (0, 0) comes back unchanged from the first.
LongPoint ConstrainToAxisOrDiagonal(LongPoint d) {
  const int32_t av = std::abs(d.v), ah = std::abs(d.h);
  if (ah >= 2 * av) return {0, d.h};
  if (av >= 2 * ah) return {d.v, 0};
  const int32_t m = std::min(av, ah);
  return {d.v > 0 ? m : -m, d.h > 0 ? m : -m};
}

// ---- TMouseTracker ----

TMouseTracker::TMouseTracker()
    : hysteresis{int16_t(GetSystemMetrics(SM_CYDRAG)), int16_t(GetSystemMetrics(SM_CXDRAG))},
      autoscroll(ActivityTracksDrags() ? 1 : 0) {
  MouseSampler::Resume();
}

TMouseTracker::~TMouseTracker() {
  // Pausing comes first: with a sampler thread running, this thread then holds its lock, so the
  // flag is not changed while an entry is being written. RingReading sets the flag back to 1 when
  // a reader finishes.
  MouseSampler::Pause();
  TheMouseSampleRing().recording = 0;
}

void TMouseTracker::Process() { RunTrackingLoop(this); }

void TMouseTracker::Done() {
  if (freeWhenDone) Free();
}

void TMouseTracker::ClampToLimits(MouseSample& s) {
  const LongPoint before = s.imagePoint;
  // std::clamp needs its low bound not above its high one; the max keeps that true for inverted
  // limits, which then pin the point to the top or left.
  s.imagePoint.v = std::clamp(s.imagePoint.v, limits_.top, std::max(limits_.top, limits_.bottom));
  s.imagePoint.h = std::clamp(s.imagePoint.h, limits_.left, std::max(limits_.left, limits_.right));
  if (s.imagePoint != before) s.ComputeViewPoint();
}

void TMouseTracker::ConstrainFirst(MouseSample& s) { ClampToLimits(s); }

void TMouseTracker::ConstrainMove(MouseSample&, MouseSample& p, MouseSample& s, bool& moved) {
  ClampToLimits(s);
  moved = s.viewPoint != p.viewPoint;
}

TMouseTracker* TMouseTracker::TrackBegin(MouseSample&) { return this; }

TMouseTracker* TMouseTracker::HysteresisPassed(MouseSample&, MouseSample&) {
  hasMoved = 1;
  return this;
}

TMouseTracker* TMouseTracker::TrackMove(MouseSample&, MouseSample&, MouseSample&, bool) { return this; }
TMouseTracker* TMouseTracker::TrackRelease(MouseSample&, MouseSample&) { return nullptr; }

void TMouseTracker::ConstrainHover(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved) {
  ConstrainMove(a, p, s, moved);
}

TMouseTracker* TMouseTracker::TrackHover(MouseSample&, MouseSample&, MouseSample&, bool) { return this; }
void TMouseTracker::TrackCancel(MouseSample&, MouseSample&) {}
void TMouseTracker::BeginFeedback(MouseSample&) {}
void TMouseTracker::DrawFeedback(MouseSample&, MouseSample&) {}
void TMouseTracker::ShowFeedback(MouseSample& a, MouseSample& s) { DrawFeedback(a, s); }
void TMouseTracker::HideFeedback(MouseSample& a, MouseSample& p) { DrawFeedback(a, p); }

// Erases before it draws, and erasing means drawing at p again, so a and p must be the samples the
// visible feedback was drawn with.
void TMouseTracker::UpdateFeedback(MouseSample& a, MouseSample& p, MouseSample& s) {
  HideFeedback(a, p);
  ShowFeedback(a, s);
}

void TMouseTracker::IdleFeedback(MouseSample&, MouseSample&) {}
void TMouseTracker::ClickFeedback(MouseSample&, MouseSample&) {}
void TMouseTracker::EndFeedback() {}
void TMouseTracker::DragLeftWindow() {}
void TMouseTracker::GetDragOutlineRect(LongRect& rect) { rect = {}; }
bool TMouseTracker::CanDropOnView(TRasterView*, TRasterView*) { return false; }

void TMouseTracker::SetView(TRasterView* view, const MouseSample& first, uint8_t flag) {
  view_ = view;
  document_ = view != nullptr ? view->Document() : nullptr;
  if (document_ != nullptr) {
    // The bounds are in whole pixels and the limits in 1/32 pixel, hence the factor 32. For a
    // document with top 0 and height 100 the vertical limits are -1600 * 32 = -51200 and 51200.
    // Without a document the limits stay as they were; limits set through SetLimits before this
    // call are overwritten when there is one.
    const LongRect& b = document_->BoundsRef();
    const int32_t height = b.bottom - b.top, width = b.right - b.left;
    limits_ = {(b.top - 16 * height) * 32, (b.left - 16 * width) * 32, (b.top + 16 * height) * 32,
               (b.left + 16 * width) * 32};
  }
  infoFlag = flag;
  InitUndoableCommand(kTrackerCommandNumber, document_, false, false, document_);
  firstSample_ = first;
}

void TMouseTracker::StartInView(TRasterView* view, const EventRecord& event, uint8_t flag) {
  if (view != nullptr) view->FocusDrawing();
  MouseSample first;
  first.InitFirst(view, event);
  SetView(view, first, flag);
}

// ---- TDragTracker ----

void TDragTracker::ConstrainMove(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved) {
  ClampToLimits(s);
  // The constraint keeps, shortens or zeroes each side of the move and never lengthens one, so
  // after the clamp the point stays within the limits as long as the anchor does. With the anchor
  // at (100, 100) and the sample at (160, 500), the move (60, 400) becomes (0, 400) and the point
  // (100, 500).
  if (s.modifiers.shift != 0) {
    const LongPoint d = ConstrainToAxisOrDiagonal(s.imagePoint.Subtract(a.imagePoint));
    s.imagePoint = a.imagePoint.Add(d);
    s.ComputeViewPoint();
  }
  // Comparing image points as well reports a move too small to change the view point.
  moved = s.imagePoint != p.imagePoint || s.viewPoint != p.viewPoint;
}

namespace {

// Whether the screen point lies in the view's own window: its content, its
// scroll bars or its child controls.
bool InsideOwnWindow(TRasterView* view, ShortPoint screen) {
  DrawingPort* port = nullptr;
  const int16_t part = FindWindowPartAt(PackScreenPoint(screen.h, screen.v), &port);
  // Any other part counts as outside, even when it belongs to the same window.
  if (part != kPartContent && part != kPartControl) return false;
  TWindow* own = view->GetWindow();
  return own != nullptr && port != nullptr && GetWindowRecordOwner(port) == own;
}

TRasterView* ViewOfWindow(TImageWindow* window) { return window != nullptr ? window->RasterView() : nullptr; }

}  // namespace

bool TDragTracker::TrackAcrossWindows(LongPoint x, LongPoint y) {
  TRasterView* v = view_;
  if (v == nullptr || !v->FocusDrawing()) {
    AlertBeep();
    return false;
  }
  const ShortPoint xScreen = ViewToScreenPoint(v, x);
  const ShortPoint yScreen = ViewToScreenPoint(v, y.Add(dragOffset));
  const bool xOut = !InsideOwnWindow(v, xScreen);
  const bool yOut = !InsideOwnWindow(v, yScreen);
  if (xOut) {
    if (!gOleDragOut) SetToolCursor(kLeftOwnWindowCursor);
  } else if (yOut) {
    TTool* layerMove = GetToolShortcuts().layerMove;
    SetToolCursor(layerMove != nullptr && SelectedTool() == layerMove ? kLayerMoveCursor : kMoveCursor);
  }
  const bool bothOut = xOut && yOut, bothIn = !xOut && !yOut;
  // 0 is inside and 2 outside; 1 and 3 are the steps between them. From 0 one point outside is
  // enough to start leaving, from 2 one point inside is enough to start returning. Leaving with
  // both points goes 0, 1 and, at the end of the call, 2.
  if (!((outlineState == 2 && bothOut) || (outlineState == 0 && bothIn))) outlineState = (outlineState + 1) & 3;
  if (outlineState == 1) {
    // Stays set after the drag returns; nothing in this method clears it.
    leftWindow = 1;
    autoscroll = 0;
    DragLeftWindow();
  } else if (outlineState == 3) {
    autoscroll = ActivityTracksDrags() ? 1 : 0;
  }
  if (outlineState != 0 && v->FocusDrawing()) {
    LongRect rect;
    GetDragOutlineRect(rect);
    // During an OLE drag-out just the drawing is skipped; the state still advances.
    if (!gOleDragOut) {
      const LongPoint between = x.Subtract(y);
      DrawLayerDragOutline(rect.ToShortRect(), dragOffset.ToShortPoint(), between.ToShortPoint(),
                           int16_t(outlineState));
    }
  }
  // The in-between states last a single call, so the work of leaving or returning is done once per
  // crossing.
  if (outlineState == 1 || outlineState == 3) outlineState = (outlineState + 1) & 3;
  if (dropWindow != previousDropWindow) {
    // CanDropOnView has to answer for the old window as it did when the highlight went on, or the
    // highlight is not taken off.
    if (previousDropWindow != nullptr && CanDropOnView(v, ViewOfWindow(previousDropWindow)))
      previousDropWindow->SetDropHighlight(false);
    if (dropWindow != nullptr && CanDropOnView(v, ViewOfWindow(dropWindow))) dropWindow->SetDropHighlight(true);
    previousDropWindow = dropWindow;
  }
  return xOut;
}

bool TDragTracker::IsOutsideOwnView(ShortPoint screen) {
  const auto& hit = GetToolServices().scratchViewHitTest;
  if (hit && view_ != nullptr && hit(view_, screen)) return false;
  // Here the point itself is not looked at: the answer rests on dropWindow, which must already
  // match the pointer's position.
  return dropWindow == nullptr || dropWindow->RasterView() != view_;
}
