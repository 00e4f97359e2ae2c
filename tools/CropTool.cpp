/*
 * Turns a dragged rectangle into an adjustable crop box and posts the crop. With no box open, a
 * press starts a marquee tracker whose release calls StartCropBox; from then on ToolForView
 * hit-tests the pointer against the quad and leaves the answer in state_, by which SetCursor picks
 * the cursor and MouseDown crops, cancels or starts a corner tracker. The box is held twice, as
 * numbers in box_ and as the corners of quad_, and a corner drag writes both on each move. The
 * mode ends through EndCropBox, which takes down what StartCropBox set up.
 */
#include "tools/CropTool.h"

#include <cmath>

#include "framework/application/Application.h"
#include "framework/application/CommitAllCommands.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ViewPrintBehaviour.h"
#include "framework/views/Window.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/CropCommand.h"
#include "tools/CropOptions.h"
#include "tools/TransformMode.h"
#include "appframe/ModifierKeys.h"
#include "toolbox/Failure.h"
#include "toolbox/Ticks.h"
#include "tools/MarqueeTracker.h"
#include "tools/ModalBehavior.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"
#include "imageviews/SelectionOutline.h"

namespace {

constexpr FourCharCode kCropCode = FourCC("crop");
constexpr int16_t kCropCursor = 1025;
constexpr int16_t kCropPreciseCursor = 1023;
constexpr int16_t kCropInsideCursor = 1026;
constexpr int16_t kCropOutsideCursor = 1040;
constexpr MessageNumber kCropFailureMessage = MakeMessage(1001, 82);
// Idle comes more often than the ants step, so the tick test in Step sets the pace, not the idle
// rate.
constexpr uint32_t kOutlineIdleTicks = 2;

LongRect ImageRect(const TRasterView* view) { return view->Document()->BoundsRef(); }

}  // namespace

// Marches the box's outline: the quad's outline takes the ants pattern of
// the phase, one phase on every 6 ticks.
class TCropOutlineBehavior final : public TAttachedHandler {
 public:
  explicit TCropOutlineBehavior(const TransformQuadRef& quad) : quad_(quad) {
    SetIdentifier(FourCC("crpi"));
    TSetQuadFlagEntry highlight(quad_, true);
    // The pattern is chained to the flag entry, so a single Release hands over both.
    TSetQuadPatternEntry pattern(quad_, OutlinePatterns(false)[0], true);
    highlight.Append(&pattern);
    TShapeList::Release(&highlight);
    SetIdleFrequency(kOutlineIdleTicks);
    due_ = GetTicks() + kOutlinePeriodTicks;
  }
  bool DoIdle(int phase) override {
    if (phase != 2) Step();
    return false;
  }
  // The next phase when its tick has come.
  void Step() {
    const uint32_t now = GetTicks();
    if (now < due_) return;
    // Counted from now and not from the old due tick, so a long gap between idles gives one step
    // and no burst: due at 100 but reached at 130, the next step comes at 136.
    due_ = now + kOutlinePeriodTicks;
    // The remainder keeps the phase a valid index into the pattern table.
    phase_ = int16_t((phase_ + 1) % kOutlinePhases);
    TSetQuadPatternEntry pattern(quad_, OutlinePatterns(false)[size_t(phase_)], true);
    TShapeList::Release(&pattern);
  }

 private:
  TransformQuadRef quad_;
  uint32_t due_ = 0;
  int16_t phase_ = 0;
};

// Passes the modal mode's two outcomes to the tool. Both end in ReleaseModeObjects, which retires
// this object and does not free it at once, since it may still be running.
class TCropModalBehavior final : public TModalBehavior {
 public:
  TCropModalBehavior(TCropTool* tool, TRasterView* view) : TModalBehavior(view), tool_(tool) {}
  void Commit() override { tool_->PerformCrop(); }
  void Cancel() override { tool_->CancelCropBox(); }

 private:
  TCropTool* tool_;
};

