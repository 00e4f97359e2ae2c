/*
 * Tools are chosen by keys and view, a press posts a tracker, and the tracker scrolls or zooms.
 * Zooming by click, rectangle, step or fit ends in ZoomAtImagePoint, which sets the factor and
 * then centres an image point. A positive factor n shows the image n times enlarged and a negative
 * one -n reduces it to 1/n, so the step below 1 is -2. Whether the window follows is mostly
 * decided by a shared gate and a policy of bit pairs, which the callers consult before the zoom
 * changes.
 */
#include "tools/HandZoomTools.h"

#include <algorithm>
#include <chrono>

#include "framework/application/Application.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/Scroller.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/DitherDeviceLoop.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/Failure.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"
#include "editing/MouseSample.h"
#include "editing/ToolServices.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kHandCursor = 1005;
constexpr int16_t kHandOnPreviewCursor = 1050;

// Nonzero lets ShouldResizeWindowOnZoom consult the policy, zero makes it answer false. Callers
// that pass resize as true themselves, such as the zoom tool's double click, do not ask it.
uint8_t gZoomResizeGate = 1;
uint32_t gZoomResizePolicy = kDefaultZoomResizePolicy;
constexpr CommandNumber kHandTrackerCommand = 121;

bool PreviewDialogOpen() {
  // The services are optional functions: an empty one counts as no dialog open here, and as no
  // preview view below.
  const auto& open = GetToolServices().previewDialogOpen;
  return open && open();
}

bool IsPreviewView(const TView* view) {
  const auto& preview = GetToolServices().isPreviewView;
  return preview && preview(view);
}

}  // namespace

// ---- Hand ----

THandTool::THandTool()
    : TTool(ToolDescription{FourCC("hand"), 2, 0, 5, kHandCursor, 0, 2690, 10}) {}

bool THandTool::WorksDuringPreview() { return PreviewDialogOpen(); }

TTool* THandTool::ToolForKey(const ModifierState& modifiers) {
  // ToolForView reads this later, so it is noted even when the Ctrl variant ends up being chosen.
  spaceHeld_ = modifiers.space;
  return ControlVariantForKey(modifiers);
}

TTool* THandTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  // The result is kept for MouseDown, which trusts it instead of testing the dialog again. The
  // cursor set below therefore matches what a press will do.
  actsOnPreview_ = spaceHeld_ == 0 && PreviewDialogOpen() && !IsPreviewView(view) ? 1 : 0;
  SetCursorId(actsOnPreview_ != 0 ? kHandOnPreviewCursor : kHandCursor);
  return tool;
}

void THandTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  MouseSample first;
  first.InitFirst(view, *event);
  // Acting on the preview needs no drag: the clicked point is reported and no tracker is made, so
  // this view does not scroll.
  if (actsOnPreview_ != 0) {
    if (const auto& show = GetToolServices().notifyPreviewDialogArea) show(view, first.viewPoint);
    return;
  }
  auto* tracker = new THandTracker;
  {
    FailureCleanup freeIt([&] { tracker->Free(); });
    tracker->Init(view, first.viewPoint, scrollOption_);
    freeIt.Unregister();
  }
  gApplication->PostCommand(tracker);
}

void THandTool::SlotDoubleClicked() { FitActiveViewOnScreen(); }

void THandTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  if (reader != nullptr) scrollOption_ = reader->ReadBoolean();
}

void THandTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  writer.WriteBoolean(scrollOption_);
}

void THandTool::Reset(bool refresh) {
  scrollOption_ = 0;
  actsOnPreview_ = 0;
  TTool::Reset(refresh);
}

// ---- Zoom ----

uint8_t ZoomResizeGate() { return gZoomResizeGate; }
void SetZoomResizeGate(uint8_t gate) { gZoomResizeGate = gate; }

TZoomTool::TZoomTool() : TTool(ToolDescription{FourCC("zoom"), 2, 0, 6, 1008, 0, 2700, 11}) {}

TTool* TZoomTool::ToolForKey(const ModifierState& modifiers) {
  // A variant chosen by Ctrl wins over Alt. The temporary tools come from the shortcut table, and
  // while an entry there is null this tool stands in for it.
  TTool* tool = ControlVariantForKey(modifiers);
  if (tool != this) return tool;
  TTool* temporary = modifiers.option != 0 ? GetToolShortcuts().zoomOut : GetToolShortcuts().zoomIn;
  return temporary != nullptr ? temporary : this;
}

