/*
 * A press on an image view checks the target, copies the painting settings into a tracker and
 * posts it, and the drag runs there. The tracker works in 1/32 image pixels, shows an arrow line
 * while the pointer moves, and on release posts a gradient command between whole pixels. The
 * gradient settings live in one shared object outside the tool, so constructing, resetting or
 * reading the tool changes them there. They are taken at release, while the blend state is fixed
 * at the press.
 */
#include "tools/GradientTool.h"

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "tools/PaintingOptions.h"
#include "toolbox/Failure.h"
#include "tools/LineTool.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"

namespace {

constexpr MessageNumber kGradientFailureMessage = MakeMessage(1001, 72);
constexpr int16_t kPaintingModeMenu = 800;

void ResetGradientSettings() { SharedGradientSettings() = GradientSettings{}; }

// 1/32 pixel to the nearest whole pixel.
LongPoint WholePixel(LongPoint p) { return {(p.v + 16) >> 5, (p.h + 16) >> 5}; }

}  // namespace

TGradientTool::TGradientTool()
    : TPaintModeTool(ToolDescription{FourCC("bndT"), 5, 0, 8, 1022, 0, kGradientOptionsTemplate, 13}) {
  SetModeMenu(kPaintingModeMenu, BlendModeListStandard);
  ResetGradientSettings();
  SetEnabled(true);
}

void TGradientTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr) return;
  DefaultFailureMessage message(kGradientFailureMessage);
  CheckTargetIsImage(view);
  CheckToolTarget(view);
  PaintingSettings paint;
  GetSettings(paint);
  auto* tracker = new TGradientTracker;
  // If Start fails the tracker is freed here. Once it is unregistered and posted, this function
  // must not free it.
  FailureCleanup freeIt([&] { tracker->Free(); });
  tracker->Start(view, *event, BlendState{paint.mode, paint.protectTransparency, paint.optionFlag, paint.opacity});
  freeIt.Unregister();
  gApplication->PostCommand(tracker);
}

// The painting settings come first in the stream and the gradient's follow. WriteSettings keeps
// the same order, so a change to one needs the same change in the other.
void TGradientTool::ReadSettings(TStreamReader* reader) {
  TPaintModeTool::ReadSettings(reader);
  GradientSettings& settings = SharedGradientSettings();
  if (reader == nullptr) {
    settings.kind = 0;
    settings.shape = 0;
    settings.midpoint = 50;
    settings.offset = 1;
    return;
  }
  ReadGradientSettings(settings, *reader);
}

void TGradientTool::WriteSettings(TStreamWriter& writer) {
  TPaintModeTool::WriteSettings(writer);
  WriteGradientSettings(SharedGradientSettings(), writer);
}

void TGradientTool::Reset(bool refresh) {
  ResetGradientSettings();
  TPaintModeTool::Reset(refresh);
}

TGradientTool* GetGradientTool() {
  static TGradientTool tool;
  return &tool;
}

// ---- The tracker ----

void TGradientTracker::Start(TRasterView* view, const EventRecord& event, const BlendState& state) {
  StartInView(view, event, 0);
  state_ = state;
  line_ = NewArrowLineShape({0, 0}, {0, 0}, 32, 32, 0, 32, 0, 0);
  failureMessage = kGradientFailureMessage;
}

TMouseTracker* TGradientTracker::TrackBegin(MouseSample& s) {
  start_ = current_ = s.imagePoint;
  line_->SetEnds(start_, current_);
  return this;
}

// The view gets its own reference to the line, so moving the line's ends in TrackMove changes the
// shape being shown. EndFeedback replaces it with an empty reference.
void TGradientTracker::BeginFeedback(MouseSample&) { view_->SetFeedbackMask(ShapeRef(line_.Get())); }

void TGradientTracker::EndFeedback() {
  if (view_ != nullptr) view_->SetFeedbackMask(ShapeRef());
}

TMouseTracker* TGradientTracker::TrackMove(MouseSample& a, MouseSample&, MouseSample& s, bool moved) {
  if (!moved) return this;
  current_ = s.imagePoint;
  MoveLineShapeEnds(line_, start_, current_);
  const ToolServices& services = GetToolServices();
  if (services.updateInfoWhileMarquee) {
    const LongPoint d = s.viewPoint.Subtract(a.viewPoint);
    services.updateInfoWhileMarquee(view_, s.viewPoint, a.viewPoint, d);
  }
  return this;
}

TMouseTracker* TGradientTracker::TrackRelease(MouseSample&, MouseSample&) {
  // Adding 16 before the shift rounds to the nearest pixel: 47 gives 1 and 48 gives 2. Ends that
  // round to the same pixel leave the gradient no direction, so no command is posted.
  const LongPoint start = WholePixel(start_), end = WholePixel(current_);
  if (start == end) return nullptr;
  DefaultFailureMessage message(kGradientFailureMessage);
  PostImageCommand(NewGradientCommand(view_, start, end, SharedGradientSettings(), state_));
  return nullptr;
}