namespace {

// The first rectangle: a marquee frame that opens the crop box at the
// release after a drag.
class TCropMarqueeTracker final : public TMarqueeFrameTracker {
 public:
  void Init(TCropTool* tool, TRasterView* view, const EventRecord& event) {
    tool_ = tool;
    Start(view, event);
    squareWithShift = 1;
    fromCentreWithAlt = 1;
    imageCoordinates = 1;
    clampToImage = 1;
    fixedRatio = CropAspectRatio();
    failureMessage = kCropFailureMessage;
  }
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override {
    LongRect viewRect, rect;
    Constrain(a, p, viewRect, rect);
    rect = rect.Intersect(document_->BoundsRef());
    // A click without a drag, or a drag that leaves nothing inside the image, opens no box and the
    // tool stays in kCropNoBox.
    if (hasMoved != 0 && !rect.IsEmpty()) tool_->StartCropBox(view_, rect);
    return nullptr;
  }

 private:
  TCropTool* tool_ = nullptr;
};

// A drag of one of the box's corners; the kinds adjust the box.
class TCropBoxTracker : public TMouseTracker {
 public:
  // The tool's box is copied at the press; start_ then stays as it is for the whole drag, while
  // current_ follows the pointer.
  void Init(TCropTool* tool, TRasterView* view, const EventRecord& event) {
    StartInView(view, event, 0);
    tool_ = tool;
    quad_ = tool->Quad();
    start_ = current_ = tool->Box();
    failureMessage = kCropFailureMessage;
  }
  // Tests the quad again at the press itself and gives up unless a corner is hit. The corner's
  // index and its place at the press are kept, because the later moves are measured from them.
  TMouseTracker* TrackBegin(MouseSample& s) override {
    if (!quad_) return nullptr;
    const QuadHit hit = quad_->HitTest(*view_, s.viewPoint);
    if (!hit.corner) return nullptr;
    corner_ = hit.index;
    cornerPoint_ = quad_->Corners()[size_t(corner_)];
    return this;
  }
  TMouseTracker* TrackMove(MouseSample&, MouseSample&, MouseSample& s, bool moved) override {
    if (!moved) return this;
    const LongRect image = ImageRect(view_);
    // The offset is the whole way from the first sample, and Adjust applies it to start_, not to
    // the last result. Rounding and clamping therefore do not add up over many moves, and dragging
    // back to the start gives the first box again.
    const LongPoint offset = ClampCornerOffset(cornerPoint_, s.imagePoint.Subtract(firstSample_.imagePoint), image);
    CropBox box = Adjust(offset, image, start_);
    QuadCorners corners{};
    FitCropBox(box, image, corners, true);
    current_ = box;
    // The numbers and the quad's corners must change together: PerformCrop takes the size from the
    // one and the position from the other.
    tool_->Box() = box;
    TSetQuadCornersEntry entry(quad_, QuadToFixed(corners));
    TShapeList::Release(&entry);
    return this;
  }
  TMouseTracker* TrackRelease(MouseSample&, MouseSample&) override {
    if (hasMoved != 0) tool_->Box() = current_;
    return nullptr;
  }
  // Works out the new box from the box at the press and the clamped offset. It changes neither the
  // tool nor the quad; TrackMove does that with the result.
  virtual CropBox Adjust(LongPoint offset, const LongRect& image, const CropBox& box) = 0;

