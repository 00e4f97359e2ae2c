/*
 * Turns mouse presses in an image view into selection changes. A tool's MouseDown settles the
 * combine mode, hides the old outline when the selection is to be replaced, then sets up a tracker
 * and posts it to the application. When tracking ends, the tracker either treats a press without a
 * drag as a deselect or hands a shape to ApplySelectionChange, which posts the change to the
 * selection or to the floating selection. The forced mode and the guided polygon flag are shared
 * by the whole program, and the tools themselves are single static objects.
 */
#include "tools/SelectionTools.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/View.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "tools/FloatMaskChange.h"
#include "editing/MaskSources.h"
#include "editing/ShapeEdits.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"

namespace {

int32_t gForcedCombineMode = -1;
uint8_t gGuidedPolygonLasso = 0;

constexpr MessageNumber kSelectionToolFailureMessage = MakeMessage(1001, 85);
constexpr int16_t kMarqueeCursor = 1000;
constexpr int16_t kLassoCursor = 1002;
constexpr int16_t kPreciseCursor = 1023;
// Two clicks of the guided polygon lasso this close (ticks) close it.
constexpr uint32_t kPolygonDoubleClickTicks = 15;

// Shows the outline again once the change that follows has been done. The
// application performs it, and it finds its view among the open ones, so a
// window closed in between leaves nothing behind.
class TShowOutlineLaterCommand final : public TUndoableCommand {
 public:
  explicit TShowOutlineLaterCommand(TRasterView* view) : view_(view) {
    InitUndoableCommand(0, gApplication, false, false, nullptr);
    SetPriority(79);
  }
  // The view is looked up by address among the views of the open image documents, and nothing is
  // called on it until it has been found there.
  void DoIt() override {
    bool open = false;
    gApplication->ForEachDocument([&](TBaseDocument* document) {
      if (auto* image = dynamic_cast<TImageDocument*>(document))
        image->EachView([&](TView* view) { open = open || view == view_; });
    });
    if (open) ShowOutlineAgain(view_);
  }
  // Also called directly when the command could not be posted. A view without a document skips the
  // update but still has its edges switched on.
  static void ShowOutlineAgain(TRasterView* view) {
    if (TImageDocument* document = view->Document()) document->UpdateSelectionOutline();
    view->ShowSelectionEdges(true, false);
  }

 private:
  // Not owned, and possibly gone by the time DoIt runs, so compare it with the open views before
  // using it.
  TRasterView* view_;
};

// A new selection replaces the old one: its outline goes now and comes back
// after the change.
void HideOutlineForNewSelection(TRasterView* view, int32_t mode) {
  // Nothing is scheduled when the mode keeps the old selection or when the call reports no outline
  // to hide.
  if (mode != kCombineReplace || !view->ShowSelectionEdges(false, true)) return;
  // If posting fails, no command will bring the outline back, so the line after this one shows it
  // at once.
  if (IgnoreFailure([&] { gApplication->PostCommand(new TShowOutlineLaterCommand(view)); })) return;
  TShowOutlineLaterCommand::ShowOutlineAgain(view);
}

// A press without a drag: the selection goes unless the mode adds or
// subtracts.
void DeselectForClick(TImageDocument* document, int32_t mode) {
  // Intersect clears the selection just as replace does, since nothing was drawn for it to
  // overlap.
  if (mode == kCombineAdd || mode == kCombineSubtract) return;
  if (document != nullptr && document->HasSelection()) PostImageCommand(NewDeselectCommand(document, true));
}

// Posts the change for a shape's source, releasing the reference made here.
void ApplyShape(CommandNumber number, TRasterView* view, int32_t mode, const ShapeRef& shape, bool antiAlias,
                Fixed feather, bool dropCutPart) {
  MaskSourceRef source = NewShapeMaskSource(shape, antiAlias, feather);
  ApplySelectionChange(number, view, mode, source, dropCutPart);
}

}  // namespace

int32_t ForcedCombineMode() { return gForcedCombineMode; }
void SetForcedCombineMode(int32_t mode) { gForcedCombineMode = mode; }
uint8_t GuidedPolygonLasso() { return gGuidedPolygonLasso; }
void SetGuidedPolygonLasso(uint8_t on) { gGuidedPolygonLasso = on; }

// The 16-bit check comes before the forced mode is looked at, so forcing a mode does not get round
// it. The tools call this before they hide the outline or make a tracker, so a refusal leaves
// nothing to put back.
int32_t GetSelectionCombineMode(const EventRecord& event, TRasterView* view) {
  DefaultFailureMessage message(kSelectionToolFailureMessage);
  Reject16BitImage(view);
  ModifierState keys;
  ReadModifierKeysFromEvent(keys, event);
  if (gForcedCombineMode >= 0) return gForcedCombineMode;
  return CombineModeFromKeys(view->Document(), keys);
}

