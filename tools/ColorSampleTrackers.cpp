/*
 * Samples colours from an image while the mouse is dragged and sends them to the paint colours, a
 * dialog or a point tool's target. A start function makes a tracker and posts it as a command; the
 * tracker samples at the press and at each real move, and commits the picked colour once at the
 * release. Colours picked outside an image take a similar path through a routing function, which
 * gets the phase as a number.
 */
#include "tools/ColorSampleTrackers.h"

#include "color/PaintColors.h"
#include "framework/dialogs/TGDialog.h"
#include "appframe/EditorApplication.h"
#include "toolbox/Failure.h"
#include "tools/EyedropperTools.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

// The point tool that is current, or -1.
int16_t CurrentPointTarget() {
  TTool* tool = SelectedTool();
  // The null test keeps a missing selection from matching a point tool that is itself null.
  for (int16_t target = 0; target < 3; ++target)
    if (tool != nullptr && tool == GetPointTool(target)) return target;
  return -1;
}

void SetTargetColor(int16_t target, const TColorValue& colour) {
  if (const auto& set = GetToolServices().setTargetColorView) set(target, colour);
}

void CommitPickedColor() {
  if (const auto& commit = GetPaintColorServices().commitPendingPickerColor) commit();
}

// Starts the tracker before it is posted. If the start fails, the cleanup frees the tracker; once
// it has succeeded the cleanup is withdrawn, so the posted tracker is not freed here.
template <typename Tracker>
void Post(Tracker* tracker, TRasterView* view, const EventRecord& event) {
  {
    FailureCleanup freeIt([&] { tracker->Free(); });
    tracker->StartInView(view, event, 0);
    freeIt.Unregister();
  }
  gApplication->PostCommand(tracker);
}

}  // namespace

// ---- The eyedropper ----

TEyedropperTracker::TEyedropperTracker(bool foreground)
    : foreground_(foreground), sampleSize_(EyedropperSampleSize()) {}

void TEyedropperTracker::Sample(const MouseSample& s, bool first) {
  if (view_ == nullptr) return;
  TColorValue colour;
  // A point that gives no sample leaves the last colour in place.
  if (!view_->SampleColorAtPoint(s.viewPoint, colour, sampleSize_)) return;
  // The dialog is asked first, and the paint colour changes only when it does not take the sample.
  if (!ForwardToCurrentDialog(&colour, !first)) SetPaintColor(foreground_, colour, true);
  view_->FocusDrawing();
}

TMouseTracker* TEyedropperTracker::TrackBegin(MouseSample& s) {
  Sample(s, true);
  return this;
}

TMouseTracker* TEyedropperTracker::TrackMove(MouseSample&, MouseSample&, MouseSample& s, bool moved) {
  // Without a move the pixel would be the same, so no new sample is taken.
  if (moved) Sample(s, false);
  return this;
}

TMouseTracker* TEyedropperTracker::TrackRelease(MouseSample&, MouseSample&) {
  CommitPickedColor();
  return nullptr;
}

// ---- The point tools ----

TColorSampleTracker::TColorSampleTracker(int16_t target) : target_(target), sampleSize_(EyedropperSampleSize()) {}

void TColorSampleTracker::Sample(const MouseSample& s) {
  if (view_ == nullptr) return;
  TColorValue colour;
  if (!view_->SampleColorAtPoint(s.viewPoint, colour, sampleSize_)) return;
  SetPaintColor(true, colour, true);
  view_->FocusDrawing();
}

// The press samples too: a click without a drag picks the colour under it.
TMouseTracker* TColorSampleTracker::TrackBegin(MouseSample& s) {
  Sample(s);
  return this;
}

TMouseTracker* TColorSampleTracker::TrackMove(MouseSample&, MouseSample&, MouseSample& s, bool moved) {
  if (moved) Sample(s);
  return this;
}

TMouseTracker* TColorSampleTracker::TrackRelease(MouseSample&, MouseSample&) {
  // The target gets the foreground as the drag left it, that is, the last sample that succeeded.
  SetTargetColor(target_, GetPaintColor(true));
  CommitPickedColor();
  return nullptr;
}

// ---- Starting and routing ----

bool EyedropperTarget(bool wantForeground) {
  if (!IsPickerPanelVisible()) return wantForeground;
  // True when both flags agree. If the panel edits the background, wanting the foreground gives
  // !true != false, which is false, so the background gets the samples.
  return !wantForeground != IsPickerForegroundTarget();
}

void StartEyedropperTracking(TRasterView* view, const EventRecord& event, bool wantForeground) {
  Post(new TEyedropperTracker(EyedropperTarget(wantForeground)), view, event);
}

void StartColorSampleTracking(TRasterView* view, const EventRecord& event, int16_t target) {
  Post(new TColorSampleTracker(target), view, event);
}

void RouteColorToSamplingDialog(const TColorValue& colour, int16_t phase) {
  if (!IsDialogSamplingColors()) return;
  if (const int16_t target = CurrentPointTarget(); target >= 0) {
    if (phase == 2)
      SetTargetColor(target, colour);
    else
      SetPaintColor(true, colour, true);
  } else if (phase != 2) {
    // The flag is false for the press and true for a move, as in the eyedropper's own sampling.
    ForwardToCurrentDialog(&colour, phase != 0);
  }
  if (phase == 2) CommitPickedColor();
}

int16_t GetActivePaintToolId() {
  TTool* tool = SelectedTool();
  if (tool == nullptr) return 1017;
  // A tool whose cursor is not in this list does not sample colours, so the eyedropper's cursor
  // stands in for it.
  switch (const int16_t id = tool->CursorId()) {
    case 1017: case 1024: case 1036: case 1037: case 1038: case 1044: case 1045: return id;
    default: return 1017;
  }
}

void InstallColorSampling() {
  GetPaintColorServices().routeColorToSamplingDialog = RouteColorToSamplingDialog;
  GetPaintColorServices().samplingCursorId = GetActivePaintToolId;
}
