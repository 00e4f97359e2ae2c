/*
 * Runs one mouse drag that moves a selection or a layer, from the press to the command it ends in.
 * Start records the state at the press, ShowFeedback hands control to DragSelectionOut, and
 * DragStep samples the pointer, scrolls and redraws the feedback. DragStep also sets hasMoved, by
 * which TrackRelease tells a click from a drag. The release then drops on another window, extends
 * the last move or posts a new command.
 */
#include "tools/MoveTracker.h"

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/views/Scroller.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/LayerDrag.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/EventPolling.h"
#include "tools/MoveCommand.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/RasterView.h"

namespace {

constexpr uint16_t kOperationNames = 1001;
// Pixels of the view kept in sight when a drag scrolls it.
constexpr int16_t kDragRevealMargin = 16;

bool LayerMoveToolSelected() {
  TTool* layerMove = GetToolShortcuts().layerMove;
  return layerMove != nullptr && SelectedTool() == layerMove;
}

// Whole image pixels of a point in 1/32 pixel.
int32_t WholePixels(int32_t v) { return (v + 16) >> 5; }

}  // namespace

void TMoveTracker::Start(TRasterView* view, const EventRecord& event, bool outlineOnly, bool duplicate) {
  StartInView(view, event, 0);
  outlineOnly_ = outlineOnly;
  duplicate_ = duplicate;
  hasSelection_ = document_->HasSelection();
  floatHoldsTarget_ = document_->FloatChannelsMatch(ViewTargetMask(view, document_));
  // A float that matches the target channels, a duplicate, an outline move and the layer-move tool
  // take a hysteresis of 1 each way; a plain move of a selection keeps the inherited one.
  if (floatHoldsTarget_ || duplicate || outlineOnly || LayerMoveToolSelected()) hysteresis = {1, 1};
  failureMessage = MakeMessage(kOperationNames, outlineOnly ? 10 : duplicate ? 8 : 7);
  // A drag keeps a margin of the view in sight as it scrolls.
  TScroller* scroller = view->GetScroller(false);
  if (scroller != nullptr && scroller->GetClassID() == kImageScrollerClassID) {
    revealing_ = static_cast<TImageScroller*>(scroller);
    revealing_->SetRevealMargin(kDragRevealMargin);
  }
}

// ShowPalettes does nothing if the release has already restored the palettes; the call here serves
// a tracker freed without a release.
TMoveTracker::~TMoveTracker() {
  if (revealing_ != nullptr) revealing_->SetRevealMargin(0);
  ShowPalettes(true);
}

void TMoveTracker::ShowPalettes(bool shown) {
  // Only a change passes: with palettesHidden_ false, ShowPalettes(true) returns here and
  // ShowPalettes(false) goes on to hide them. Repeated calls thus reach the service once.
  if (palettesHidden_ != shown) return;
  const auto& hideOrRestore = GetToolServices().hideOrRestoreFloatingPalettes;
  if (hideOrRestore) hideOrRestore(shown);
  palettesHidden_ = !shown;
}

void TMoveTracker::ClampToLimits(MouseSample& s) {
  TMouseTracker::ClampToLimits(s);
  s.SnapToPixel();
}

void TMoveTracker::ConstrainMove(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved) {
  if (view_ != nullptr && view_->FocusDrawing()) dropWindow = ImageWindowAtPoint(s.screenPoint);
  // Outside its own view the base class's constraint is skipped and the sample stays as taken;
  // only its change from the previous sample p is reported.
  if (IsOutsideOwnView(s.screenPoint)) {
    moved = s.imagePoint != p.imagePoint || s.viewPoint != p.viewPoint;
    return;
  }
  TDragTracker::ConstrainMove(a, p, s, moved);
}

void TMoveTracker::BeginFeedback(MouseSample& a) {
  feedback_.Begin(view_, a.viewPoint, outlineOnly_);
  if (IsLeftButtonDown()) RefreshToolCursor();
}