void ApplySelectionChange(CommandNumber number, TRasterView* view, int32_t combineMode, const MaskSourceRef& source,
                          bool dropCutPart) {
  // Both conditions must hold for the float to be trimmed. Replace and add go to the selection
  // even when a float covers the target channels, and dropCutPart then has no effect.
  const bool trimsFloat = (combineMode == kCombineSubtract || combineMode == kCombineIntersect) &&
                          view->Document()->FloatChannelsMatch(view->TargetMask());
  if (trimsFloat)
    PostImageCommand(NewFloatMaskChangeCommand(number, view, combineMode, source, dropCutPart));
  else
    PostImageCommand(NewSelectionChangeCommand(number, view, combineMode, source));
}

TRectSelectCommand* NewRectSelectCommand(CommandNumber number, TView* view, const LongRect& rect) {
  return InitializedCommand(new TRectSelectCommand, [&](TRectSelectCommand* c) {
    c->Init(number, view, true);
    // Only the part inside the document is kept: columns 90 to 120 of an image 100 wide become 90
    // to 100.
    const LongRect area = rect.Intersect(c->Document()->BoundsRef());
    // A rectangle wholly outside the image still yields a command, but one that was given no new
    // plane.
    if (area.IsEmpty()) return;
    PlaneRef plane = NewSingleBlockPlane(area, 8, 255);
    c->SetNewPlane(plane);
  });
}

// ---- The marquee ----

TMarqueeTool::TMarqueeTool()
    : TTool(ToolDescription{FourCC("rect"), 5, 0, 0, kMarqueeCursor, kPreciseCursor, 1420, 4}) {}

// Sets the field and the icon only; ChooseShape adds the redrawing. The single row and single
// column share icon 0 with the rectangle.
void TMarqueeTool::SetShape(int16_t value) {
  shape = value;
  SetIconId(shape == kEllipse ? 1 : 0);
}

void TMarqueeTool::ChooseShape(int16_t value) {
  SetShape(value);
  // The tool may have no slot view, and then there is no button to redraw.
  if (TView* slot = GetSlotView()) slot->InvalidateRect(slot->GetExtent());
  RefreshOptionsView();
}

// Only the ellipse turns into a rectangle, so a single row or single column becomes an ellipse.
void TMarqueeTool::ToggleShape() { ChooseShape(shape == kEllipse ? kRectangle : kEllipse); }

void TMarqueeTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  const int32_t mode = GetSelectionCombineMode(*event, view);
  HideOutlineForNewSelection(view, mode);
  // A copy, so that forcing the row or column style for this drag leaves the style chosen in the
  // options as it was.
  MarqueeSettings chosen = settings;
  if (shape == kSingleRow) chosen.style = kMarqueeSingleRow;
  if (shape == kSingleColumn) chosen.style = kMarqueeSingleColumn;
  // Whole pixels become 16.16 fixed point: a feather of 3 gives 196608.
  const Fixed radius = Fixed(feather) << 16;
  TMouseTracker* tracker = nullptr;
  if (shape == kEllipse) {
    auto* ellipse = new TEllipseMarqueeTracker;
    // Frees the tracker if Init fails. Unregister has to come before the tracker is posted,
    // because from then on it belongs to the application's command handling.
    FailureCleanup freeIt([&] { ellipse->Free(); });
    ellipse->Init(view, *event, chosen, mode, antiAlias != 0, radius);
    freeIt.Unregister();
    tracker = ellipse;
  } else {
    auto* rect = new TRectMarqueeTracker;
    FailureCleanup freeIt([&] { rect->Free(); });
    rect->Init(view, *event, chosen, mode, radius);
    freeIt.Unregister();
    tracker = rect;
  }
  gApplication->PostCommand(tracker);
}

// The fields must be read in the order WriteSettings writes them. Without a reader the marquee's
// own fields keep their values. The shape is assigned directly here, so the icon has to be set
// afterwards.
void TMarqueeTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  if (reader == nullptr) return;
  settings.Read(*reader);
  feather = reader->ReadShort();
  shape = reader->ReadShort();
  antiAlias = reader->ReadByte();
  SetIconId(shape == kEllipse ? 1 : 0);
}

void TMarqueeTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  settings.Write(writer);
  writer.WriteShort(feather);
  writer.WriteShort(shape);
  writer.WriteByte(antiAlias);
}

