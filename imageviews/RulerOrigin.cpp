/*
 * Changes a document's ruler origin through an undoable command, either to a given point or by a
 * drag. The drag's tracker draws a cross-hair while the pointer moves, and at the release converts
 * the point to image pixels and passes it to DoSetRulerOrigin. That posts a command carrying the
 * old and new origins, and doing or undoing it stores one of them and refreshes the rulers.
 */
#include "imageviews/RulerOrigin.h"

#include "framework/application/Application.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/CursorState.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PenDrawing.h"
#include "imageviews/RasterView.h"

// ---------------------------------------------------------------------------
// The command

void TRulerOriginCommand::Init(TRasterView* view, LongPoint oldOrigin, LongPoint newOrigin) {
  InitForView(kRulerOriginCommand, view, true, false);
  rasterView_ = view;
  oldOrigin_ = oldOrigin;
  newOrigin_ = newOrigin;
}

void TRulerOriginCommand::SetOrigin(LongPoint origin) {
  TImageDocument* document = Document();
  if (document == nullptr) return;
  // RulerOrigin gives a reference, so this writes into the document. The refresh must follow, or
  // the rulers would be redrawn from the old origin.
  document->RulerOrigin() = origin;
  document->RefreshRulers();
}

void TRulerOriginCommand::DoImage() { SetOrigin(newOrigin_); }
void TRulerOriginCommand::UndoImage() { SetOrigin(oldOrigin_); }

void DoSetRulerOrigin(TRasterView* view, LongPoint origin) {
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document == nullptr || gApplication == nullptr || document->RulerOrigin() == origin) return;
  auto* command = InitializedCommand(new TRulerOriginCommand, [&](TRulerOriginCommand* c) {
    // The old origin is read at posting time; it is what undo puts back.
    c->Init(view, document->RulerOrigin(), origin);
  });
  gApplication->PostCommand(command);
}

// ---------------------------------------------------------------------------
// The drag

LongPoint RulerOriginForPoint(LongPoint point, const LongRect& visible, LongPoint imageLocation, int16_t zoom,
                              LongPoint current) {
  auto axis = [&](int32_t q, int32_t start, int32_t end, int32_t location, int32_t kept) {
    // The end is exclusive, and each axis is judged alone, so a release can move one coordinate
    // and keep the other.
    if (q < start || q >= end) return kept;
    // With the image at 20 and the point at 60, zoom 4 gives 40 / 4 = 10 and zoom -2 gives 40 * 2
    // = 80.
    return zoom > 0 ? (q - location) / zoom : (q - location) * -zoom;
  };
  return {axis(point.v, visible.top, visible.bottom, imageLocation.v, current.v),
          axis(point.h, visible.left, visible.right, imageLocation.h, current.h)};
}

void TRulerOriginTracker::Init(TRasterView* view, LongPoint start) {
  view_ = view;
  // Tracking runs in the superview because the start point and the image location are both in its
  // coordinates.
  TView* content = view->GetSuperview() != nullptr ? view->GetSuperview() : view;
  InitTrackingCommand(kRulerOriginTrackerCommand, view->Document(), false, false, nullptr, content, nullptr,
                      start);
}

void TRulerOriginTracker::TrackFeedback(int, LongPoint&, LongPoint&, LongPoint& current, bool moved, bool) {
  TView* tracked = TrackedView();
  if (!moved || tracked == nullptr) return;
  // A grey cross-hair through the point across the visible area, inverted
  // so that drawing it again takes it away.
  const LongPoint offset = tracked->GetLongOffset();
  const LongRect visible = tracked->GetVisibleRect().OffsetBackCopy(offset);
  const LongPoint p{current.v - offset.v, current.h - offset.h};
  PenState saved;
  SavePortPenState(saved);
  ResetPortPen();
  SetPortPenPattern(kGreyPattern);
  SetPortPenMode(10);
  MovePenTo(int16_t(p.h), int16_t(visible.top));
  // The rectangle's bottom and right are exclusive, so the lines stop one pixel short of them.
  DrawLineTo(int16_t(p.h), int16_t(visible.bottom - 1));
  MovePenTo(int16_t(visible.left), int16_t(p.v));
  DrawLineTo(int16_t(visible.right - 1), int16_t(p.v));
  RestorePortPenState(saved);
}

TTrackingCommand* TRulerOriginTracker::TrackMove(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  if (phase == kTrackBegin) SetCursorFromId(kRulerOriginCursor);
  // Nothing is stored during the drag; only the end phase changes the origin.
  if (phase != kTrackEnd) return this;
  TView* tracked = TrackedView();
  TImageDocument* document = view_ != nullptr ? view_->Document() : nullptr;
  if (tracked == nullptr || document == nullptr) return this;
  // The present origin goes in as the value to keep, so a release outside on both axes returns it
  // unchanged and DoSetRulerOrigin posts nothing.
  const LongPoint origin = RulerOriginForPoint(current, tracked->GetVisibleRect(), view_->GetLocation(),
                                               view_->Zoom(), document->RulerOrigin());
  DoSetRulerOrigin(view_, origin);
  return this;
}

void BeginRulerOriginDrag(TRasterView* view, LongPoint start) {
  if (view == nullptr || gApplication == nullptr) return;
  auto* tracker = InitializedCommand(new TRulerOriginTracker, [&](TRulerOriginTracker* t) { t->Init(view, start); });
  gApplication->PostCommand(tracker);
}