void TZoomTool::SlotDoubleClicked() {
  if (TRasterView* view = ActiveImageView()) ZoomViewKeepingCenter(view, 1, true);
}

void TZoomTool::SetResizeOption(uint8_t on) {
  resizeOption_ = on;
  // The option and the gate are opposites. Settings are read and reset through this method as
  // well, since setting the field alone would leave the gate behind.
  gZoomResizeGate = on != 0 ? 0 : 1;
}

void TZoomTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  if (reader != nullptr) SetResizeOption(reader->ReadBoolean());
}

void TZoomTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  writer.WriteBoolean(resizeOption_);
}

void TZoomTool::Reset(bool refresh) {
  SetResizeOption(0);
  TTool::Reset(refresh);
}

// ---- Temporary zoom in and out ----

TTemporaryZoomTool::TTemporaryZoomTool(bool in)
    : TTool(ToolDescription{kNoFourCC, 1, 0, -1, int16_t(in ? 1006 : 1007), 0, 0, 0}), in_(in) {}

TTool* TTemporaryZoomTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  if (tool != this || !IsRasterView(view)) return tool;
  const auto* raster = static_cast<const TRasterView*>(view);
  // The comparison is inclusive: with a maximum of 16, zooming in is already refused at 16.
  // Factors order correctly across the sign, since -2 is below 1 in both number and scale.
  const bool atLimit = in_ ? raster->Zoom() >= raster->GetMaxZoom() : raster->Zoom() <= raster->GetMinZoom();
  TTool* zoom = GetToolShortcuts().zoom;
  return atLimit && zoom != nullptr ? zoom : this;
}

void TTemporaryZoomTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  TMouseTracker* tracker = nullptr;
  // Zooming in must wait to learn whether the press becomes a click or a drag, so it needs the
  // tracker with the widened hysteresis. Zooming out acts on the press itself. In both branches
  // the tracker is freed if starting it fails.
  if (in_) {
    auto* click = new TZoomClickTracker;
    FailureCleanup freeIt([&] { click->Free(); });
    click->Start(view, *event);
    freeIt.Unregister();
    tracker = click;
  } else {
    auto* out = new TZoomOutTracker;
    FailureCleanup freeIt([&] { out->Free(); });
    out->StartInView(view, *event, 0);
    freeIt.Unregister();
    tracker = out;
  }
  gApplication->PostCommand(tracker);
}

THandTool* GetHandTool() {
  static THandTool tool;
  return &tool;
}

TZoomTool* GetZoomTool() {
  static TZoomTool tool;
  return &tool;
}

TTemporaryZoomTool* GetZoomInTool() {
  static TTemporaryZoomTool tool(true);
  return &tool;
}

TTemporaryZoomTool* GetZoomOutTool() {
  static TTemporaryZoomTool tool(false);
  return &tool;
}

// ---- Zooming ----

uint32_t ZoomResizePolicy() { return gZoomResizePolicy; }
void SetZoomResizePolicy(uint32_t policy) { gZoomResizePolicy = policy; }

// Bit must be the first of a pair. The default policy 0x1540 has bits 6, 8, 10 and 12 set, so the
// zoom in and zoom out steps resize the window, while clicks and rectangles (bits 0 to 5) do not,
// even at the ideal size.
bool ShouldResizeWindowOnZoom(TRasterView* view, int bit) {
  if (gZoomResizeGate == 0) return false;
  if ((gZoomResizePolicy >> bit) & 1) return true;
  return view != nullptr && view->WindowAtIdealSize() && ((gZoomResizePolicy >> (bit + 1)) & 1) != 0;
}

void ZoomAtImagePoint(TRasterView* view, int16_t factor, LongPoint imagePoint, bool resize) {
  view->SetZoom(factor, resize);
  // The conversion has to follow SetZoom, because the same image point lies elsewhere in the view
  // at the new factor. For that reason callers pass an image point and not a view point.
  view->CenterOnViewPoint(view->ImageToViewPoint(imagePoint));
  view->InvalidateImage();
}

void ZoomViewKeepingCenter(TRasterView* view, int16_t factor, bool resize) {
  ZoomAtImagePoint(view, factor, view->ViewToImagePoint(view->GetVisibleCenter()), resize);
}