void TMarqueeTool::Reset(bool refresh) {
  settings.SetDefaults();
  shape = kRectangle;
  antiAlias = 1;
  feather = 0;
  TTool::Reset(refresh);
  if (refresh) SetIconId(0);
}

// The tool is made on the first call, and later calls return the same object, so its settings last
// from one press to the next.
TMarqueeTool* GetMarqueeTool() {
  static TMarqueeTool tool;
  return &tool;
}

void ToggleMarqueeShape() { GetMarqueeTool()->ToggleShape(); }

namespace {

// Shift pressed to add to a selection does not also make a square.
uint8_t SquareWithShift(const EventRecord& event, int32_t mode) {
  ModifierState keys;
  ReadModifierKeysFromEvent(keys, event);
  // With Shift down and the mode at add, this gives 0 and the drag stays free; with Shift down and
  // a forced replace, it gives 1 and Shift makes a square.
  return keys.shift != 0 && mode != kCombineReplace ? 0 : 1;
}

}  // namespace

void TRectMarqueeTracker::Init(TRasterView* view, const EventRecord& event, const MarqueeSettings& settings,
                               int32_t combineMode, Fixed featherRadius) {
  StartWithSettings(view, event, settings);
  combineMode_ = combineMode;
  featherRadius_ = featherRadius;
  squareWithShift = SquareWithShift(event, combineMode);
  fromCentreWithAlt = 1;
  imageCoordinates = 1;
  clampToImage = 1;
}

TMouseTracker* TRectMarqueeTracker::TrackBegin(MouseSample& s) {
  // Shift held at the press may have been used up in choosing the mode. Once it is seen released,
  // pressing it again during the same drag makes a square.
  if (s.modifiers.shift == 0) squareWithShift = 1;
  return TMarqueeFrameTracker::TrackBegin(s);
}

TMouseTracker* TRectMarqueeTracker::TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) {
  if (s.modifiers.shift == 0) squareWithShift = 1;
  return TMarqueeFrameTracker::TrackMove(a, p, s, moved);
}

TMouseTracker* TRectMarqueeTracker::TrackRelease(MouseSample& a, MouseSample& p) {
  LongRect viewRect, rect;
  Constrain(a, p, viewRect, rect);
  if (hasMoved == 0) {
    DeselectForClick(document_, combineMode_);
    return nullptr;
  }
  // A plain rectangle that replaces the selection needs no mask source, so it goes straight to a
  // one-block plane. A feather or another combine mode takes the general path through a shape.
  if (combineMode_ == kCombineReplace && featherRadius_ == 0)
    PostImageCommand(NewRectSelectCommand(kMarqueeChangeCommand, view_, rect));
  else
    ApplyShape(kMarqueeChangeCommand, view_, combineMode_, NewRectShape(LongRectToSubpixel(rect)), true,
               featherRadius_, false);
  return nullptr;
}

void TEllipseMarqueeTracker::Init(TRasterView* view, const EventRecord& event, const MarqueeSettings& settings,
                                  int32_t combineMode, bool antiAlias, Fixed featherRadius) {
  StartWithSettings(view, event, settings);
  combineMode_ = combineMode;
  antiAlias_ = antiAlias ? 1 : 0;
  featherRadius_ = featherRadius;
  squareWithShift = SquareWithShift(event, combineMode);
  fromCentreWithAlt = 1;
  imageCoordinates = 1;
  // The oval's band may run past the image edge. Clamping it would squeeze the whole curve,
  // whereas clamping a rectangle only cuts off what lies outside.
  clampToImage = 0;
  maxSize = {65535, 65535};
}

TMouseTracker* TEllipseMarqueeTracker::TrackBegin(MouseSample& s) {
  if (s.modifiers.shift == 0) squareWithShift = 1;
  return TMarqueeTracker::TrackBegin(s);
}

TMouseTracker* TEllipseMarqueeTracker::TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) {
  if (s.modifiers.shift == 0) squareWithShift = 1;
  return TMarqueeTracker::TrackMove(a, p, s, moved);
}

TMouseTracker* TEllipseMarqueeTracker::TrackRelease(MouseSample& a, MouseSample& p) {
  LongRect viewRect, rect;
  Constrain(a, p, viewRect, rect);
  if (hasMoved == 0) {
    DeselectForClick(document_, combineMode_);
    return nullptr;
  }
  ApplyShape(kMarqueeChangeCommand, view_, combineMode_, NewEllipseShape(rect), antiAlias_ != 0, featherRadius_,
             false);
  return nullptr;
}

