/*
 * Enables and starts the transforms, and turns a drag on the transform box into new box corners
 * under each transform's own rule. A menu command goes through the unit to BeginFreeTransformMode
 * with the matching tool, whose MakeCommand supplies the initialised command. A press in the view
 * reaches the tool's MouseDown, which posts a new tracker holding the tool, the view and the
 * event. Trackers last for one drag only, so whatever must carry over to the next drag, such as
 * the axis of a perspective or skew, is kept on the command. InstallTransformTools has to run once
 * at start-up, because it makes the unit and hooks up the ending of the mode.
 */
#include "tools/TransformTools.h"

#include <cmath>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/views/WindowServices.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/TransformCommands.h"
#include "operations/GeometricTransforms.h"
#include "operations/TransformCorners.h"
#include "tools/TransformMode.h"
#include "appframe/MenuManager.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/Failure.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

// Initialises a new command for the view; a refusal frees it and passes on.
template <class Command>
TTransformCommand* Initialized(TRasterView* view, LongRect& area) {
  auto* command = new Command;
  FailureFrame frame;
  // Only Initialize runs inside the frame, so a refused command is freed here before Pop lets the
  // failure travel on. The caller gets a pointer only for a command that is ready to use.
  if (!frame.Try([&] { area = command->Initialize(view); })) command->Free();
  frame.Pop();
  return command;
}

template <class Tracker>
void PostTracker(TTransformTool* tool, TRasterView* view, const EventRecord* event) {
  // Without an event or an application there is nothing to track or to post to, so the press is
  // dropped before a tracker is allocated.
  if (event == nullptr || gApplication == nullptr) return;
  auto* tracker = new Tracker;
  tracker->Start(tool, view, *event);
  gApplication->PostCommand(tracker);
}

// ---- Trackers ----

class TDistortTracker final : public TQuadTracker {
 public:
  QuadCorners ComputeCorners(LongPoint delta, const MouseSample&) override {
    return DistortCorners(start_, corner_, delta);
  }
};

// The first drag that passes the hysteresis fixes the axis for the mode.
class TPerspectiveTracker : public TQuadTracker {
 public:
  TMouseTracker* HysteresisPassed(MouseSample& first, MouseSample& s) override {
    // The axis is chosen only while both flags are clear. If the first drag is judged vertical, a
    // later sideways drag in the same mode still works vertically, because the flag stays on the
    // command.
    if (auto* command = Perspective(); command != nullptr && !command->horizontalDrag && !command->verticalDrag) {
      if (DragIsVertical(s.imagePoint.Subtract(first.imagePoint)))
        command->verticalDrag = true;
      else
        command->horizontalDrag = true;
    }
    return TQuadTracker::HysteresisPassed(first, s);
  }
  QuadCorners ComputeCorners(LongPoint delta, const MouseSample&) override {
    const TPerspectiveCommand* command = Perspective();
    // Until a drag has passed the hysteresis no axis is known, and the box keeps the corners it
    // started with.
    if (command == nullptr || (!command->horizontalDrag && !command->verticalDrag)) return start_;
    return PerspectiveCorners(start_, corner_, delta, command->verticalDrag);
  }

 protected:
  // Null when the command is missing or of another kind. The skew tracker inherits
  // HysteresisPassed, which goes through this cast, so a skew command must also be a
  // TPerspectiveCommand for its axis to be set there.
  TPerspectiveCommand* Perspective() const { return dynamic_cast<TPerspectiveCommand*>(command_); }
};

class TSkewTracker final : public TPerspectiveTracker {
 public:
  QuadCorners ComputeCorners(LongPoint delta, const MouseSample& s) override {
    auto* command = dynamic_cast<TSkewCommand*>(command_);
    if (command == nullptr || (!command->horizontalDrag && !command->verticalDrag)) return start_;
    // The last argument is true throughout the first drag whatever the keys, and in later drags
    // only while Shift is down.
    return SkewCorners(start_, corner_, delta, command->verticalDrag, command->firstDrag || s.modifiers.shift != 0);
  }
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override {
    // Cleared on the command rather than in the tracker, since the next press is handled by a new
    // tracker that must find it false.
    if (auto* command = dynamic_cast<TSkewCommand*>(command_)) command->firstDrag = false;
    return TQuadTracker::TrackRelease(a, p);
  }
};