void TMoveTracker::ShowFeedback(MouseSample& a, MouseSample& s) {
  // The palettes leave the screen to the dragged pixels until the release.
  ShowPalettes(false);
  // The feedback follows the pointer from the first step of the drag on.
  MoveFeedbackTo(a, s);
  DragSelectionOut(this, a, s);
}

void TMoveTracker::MoveFeedbackTo(MouseSample& a, MouseSample& s) {
  if (view_ == nullptr || !view_->FocusDrawing()) return;
  if (TrackAcrossWindows(s.viewPoint, s.viewPoint)) return;
  // The offset is measured from the anchor, not from the previous sample, so errors of single
  // steps do not add up.
  feedback_.Draw(s.viewPoint.Subtract(a.viewPoint));
}

bool TMoveTracker::DragStep(MouseSample& a, MouseSample& current) {
  if (view_ == nullptr) return false;
  MouseSample next;
  next.InitHover(view_);
  next.pressure = 255;
  next.isCurrent = 1;
  LongPoint scroll;
  if (!IsOutsideOwnView(next.screenPoint)) {
    SetToolCursor(LayerMoveToolSelected() ? 1043 : 1004);
    if (TImageWindow* window = view_->ImageWindow()) window->UpdateInfoAtMouse(true);
    // The scroll is worked out before ConstrainMove, which thus sees the sample as it will lie
    // after scrolling.
    if (autoscroll) scroll = AutoscrollFor(next);
  }
  bool moved = false;
  ConstrainMove(a, current, next, moved);
  if (scroll != LongPoint{}) {
    // The feedback comes off before the window's pixels move, and is drawn
    // again over the scrolled picture.
    feedback_.Erase();
    view_->GetScroller(false)->ScrollBy(scroll, true);
    view_->UpdateNow();
    view_->FocusDrawing();
    feedback_.Scrolled();
    // The feedback was erased, so it has to be drawn again even if the pointer itself stood still.
    moved = true;
  }
  if (moved) {
    hasMoved = 1;
    MoveFeedbackTo(a, next);
  }
  if (hasMoved) UpdateInfoWhileTracking(view_, next.viewPoint, next.viewPoint.Subtract(a.viewPoint), false);
  current = next;
  return !IsOutsideOwnView(next.screenPoint);
}

// Computes the amount but leaves the scrolling to DragStep. The sample is shifted by that amount
// ahead of time, so that its image point is the one under the pointer once the picture has moved.
LongPoint TMoveTracker::AutoscrollFor(MouseSample& s) {
  TScroller* scroller = view_->GetScroller(false);
  if (scroller == nullptr) return {};
  LongPoint amount;
  scroller->AutoScrollDelta(scroller->RootToLocalPoint(view_->LocalToRootPoint(s.viewPoint)), amount);
  if (amount != LongPoint{}) {
    s.viewPoint = s.viewPoint.Add(amount);
    s.ComputeImagePoint();
  }
  return amount;
}

void TMoveTracker::EndFeedback() {
  feedback_.Erase();
  feedback_.Free();
}

void TMoveTracker::DragLeftWindow() { feedback_.Erase(); }