void TEllipseMarqueeTracker::DrawFeedbackRect(const LongRect& rect) {
  if (view_ == nullptr || rect.IsEmpty()) return;
  // The short rectangle is converted back and compared below, because a coordinate that did not
  // fit comes back different.
  const ShortRect window = view_->RectToWindowShortRect(rect);
  // A band too large for window coordinates is not drawn.
  if (view_->ShortRectToLocal(window) != rect) return;
  PaintOvalWithPen(window);
}

// ---- The lasso ----

TLassoTool::TLassoTool()
    : TTool(ToolDescription{FourCC("laso"), 2, 0, 2, kLassoCursor, kPreciseCursor, 1440, 5}) {}

void TLassoTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  StartLassoTracking(view, *event, Fixed(feather) << 16, antiAlias != 0, false);
}

void TLassoTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  if (reader == nullptr) return;
  feather = reader->ReadShort();
  antiAlias = reader->ReadByte();
}

void TLassoTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  writer.WriteShort(feather);
  writer.WriteByte(antiAlias);
}

void TLassoTool::Reset(bool refresh) {
  feather = 0;
  antiAlias = 1;
  TTool::Reset(refresh);
}

TTypeLassoTool::TTypeLassoTool() : TTool(ToolDescription{FourCC("    "), 1, 0, -1, kLassoCursor, kPreciseCursor, 0, 0}) {}

void TTypeLassoTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  StartLassoTracking(view, *event, 0, false, true);
}

// The first call makes both tools, whichever one is asked for. The cast gives the two branches a
// common pointer type.
TTool* GetLassoTool(bool typeLasso) {
  static TLassoTool lasso;
  static TTypeLassoTool typeLassoTool;
  return typeLasso ? static_cast<TTool*>(&typeLassoTool) : &lasso;
}

void StartLassoTracking(TRasterView* view, const EventRecord& event, Fixed featherRadius, bool antiAlias,
                        bool typeLasso) {
  const int32_t mode = GetSelectionCombineMode(event, view);
  HideOutlineForNewSelection(view, mode);
  auto* tracker = new TLassoTracker;
  {
    // The inner block ends the cleanup before the tracker is posted, so a tracker that has been
    // handed over is not freed here.
    FailureCleanup freeIt([&] { tracker->Free(); });
    tracker->Start(view, event, mode, featherRadius, antiAlias, typeLasso);
    freeIt.Unregister();
  }
  gApplication->PostCommand(tracker);
}

TLassoTracker::TLassoTracker() { useSampleRing = 1; }

TLassoTracker::~TLassoTracker() { shape_.Clear(); }

void TLassoTracker::Start(TRasterView* view, const EventRecord& event, int32_t combineMode, Fixed featherRadius,
                          bool antiAlias, bool typeLasso) {
  StartInView(view, event, 1);
  combineMode_ = combineMode;
  featherRadius_ = featherRadius;
  antiAlias_ = antiAlias ? 1 : 0;
  typeLasso_ = typeLasso ? 1 : 0;
  // The other methods use the shape without checking it, so Start must run before any tracking or
  // feedback call.
  shape_ = NewPointListShape();
  pointCount_ = 0;
}

void TLassoTracker::Free() {
  // The view was given this tracker's shape as its feedback mask, so that is taken back before the
  // tracker goes.
  if (feedbackShown_) EndFeedback();
  TMouseTracker::Free();
}

void TLassoTracker::Append(const MouseSample& s) {
  // Points arriving at a full buffer are dropped. Flush empties it, normally from the feedback
  // calls during the drag.
  if (pointCount_ < kBufferPoints) buffer_[pointCount_++] = s.imagePoint;
}

void TLassoTracker::Flush(bool force) {
  // Without force, points wait until 300 have gathered and then enter the shape as one edit; with
  // force, even a single point goes through.
  if (pointCount_ == 0 || (!force && pointCount_ < kBufferPoints)) return;
  TAppendPointsEdit edit(shape_, buffer_, pointCount_);
  pointCount_ = 0;
  TShapeList::Release(&edit);
}

void TLassoTracker::MoveLastPoint(LongPoint point) {
  // Only the shape is changed, not the buffer, so points must be flushed first for the newest one
  // to be moved. An empty shape has nothing to move.
  if (shape_->Count() == 0) return;
  TMoveLastPointEdit edit(shape_, point);
  TShapeList::Release(&edit);
}