void ZoomIn(TRasterView* view) {
  ZoomViewKeepingCenter(view, int16_t(view->Zoom() + 1), ShouldResizeWindowOnZoom(view, kZoomInResizeBit));
}

void ZoomOut(TRasterView* view) {
  const int16_t z = view->Zoom();
  // From 1 the step goes to -2, since 0 is no scale and -1 would be 1:1 again. Otherwise it is one
  // less: 3 gives 2, and -2 gives -3.
  ZoomViewKeepingCenter(view, z == 1 ? int16_t(-2) : int16_t(z - 1), ShouldResizeWindowOnZoom(view, kZoomOutResizeBit));
}

// Clicks roughly halve or double the scale. Outwards 8 gives 4, 5 gives 3, 1 gives -2 and -3 gives
// -6. Inwards 3 gives 6, -5 gives -3, -4 gives -2 and -2 gives 1.
int16_t ZoomClickFactor(int16_t z, bool out, int16_t smallest) {
  if (out) {
    if (z > 0) return z == 1 ? int16_t(-2) : int16_t((z + 1) >> 1);
    return int16_t(2 * z);
  }
  // A view's smallest factor may be an odd one that fits its size, and halving it would keep the
  // later steps odd. From there a click goes to the next of -8, -4, -2 and 1: -11 gives -8, and -6
  // gives -4.
  if (z == smallest && smallest != kMinZoom && z <= 0) return z < -8 ? -8 : z < -4 ? -4 : z < -2 ? -2 : 1;
  if (z > 0) return int16_t(2 * z);
  return z == -2 ? int16_t(1) : int16_t(-((1 - z) >> 1));
}

namespace {

// Waits for a tick, but never longer than the time those ticks take (the
// clock may be one that only tests move).
void WaitForTick(uint32_t tick, std::chrono::steady_clock::time_point latest) {
  // The signed difference stays right when the tick counter wraps: waiting for tick 2 at
  // 0xFFFFFFFE gives -4, which is still early.
  while (int32_t(GetTicks() - tick) < 0 && std::chrono::steady_clock::now() < latest) {
  }
}

// A view size at one factor shown at another.
LongPoint Rezoomed(LongPoint size, int16_t from, int16_t to) {
  LongPoint image, result;
  DividePointRounded(image, size, from, false);
  MultiplyPointRounded(result, image, to, false);
  return result;
}

LongRect CentredOn(LongPoint centre, LongPoint size) {
  // The far edges add the whole size to the near ones, so an odd size is not lost to halving: 5
  // around 10 runs from 8 to 13.
  return {centre.v - size.v / 2, centre.h - size.h / 2, centre.v - size.v / 2 + size.v, centre.h - size.h / 2 + size.h};
}

// Nine inverted frames from one rectangle to the other, each held for two
// ticks.
void PlayZoomAnimation(TRasterView* view, int16_t from, int16_t to, LongPoint clicked) {
  if (!view->IsVisibleInTree() || !view->FocusDrawing()) return;
  const LongRect visible = view->GetVisibleRect();
  const LongPoint size = visible.Size();
  LongRect start, end;
  // Zooming out shrinks a view-sized frame at the click to the space the present view will take
  // up. Zooming in grows the part that will fill the view out to the view's edges: from 1 to 2, a
  // 400 wide view starts with a frame 200 wide.
  if (to < from) {
    start = CentredOn(clicked, size);
    end = CentredOn(view->GetVisibleCenter(), Rezoomed(size, from, to));
  } else {
    start = CentredOn(clicked, Rezoomed(size, to, from));
    end = visible;
  }
  const uint32_t began = GetTicks();
  const auto startTime = std::chrono::steady_clock::now();
  auto frame = [&](const LongRect& r) {
    const ShortRect window = view->RectToWindowShortRect(r);
    TDeviceLoop devices;
    devices.Construct(window);
    while (devices.Next()) FrameShortRect(window);
    devices.State().Restore();
  };
  // Step i lies i eighths of the way along, so 0 is exactly the start and 8 exactly the end.
  for (int32_t i = 0; i <= 8; ++i) {
    const LongRect r{start.top + (((end.top - start.top) * i) >> 3), start.left + (((end.left - start.left) * i) >> 3),
                     start.bottom + (((end.bottom - start.bottom) * i) >> 3),
                     start.right + (((end.right - start.right) * i) >> 3)};
    frame(r);
    // Deadlines count from the start of the animation, so slow drawing does not add up. The last
    // frame ends at tick 18, or after 288 ms if the ticks stand still.
    WaitForTick(began + uint32_t(2 * i + 2), startTime + std::chrono::milliseconds(16 * (2 * i + 2)));
    // Inverting the same frame again restores the pixels below, so the two calls must stay paired
    // with no other drawing in between.
    frame(r);
  }
}

}  // namespace