void TMoveTracker::GetDragOutlineRect(LongRect& rect) {
  rect = {};
  if (view_ == nullptr) return;
  const LongRect& dragged = feedback_.DraggedRect();
  const ShortPoint topLeft = ViewToScreenPoint(view_, {dragged.top, dragged.left});
  const ShortPoint bottomRight = ViewToScreenPoint(view_, {dragged.bottom, dragged.right});
  rect = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

bool TMoveTracker::CanDropOnView(TRasterView* view, TRasterView* other) {
  if (view == nullptr || other == nullptr) return false;
  if (!CanCopyLayerBetween(view, other)) return false;
  if (hasSelection_) return true;
  return CanDropImageOn(view, document_->GetLayeredImage()->GetCurrentLayerIndex(), other);
}

bool TMoveTracker::DropOnOtherWindow(MouseSample& a, MouseSample& last) {
  TRasterView* target = dropWindow != nullptr ? dropWindow->RasterView() : nullptr;
  if (target == nullptr) return false;
  TImageDocument* targetDocument = target->Document();
  LongPoint point{-1, -1};
  if (view_->FocusDrawing()) {
    LongRect rect;
    GetDragOutlineRect(rect);
    // The drop is centred where the outline's middle has travelled with the pointer: an outline
    // from 100 to 200, pressed at 120 and released at 420, gives 150 + 300 = 450.
    const ShortPoint centre{int16_t((rect.top + rect.bottom) / 2 + (last.screenPoint.v - a.screenPoint.v)),
                            int16_t((rect.left + rect.right) / 2 + (last.screenPoint.h - a.screenPoint.h))};
    point = target->ViewToImagePoint(ScreenToViewPoint(target, centre));
  }
  const LongRect& bounds = targetDocument->BoundsRef();
  const bool outside = point.v < bounds.top || point.v >= bounds.bottom || point.h < bounds.left || point.h >= bounds.right;
  // A point off the target's bounds, or Shift at the release, puts the drop in the middle of the
  // document.
  if (outside || last.modifiers.shift != 0) point = {(bounds.top + bounds.bottom) / 2, (bounds.left + bounds.right) / 2};
  const bool dropped = hasSelection_ ? DoDragImage(view_, target, point, false)
                                     : DoDragLayer(view_, document_->GetLayeredImage()->GetCurrentLayerIndex(), target,
                                                   point);
  if (dropped && dropWindow != nullptr) dropWindow->Select();
  return dropped;
}

TMouseTracker* TMoveTracker::TrackRelease(MouseSample& a, MouseSample& last) {
  ShowPalettes(true);
  outlineState = 0;
  if (previousDropWindow != nullptr && CanDropOnView(view_, previousDropWindow->RasterView()))
    previousDropWindow->SetDropHighlight(false);
  // Each end is rounded before the subtraction: from 40 to 112 in 1/32 pixel is 1 to 4, an offset
  // of 3, while rounding the difference of 72 would give 2.
  const LongPoint offset{WholePixels(last.imagePoint.v) - WholePixels(a.imagePoint.v),
                         WholePixels(last.imagePoint.h) - WholePixels(a.imagePoint.h)};
  // A click without a drag deselects, except with the layer-move tool.
  if (!hasMoved) {
    if (!LayerMoveToolSelected()) gApplication->PostCommand(NewDeselectCommand(document_, true));
    return nullptr;
  }
  auto post = [&] {
    const auto& ask = GetToolServices().askActivityMoveFlag;
    if (ask && !ask()) return;
    gApplication->PostCommand(NewMoveCommand(view_, offset, outlineOnly_, duplicate_, false));
  };
  if (offset == LongPoint{}) {
    // A zero offset still posts a command for a selection that is not yet a matching float, and
    // for a duplicate of a selection.
    if (!hasSelection_ || (floatHoldsTarget_ && !duplicate_)) return nullptr;
    post();
    return nullptr;
  }
  if (view_->FocusDrawing()) dropWindow = ImageWindowAtPoint(last.screenPoint);
  if (IsOutsideOwnView(last.screenPoint)) {
    DropOnOtherWindow(a, last);
    return nullptr;
  }
  // A duplicate needs a command of its own, and so does the first move of a selection's pixels
  // that do not float yet. Other moves join the last one if Extend accepts them.
  if ((!hasSelection_ || floatHoldsTarget_ || outlineOnly_) && !duplicate_) {
    if (TMoveCommand* move = LastPerformedMove(view_); move != nullptr && move->Extend(offset, outlineOnly_, false))
      return nullptr;
  }
  post();
  return nullptr;
}

void StartMoveTracker(TRasterView* view, const EventRecord& event, bool outlineOnly, bool duplicate) {
  // Done before the tracker exists, so a failure here leaves nothing to free.
  if (!outlineOnly) CheckChannelTargetOrFail(view);
  auto* tracker = new TMoveTracker;
  FailureCleanup freeIt([&] { tracker->Free(); });
  tracker->Start(view, event, outlineOnly, duplicate);
  // From here the application has the tracker, so the cleanup must no longer free it.
  freeIt.Unregister();
  gApplication->PostCommand(tracker);
}