 protected:
  TCropTool* tool_ = nullptr;
  TransformQuadRef quad_;
  CropBox start_, current_;
  int16_t corner_ = -1;
  LongPoint cornerPoint_;
};

class TCropMoveTracker final : public TCropBoxTracker {
 public:
  CropBox Adjust(LongPoint offset, const LongRect&, const CropBox& box) override { return MoveCropBox(box, offset); }
};

class TCropRotateTracker final : public TCropBoxTracker {
 public:
  TMouseTracker* TrackBegin(MouseSample& s) override {
    // The base call comes first because it sets cornerPoint_, from which the angle below is taken.
    if (TCropBoxTracker::TrackBegin(s) == nullptr) return nullptr;
    // The factor 32 brings the centre to the units of the quad's corners, so that the two can be
    // subtracted: a centre at 30.5 becomes 976.
    centre_ = {int32_t(std::lround(start_.centreV * 32)), int32_t(std::lround(start_.centreH * 32))};
    // With v growing downwards, a corner straight to the right of the centre gives 0 and one
    // straight below it gives a quarter turn, pi/2.
    startAngle_ = std::atan2(double(cornerPoint_.v - centre_.v), double(cornerPoint_.h - centre_.h));
    return this;
  }
  CropBox Adjust(LongPoint offset, const LongRect&, const CropBox& box) override {
    return RotateCropBox(box, cornerPoint_, offset, centre_, startAngle_);
  }

 private:
  LongPoint centre_;
  double startAngle_ = 0;
};

class TCropResizeTracker final : public TCropBoxTracker {
 public:
  CropBox Adjust(LongPoint offset, const LongRect& image, const CropBox& box) override {
    // The ratio is asked for on each move; the first marquee takes its fixed ratio from the same
    // function.
    return ResizeCropBox(box, image, corner_, offset, CropAspectRatio());
  }
};

// Makes and posts one kind of corner tracker. The cleanup covers Init alone and is withdrawn
// before the post, so a tracker handed to the application is not freed from here as well.
template <class Tracker>
void PostBoxTracker(TCropTool* tool, TRasterView* view, const EventRecord& event) {
  auto* tracker = new Tracker;
  FailureCleanup freeIt([&] { tracker->Free(); });
  tracker->Init(tool, view, event);
  freeIt.Unregister();
  gApplication->PostCommand(tracker);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCropTool

TCropTool::TCropTool()
    : TTool(ToolDescription{kCropCode, 11, 10, 4, kCropCursor, kCropPreciseCursor, kCropOptionsTemplate, 8}) {}

void TCropTool::SetCursor() {
  switch (state_) {
    case kCropInside: SetToolCursor(kCropInsideCursor); break;
    case kCropOutside: SetToolCursor(kCropOutsideCursor); break;
    case kCropOnCorner: SetToolCursor(0); break;
    default: TTool::SetCursor(); break;
  }
}

TTool* TCropTool::ToolForKey(const ModifierState& modifiers) {
  TTool* tool = TTool::ToolForKey(modifiers);
  if (tool != this) return tool;
  // Ctrl lends the pointer tool only while no box is open; with a box, Ctrl on a corner moves the
  // box, and the crop tool has to keep the press.
  if (state_ == kCropNoBox && modifiers.command != 0 && GetPointerTool() != nullptr)
    return GetPointerTool()->ToolForKey(modifiers);
  return this;
}

// Besides answering which tool applies, this refreshes state_, and MouseDown acts on the value it
// left. A point over another view leaves the state as it was.
TTool* TCropTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  if (state_ == kCropNoBox || !quad_ || view != view_) return tool;
  const QuadHit hit = quad_->HitTest(*view_, point);
  // A corner is tested before the inside, so a press where both hold adjusts the box and does not
  // crop.
  state_ = hit.corner ? kCropOnCorner : hit.inside ? kCropInside : kCropOutside;
  return tool;
}

void TCropTool::SlotClicked() {
  if (state_ != kCropNoBox) CancelCropBox();
}

// An open box is given up when the tool is left, so the modal mode does not outlast the tool.
void TCropTool::Deactivate() {
  if (state_ != kCropNoBox) CancelCropBox();
}

void TCropTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  DefaultFailureMessage message(kCropFailureMessage);
  switch (state_) {
    case kCropNoBox: {
      Reject16BitImage(view);
      TImageDocument* document = view->Document();
      // With a selection present, the press only posts the deselect and starts no marquee; a
      // further press is needed to draw the box.
      if (document->HasSelection()) {
        PostImageCommand(NewDeselectCommand(document, false));
        return;
      }
      // Recorded before the tracker's Init, which asks for the crop's aspect ratio.
      CropDocumentResolution() = {document->Resolution(), document->ResolutionUnit()};
      auto* tracker = new TCropMarqueeTracker;
      FailureCleanup freeIt([&] { tracker->Free(); });
      tracker->Init(this, view, *event);
      freeIt.Unregister();
      gApplication->PostCommand(tracker);
      return;
    }
    case kCropInside: PerformCrop(); return;
    case kCropOutside: CancelCropBox(); return;
    default: {
      ModifierState keys;
      ReadModifierKeysFromEvent(keys, *event);
      // Ctrl wins over Alt when both are down. Alt on an image of depth 1 does not turn the box
      // but falls through to the resize.
      if (keys.command != 0)
        PostBoxTracker<TCropMoveTracker>(this, view, *event);
      else if (keys.option != 0 && view->Document()->Depth() != 1)
        PostBoxTracker<TCropRotateTracker>(this, view, *event);
      else
        PostBoxTracker<TCropResizeTracker>(this, view, *event);
      return;
    }
  }
}