// Runs for each press, including the later clicks of a polygon. A press on the view's outermost
// pixels counts as outside: in a view 200 wide, h must lie from 1 to 198. A press outside, or a
// quick second click in guided mode, closes the polygon instead of adding a corner.
TMouseTracker* TLassoTracker::TrackBegin(MouseSample& s) {
  const LongRect frame = view_->GetFrame();
  const LongRect local{0, 0, frame.bottom - frame.top, frame.right - frame.left};
  const bool inside = s.viewPoint.v > local.top && s.viewPoint.v < local.bottom - 1 && s.viewPoint.h > local.left &&
                      s.viewPoint.h < local.right - 1;
  const bool doubleClick = gGuidedPolygonLasso != 0 && s.time - LastReleaseTime() <= kPolygonDoubleClickTicks;
  if (doubleClick || !inside) {
    FinishByFolding();
    return nullptr;
  }
  // A click that finds the buffer full (the feedback never caught up) makes
  // room first.
  if (pointCount_ >= kBufferPoints) Flush(true);
  Append(s);
  return this;
}

TMouseTracker* TLassoTracker::TrackMove(MouseSample&, MouseSample&, MouseSample& s, bool moved) {
  if (moved) Append(s);
  return this;
}

// Letting go ends a freehand lasso. With Option down or in guided mode, tracking goes on: the
// press has already added a fixed corner, and the point added here is the loose end that
// TrackHover moves with the pointer. It is flushed at once because MoveLastPoint sees only the
// shape.
TMouseTracker* TLassoTracker::TrackRelease(MouseSample&, MouseSample& p) {
  if (p.modifiers.option == 0 && gGuidedPolygonLasso == 0) {
    Finish();
    return nullptr;
  }
  Append(p);
  Flush(true);
  return this;
}

TMouseTracker* TLassoTracker::TrackHover(MouseSample& a, MouseSample&, MouseSample& s, bool moved) {
  if (s.modifiers.option != 0 || gGuidedPolygonLasso != 0) {
    if (moved) MoveLastPoint(s.imagePoint);
    return this;
  }
  // Option was released between clicks. The loose end is first moved off the spot where the
  // pointer was hovering, so that spot does not become a corner.
  MoveLastPoint(a.imagePoint);
  Finish();
  return nullptr;
}

// Cancelling does not throw the outline away; it is finished and applied like any other.
void TLassoTracker::TrackCancel(MouseSample& a, MouseSample&) {
  MoveLastPoint(a.imagePoint);
  Finish();
}

void TLassoTracker::BeginFeedback(MouseSample&) {
  view_->SetFeedbackMask(ShapeRef(shape_.Get()));
  feedbackShown_ = 1;
}

void TLassoTracker::ShowFeedback(MouseSample&, MouseSample&) { Flush(true); }
// While the samples lag behind the pointer, points collect into full batches; once the sample is
// current, whatever has gathered is shown.
void TLassoTracker::UpdateFeedback(MouseSample&, MouseSample&, MouseSample& s) { Flush(s.isCurrent != 0); }
void TLassoTracker::IdleFeedback(MouseSample&, MouseSample& s) { Flush(s.isCurrent != 0); }

void TLassoTracker::EndFeedback() {
  if (view_ != nullptr) view_->SetFeedbackMask(ShapeRef());
  feedbackShown_ = 0;
}

// Lays the loose end on the corner before it, so the pointer's last position adds no area. With
// four points, point 3 moves onto point 2. The flush comes first so that the count includes
// buffered points.
void TLassoTracker::FinishByFolding() {
  Flush(true);
  const int32_t n = shape_->CountPoints();
  if (n > 2) MoveLastPoint(shape_->GetPoint(n - 2));
  Finish();
}

void TLassoTracker::Finish() {
  // Feedback ends before the shape changes again, so the remaining points can be added directly
  // instead of through edits.
  if (feedbackShown_) EndFeedback();
  for (int16_t i = 0; i < pointCount_; ++i) shape_->AddPoint(buffer_[i]);
  pointCount_ = 0;
  shape_->Close();
  // Two points or fewer enclose no area, so this counts as a click.
  if (shape_->CountPoints() <= 2) {
    DeselectForClick(document_, combineMode_);
    return;
  }
  ApplyShape(kLassoChangeCommand, view_, combineMode_, ShapeRef(shape_.Get()), antiAlias_ != 0 && typeLasso_ == 0,
             typeLasso_ != 0 ? 0 : featherRadius_, typeLasso_ != 0);
}

// The marquee and the plain lasso are entered among the shortcuts; the type lasso is not.
void InstallSelectionTools() {
  ToolShortcuts& shortcuts = GetToolShortcuts();
  shortcuts.marquee = GetMarqueeTool();
  shortcuts.lasso = GetLassoTool(false);
  GetLassoTool(true);
}