// The box spans from the corner opposite the dragged one; the Info palette
// shows its size and scales as it changes.
class TFreeResizeTracker final : public TQuadTracker {
 public:
  QuadCorners ComputeCorners(LongPoint delta, const MouseSample& s) override {
    const bool keep = s.modifiers.shift != 0 || ResizeModeFlag();
    // The palette's figures and the returned corners come from the same result, so the readout
    // always matches the box being dragged.
    const FreeResizeResult result = FreeResizeCorners(start_, tool_->Area(), corner_, delta, keep);
    UpdateInfoWithRect(view_, s.imagePoint, result.size.h, result.size.v, result.horizontalScale,
                       result.verticalScale, true);
    return result.corners;
  }
};

// Turns the area's corners about its centre by the angle of the drag.
class TRotateTracker final : public TTransformTracker {
 public:
  TMouseTracker* TrackBegin(MouseSample& s) override {
    TMouseTracker* next = TTransformTracker::TrackBegin(s);
    // The base call decides whether a corner was hit. Its null answer must be passed on before
    // corner_ is used as an index, as corner_ starts at -1.
    if (next == nullptr) return nullptr;
    grab_ = quad_->Corners()[size_t(corner_)];
    // The same corner on the unturned area. Angles are measured from here and not from the present
    // box, so a second drag yields the total angle instead of adding to a box that is already
    // turned.
    areaCorner_ = QuadToFixed(QuadOfRect(tool_->Area()))[size_t(corner_)];
    return next;
  }
  TMouseTracker* TrackMove(MouseSample& a, MouseSample&, MouseSample& s, bool moved) override {
    if (!moved) return this;
    // The drag's distance is added to the corner's own position, so a press slightly beside the
    // corner does not make the box jump to the pointer.
    const LongPoint point = grab_.Add(s.imagePoint.Subtract(a.imagePoint));
    angle_ = RotationAngleDegrees(tool_->Area(), areaCorner_, point, s.modifiers.shift != 0);
    PostCorners(RotatedQuadCorners(tool_->Area(), angle_));
    // The Info palette follows the angle in tenths of a degree.
    const auto tenths = int32_t(RoundHalfAwayFromZero(angle_ * 10));
    // The tool keeps the running angle for UpdateInfoAt, because the command's angle does not
    // change before the release. A drag at 12.34 degrees gives 123 here.
    if (auto* tool = dynamic_cast<TRotateTool*>(tool_)) tool->SetDragAngle(tenths);
    UpdateInfoWithValue(view_, s.imagePoint, tenths, true);
    return this;
  }
  TMouseTracker* TrackRelease(MouseSample&, MouseSample&) override {
    if (auto* tool = dynamic_cast<TRotateTool*>(tool_)) tool->EndDrag();
    auto* command = dynamic_cast<TFreeRotateCommand*>(tool_->Command());
    // A press that never moved leaves the command's angle alone. Otherwise the angle is stored in
    // hundredths of a degree, 12.34 becoming 1234, and must be set before RenderPreview runs the
    // command with it.
    if (hasMoved && command != nullptr) {
      command->SetAngle(int32_t(RoundHalfAwayFromZero(angle_ * 100)));
      tool_->RenderPreview();
    }
    return nullptr;
  }

 private:
  LongPoint grab_;
  LongPoint areaCorner_;
  double angle_ = 0;
};

}  // namespace

// ---- Tools ----

TTransformCommand* TDistortTool::MakeCommand(TRasterView* view, LongRect& area) {
  return Initialized<TDistortCommand>(view, area);
}
void TDistortTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  PostTracker<TDistortTracker>(this, view, event);
}

TTransformCommand* TPerspectiveTool::MakeCommand(TRasterView* view, LongRect& area) {
  return Initialized<TPerspectiveCommand>(view, area);
}
void TPerspectiveTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  PostTracker<TPerspectiveTracker>(this, view, event);
}

TTransformCommand* TSkewTool::MakeCommand(TRasterView* view, LongRect& area) {
  return Initialized<TSkewCommand>(view, area);
}
void TSkewTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  PostTracker<TSkewTracker>(this, view, event);
}

TTransformCommand* TRotateTool::MakeCommand(TRasterView* view, LongRect& area) {
  // The tool is one static object that serves every mode, so an angle left from an earlier drag
  // must not show up in a new one.
  dragAngle_.reset();
  return Initialized<TFreeRotateCommand>(view, area);
}
void TRotateTool::UpdateInfoAt(TView* view, LongPoint point) {
  const auto* command = dynamic_cast<const TFreeRotateCommand*>(Command());
  if (view == nullptr || view != View() || !Quad() || command == nullptr) {
    TTransformTool::UpdateInfoAt(view, point);
    return;
  }
  // A running drag's angle takes precedence. Otherwise the command's hundredths are rounded to
  // tenths, for example (1234 + 5) / 10 = 123.
  UpdateInfoWithValue(view, point, dragAngle_ ? *dragAngle_ : (command->Angle() + 5) / 10, true);
}
void TRotateTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  PostTracker<TRotateTracker>(this, view, event);
}