// Sets up the whole mode inside one failure frame. If a step fails, EndCropBox takes down what was
// made so far, which works because it tests each pointer before using it.
void TCropTool::StartCropBox(TRasterView* view, const LongRect& rect) {
  FailureFrame frame;
  if (!frame.Try([&] {
        NotifyAllDocumentsAndWindows();
        // The behaviour of the previous box is no longer running by now, so it can be freed.
        if (retiredModal_ != nullptr) retiredModal_->Free();
        retiredModal_ = nullptr;
        // The box starts unturned. A rectangle with top 10, left 20, bottom 50 and right 100 gives
        // width 80, height 40, angle 0 and a centre at v 30, h 60.
        box_ = CropBox{double(rect.right - rect.left), double(rect.bottom - rect.top), 0,
                       (rect.top + rect.bottom) * 0.5, (rect.left + rect.right) * 0.5};
        quad_ = NewQuadShapeForRect(rect);
        click_ = NewTransformClickBehavior(view->GetWindow());
        modal_ = new TCropModalBehavior(this, view);
        outline_ = new TCropOutlineBehavior(quad_);
        printEnabled_ = true;
        // The print behaviour is switched off while the box is open. Its earlier setting is kept,
        // so that EndCropBox does not enable one that was already off.
        if (TAttachedHandler* print = view->FindAttachedHandler(kPrintBehaviourID)) {
          printEnabled_ = print->IsEnabled();
          print->SetEnabled(false);
        }
        view_ = view;
        view->SetFeedbackMask(ShapeRef(quad_.Get()));
        if (gApplication != nullptr) gApplication->AttachHandler(click_);
        InstallModalBehavior(view, modal_);
        outline_->SetEnabled(true);
        if (gApplication != nullptr) gApplication->AttachHandler(outline_);
        // Set last, so the tool counts as having a box only when every step has succeeded. The
        // next ToolForView over the view replaces this first value.
        state_ = kCropOnCorner;
      })) {
    EndCropBox();
  }
  frame.Pop();
}

// Takes each object out of its chain before letting it go, and clears its pointer so that a second
// call does nothing for it.
void TCropTool::ReleaseModeObjects() {
  if (click_ != nullptr) {
    if (gApplication != nullptr) gApplication->DetachHandler(click_);
    click_->Free();
    click_ = nullptr;
  }
  if (modal_ != nullptr) {
    // Needs view_ and state_ still set, which is why EndCropBox clears them only after this
    // method.
    if (view_ != nullptr && state_ != kCropNoBox) RemoveModalBehavior(view_, modal_);
    // The box may end from inside the behaviour's own key handling: it is
    // freed when the next box opens.
    if (retiredModal_ != nullptr) retiredModal_->Free();
    retiredModal_ = modal_;
    modal_ = nullptr;
  }
  if (outline_ != nullptr) {
    if (gApplication != nullptr) gApplication->DetachHandler(outline_);
    outline_->Free();
    outline_ = nullptr;
  }
}