void ZoomToolClick(TRasterView* view, LongPoint point, bool out) {
  // The clicked point is turned into image coordinates while the old factor still holds. The
  // resize question is also settled before the zoom, as its answer can depend on the window's
  // present size.
  const LongPoint image = view->ViewToImagePoint(point);
  const int16_t z = view->Zoom();
  const bool resize = ShouldResizeWindowOnZoom(view, out ? kZoomClickOutResizeBit : kZoomClickInResizeBit);
  const int16_t wanted = std::clamp(ZoomClickFactor(z, out, view->GetMinZoom()), view->GetMinZoom(), view->GetMaxZoom());
  // At a limit the clamp gives back the present factor, and the click then neither animates nor
  // recentres the view.
  if (wanted == z) return;
  PlayZoomAnimation(view, z, wanted, point);
  ZoomAtImagePoint(view, wanted, image, resize);
}

int16_t FitZoomFactor(LongPoint need, LongPoint space) {
  // Compares need.v / space.v with need.h / space.h without dividing, in 64 bits so the products
  // cannot overflow. The side that is tighter decides the factor.
  const bool byHeight = int64_t(need.v) * space.h >= int64_t(need.h) * space.v;
  const int32_t n = std::max<int32_t>(1, byHeight ? need.v : need.h);
  const int32_t s = std::max<int32_t>(1, byHeight ? space.v : space.h);
  // Both ways round towards the smaller picture, so the whole need stays visible. With a space of
  // 1000, a need of 300 gives 3. With a space of 100, 300 gives -399 / 100 = -3 and 301 gives -400
  // / 100 = -4.
  const int32_t factor = n <= s ? s / n : (1 - n - s) / s;
  return int16_t(std::clamp<int32_t>(factor, -32768, 32767));
}

int16_t ZoomFactorToFit(TRasterView* view, LongPoint need, bool resize) {
  LongPoint space;
  TImageWindow* window = view->ImageWindow();
  TScroller* scroller = view->GetScroller(false);
  if (window != nullptr && scroller != nullptr) {
    space = scroller->GetExtent().Size();
    if (resize) {
      ShortPoint needed;
      window->GetNeededContentSize(needed);
      // Each side takes the larger of the present space and the window's needed size, so allowing
      // a resize never yields a smaller factor.
      space = {std::max<int32_t>(space.v, needed.v), std::max<int32_t>(space.h, needed.h)};
    }
  } else {
    space = view->GetExtent().Size();
  }
  const int16_t factor = std::clamp(FitZoomFactor(need, space), view->GetMinZoom(), view->GetMaxZoom());
  // The fit itself skips -1, but a limit of -1 could bring it in through the clamp. It is the same
  // scale as 1.
  return factor == -1 ? int16_t(1) : factor;
}

void ZoomToFitRect(TRasterView* view, const LongRect& rect, bool resize, bool stepUp) {
  int16_t factor = ZoomFactorToFit(view, rect.Size(), resize);
  // Without the step, choosing a rectangle that already fits at this factor would only recentre
  // the view. At 3 it goes on to 4, unless 3 is the maximum.
  if (stepUp && view->Zoom() == factor && factor < view->GetMaxZoom()) ++factor;
  ZoomAtImagePoint(view, factor, {(rect.top + rect.bottom) >> 1, (rect.left + rect.right) >> 1}, resize);
}

void FitActiveViewOnScreen() {
  TRasterView* view = ActiveImageView();
  if (view == nullptr || view->Document() == nullptr) return;
  ZoomToFitRect(view, view->Document()->BoundsRef(), true, false);
}

// ---- Hand tracker ----

THandTracker::~THandTracker() {
  // The end is reported from the destructor, so a drag that is broken off is closed too, and only
  // if its start was noted in TrackMove.
  if (previewStarted_ != 0)
    if (const auto& notify = GetToolServices().notifyPreviewTracking) notify(false);
}