TTransformCommand* TFreeResizeTool::MakeCommand(TRasterView* view, LongRect& area) {
  return Initialized<TFreeResizeCommand>(view, area);
}
void TFreeResizeTool::UpdateInfoAt(TView* view, LongPoint point) {
  const LongRect& area = Area();
  // Outside the mode's view, or without a box, the base class reports. The test for an empty area
  // also keeps the scales below from dividing by zero.
  if (view == nullptr || view != View() || !Quad() || area.IsEmpty()) {
    TTransformTool::UpdateInfoAt(view, point);
    return;
  }
  // The box's size in 1/32 pixel, and against the area's in tenths of a percent.
  const LongRect box = QuadBounds(Quad()->Corners());
  const int32_t width = box.right - box.left, height = box.bottom - box.top;
  // The factor 32 brings the area's whole pixels to the box's unit. A box 3200 wide is 100 pixels,
  // and over an area of 80 pixels that gives 3200 / 2560 * 1000 = 1250, or 125.0 percent.
  const auto scale = [](int32_t size, int32_t areaSide) {
    return int32_t(RoundHalfAwayFromZero(double(size) / (32.0 * areaSide) * 1000));
  };
  UpdateInfoWithRect(view, point, width, height, scale(width, area.right - area.left),
                     scale(height, area.bottom - area.top), true);
}
void TFreeResizeTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  PostTracker<TFreeResizeTracker>(this, view, event);
}

TDistortTool* GetDistortTool() {
  static TDistortTool tool;
  return &tool;
}
TPerspectiveTool* GetPerspectiveTool() {
  static TPerspectiveTool tool;
  return &tool;
}
TSkewTool* GetSkewTool() {
  static TSkewTool tool;
  return &tool;
}
TRotateTool* GetRotateTool() {
  static TRotateTool tool;
  return &tool;
}
TFreeResizeTool* GetFreeResizeTool() {
  static TFreeResizeTool tool;
  return &tool;
}

// ---- The transform unit ----

TTransformUnit::TTransformUnit() : TLinkedPrefsUnit(kNoFourCC, 1, "transforms") {}

void TTransformUnit::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  bool on = false;
  // Anything short of this leaves all six commands disabled, including the case of no view state
  // at all.
  if (state != nullptr && state->imageDocument != nullptr && state->depth == 8)
    on = state->hasSelection ||
         (state->targetMask == state->imageDocument->LayerChannelsMask() && state->hasTransparency);
  for (CommandNumber command : {kTransformMenuCommand, kDistortCommand, kPerspectiveCommand, kSkewCommand,
                                kFreeResizeCommand, kFreeRotateCommand})
    SetCommandEnabled(command, on);
}

// False for a number that is not one of the five transforms, kTransformMenuCommand included, and
// also for a transform when there is no raster view to start it on.
bool TTransformUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  ViewMenuState* state = AsViewMenuState(context);
  TTransformTool* tool = nullptr;
  switch (command) {
    case kFreeRotateCommand: tool = GetRotateTool(); break;
    case kFreeResizeCommand: tool = GetFreeResizeTool(); break;
    case kSkewCommand: tool = GetSkewTool(); break;
    case kPerspectiveCommand: tool = GetPerspectiveTool(); break;
    case kDistortCommand: tool = GetDistortTool(); break;
    default: return false;
  }
  if (state == nullptr || state->rasterView == nullptr) return false;
  BeginFreeTransformMode(tool, state->rasterView);
  return true;
}

void InstallTransformTools() {
  // Static, so the unit outlives this call. The getters below are called only for their effect of
  // building the tools now rather than at first use.
  static TTransformUnit unit;
  GetDistortTool();
  GetPerspectiveTool();
  GetSkewTool();
  GetRotateTool();
  GetFreeResizeTool();
  GetCommitClickTool();
  GetCancelClickTool();
  // Closing a window or a document, quitting and the frame's close end a
  // running mode first (its preview undone).
  GetWindowServices().endFreeTransformMode = EndFreeTransformMode;
  GetApplicationServices().endFreeTransformMode = EndFreeTransformMode;
  GetAppFrameServices().endFreeTransformMode = EndFreeTransformMode;
}