// May be called again after the mode has ended: view_ and the mode objects are then null and
// nothing is undone twice.
void TCropTool::EndCropBox() {
  if (view_ != nullptr) {
    if (TAttachedHandler* print = view_->FindAttachedHandler(kPrintBehaviourID)) print->SetEnabled(printEnabled_);
    view_->SetFeedbackMask(ShapeRef());
  }
  ReleaseModeObjects();
  quad_.Clear();
  state_ = kCropNoBox;
  view_ = nullptr;
}

void TCropTool::PerformCrop() {
  TRasterView* view = view_;
  if (view != nullptr && quad_) {
    // Corners and box are copied out first, because EndCropBox clears the quad.
    const QuadCorners corners = QuadToPixels(quad_->Corners());
    const CropBox box = box_;
    // Ends the mode even when computing the size or posting the command fails.
    FailureCleanup end([&] { EndCropBox(); });
    // Corners 0 and 1 span the width, 0 and 3 the height. If, in whole pixels, 0 and 1 share an h
    // or 0 and 3 share a v, nothing is posted and the mode just ends.
    if (corners[0].h != corners[1].h && corners[0].v != corners[3].v) {
      LongPoint size;
      CropResolution resolution;
      ComputeCropSize(box, size, resolution);
      if (size.v > 0 && size.h > 0)
        PostImageCommand(NewCropCommand(view->Document(), corners[0], corners[1], corners[3], size, resolution));
    }
    end.Unregister();
  }
  EndCropBox();
}

void TCropTool::CancelCropBox() {
  // Whether the box goes with its window is known only before the mode ends.
  const bool closing = modal_ != nullptr && modal_->OwnerIsClosing();
  EndCropBox();
  ShowBoxGivenUpTip(closing);
}

// Reads the fields in the order WriteSettings writes them; a change to one needs the same change
// to the other. Without a reader the settings go back to their defaults.
void TCropTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  CropSettings& settings = GetCropSettings();
  if (reader == nullptr) {
    settings.Init(false);
    CropFixedSize() = false;
    return;
  }
  settings.width = reader->ReadLong();
  settings.widthUnit = reader->ReadShort();
  settings.height = reader->ReadLong();
  settings.heightUnit = reader->ReadShort();
  settings.resolution = reader->ReadLong();
  settings.resolutionUnit = reader->ReadShort();
  // A block older than version 11 has no flag byte, so the flag is derived: a width of 300 with
  // height and resolution 0 turns it on, three zeros leave it off.
  if (FoundVersion() >= 11)
    CropFixedSize() = reader->ReadByte() != 0;
  else
    CropFixedSize() = settings.width != 0 || settings.height != 0 || settings.resolution != 0;
}

void TCropTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  const CropSettings& settings = GetCropSettings();
  writer.WriteLong(settings.width);
  writer.WriteShort(settings.widthUnit);
  writer.WriteLong(settings.height);
  writer.WriteShort(settings.heightUnit);
  writer.WriteLong(settings.resolution);
  writer.WriteShort(settings.resolutionUnit);
  // The flag goes last, which leaves the fields before it laid out as in the older blocks.
  writer.WriteByte(CropFixedSize() ? 1 : 0);
}

void TCropTool::Reset(bool refresh) {
  // Put back before the base Reset, so that a refresh made there finds the new values.
  GetCropSettings().Init(false);
  CropFixedSize() = false;
  TTool::Reset(refresh);
}

// The one crop tool, made at the first call and kept until the program ends.
TCropTool* GetCropTool() {
  static TCropTool tool;
  return &tool;
}

void InstallCropTool() {
  // Static, so that the unit outlasts this call.
  static TCropMenuUnit unit;
  RegisterCropOptions();
  GetToolShortcuts().crop = GetCropTool();
}