void THandTracker::Init(TRasterView* view, LongPoint viewPoint, uint8_t scrollOption) {
  view_ = view;
  scroller_ = view->GetScroller(false);
  scrollOption_ = scrollOption;
  TView* tracked = scroller_ != nullptr ? static_cast<TView*>(scroller_) : view;
  // The press is carried through root coordinates into the tracked view's own. Without a scroller
  // the view itself is tracked, and TrackMove then scrolls nothing.
  const LongPoint start = tracked->RootToLocalPoint(view->LocalToRootPoint(viewPoint));
  InitTrackingCommand(kHandTrackerCommand, view->Document(), false, false, nullptr, tracked, nullptr, start);
}

TTrackingCommand* THandTracker::TrackMove(int phase, LongPoint&, LongPoint& previous, LongPoint& current, bool) {
  if (phase == kTrackBegin) {
    const auto& preview = GetToolServices().isPreviewView;
    if (preview && preview(view_)) {
      previewStarted_ = 1;
      if (const auto& notify = GetToolServices().notifyPreviewTracking) notify(true);
    }
  }
  // Previous less current makes the content follow the pointer: moving from 50 to 40 scrolls on by
  // 10.
  const LongPoint d = previous.Subtract(current);
  if (d != LongPoint{} && scroller_ != nullptr) {
    scroller_->ScrollBy(d, true);
    // Draws the uncovered part at once, so the image keeps up during the drag.
    view_->UpdateNow();
  }
  return this;
}

// ---- Zoom trackers ----

void TZoomClickTracker::Start(TRasterView* view, const EventRecord& event) {
  StartInView(view, event, 0);
  // Scales the distance that StartInView has left, so it must come after that call.
  hysteresis = {int16_t(hysteresis.v * 3), int16_t(hysteresis.h * 3)};
}

TMouseTracker* TZoomClickTracker::HysteresisPassed(MouseSample& first, MouseSample& s) {
  auto* rect = new TZoomRectTracker;
  TMouseTracker* answer = nullptr;
  {
    FailureCleanup freeIt([&] { rect->Free(); });
    // The rectangle starts from the first sample, so its corner is the press and not the point
    // where the drag was recognised.
    rect->StartFromSample(view_, first);
    rect->imageCoordinates = 1;
    answer = rect->HysteresisPassed(first, s);
    freeIt.Unregister();
  }
  // The new tracker may hand over to another or end the tracking. It is then not the one that goes
  // on, and has to be freed here.
  if (answer != rect) rect->Free();
  return answer;
}

TMouseTracker* TZoomClickTracker::TrackRelease(MouseSample& a, MouseSample&) {
  // The zoom uses the press position, so slight movement within the hysteresis does not shift the
  // centre.
  ZoomToolClick(view_, a.viewPoint, false);
  return nullptr;
}

TMouseTracker* TZoomOutTracker::TrackBegin(MouseSample& s) {
  ZoomToolClick(view_, s.viewPoint, true);
  // The zoom is done, so no tracker is returned to follow the rest of the press.
  return nullptr;
}

namespace {

// Zooms to a rectangle once the tracking has ended.
class TZoomRectCommand final : public TUndoableCommand {
 public:
  TZoomRectCommand(TRasterView* view, const LongRect& rect, bool resize) : view_(view), rect_(rect), resize_(resize) {
    InitUndoableCommand(0, view, false, false, nullptr);
  }
  // Passes stepUp, so dragging a rectangle that already fits still zooms in.
  void DoIt() override { ZoomToFitRect(view_, rect_, resize_, true); }

 private:
  TRasterView* view_;
  LongRect rect_;
  bool resize_;
};

}  // namespace

TMouseTracker* TZoomRectTracker::TrackRelease(MouseSample& a, MouseSample& p) {
  LongRect viewRect, imageRect;
  Constrain(a, p, viewRect, imageRect);
  // The part outside the image is cut off before fitting, so it does not lower the factor. A
  // rectangle wholly outside is empty and leaves the zoom alone.
  const LongRect rect = imageRect.Intersect(document_->BoundsRef());
  if (!rect.IsEmpty())
    gApplication->PostCommand(new TZoomRectCommand(view_, rect, ShouldResizeWindowOnZoom(view_, kZoomRectResizeBit)));
  return nullptr;
}
