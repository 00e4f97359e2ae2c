/*
 * Runs a mode in which the user drags the corners of a quad over an image view and then commits or
 * cancels the result. Begin builds the command, the quad and the attached handlers, then selects
 * the tool; Activate hooks them to the view and the application, and Deactivate takes them off
 * again. Trackers change the quad during a drag and hand its corners to the command on release,
 * and RenderPreview applies that command. The tool holds the command until it is posted or
 * discarded, and command_ is cleared before either, so it is not settled twice.
 */
#include "tools/TransformMode.h"

#include "framework/application/Application.h"
#include "framework/application/CommitAllCommands.h"
#include "framework/commands/EventRecord.h"
#include "framework/views/ViewPrintBehaviour.h"
#include "framework/views/Window.h"
#include "operations/ResampleMap.h"
#include "operations/TransformCommands.h"
#include "platform/user/WindowManager.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/WindowParts.h"
#include "editing/ToolServices.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kCommitCursor = 1039;
constexpr int16_t kCancelCursor = 1040;
constexpr uint32_t kPreviewIdleTicks = 5;
constexpr int kLastIdlePhase = 2;
constexpr FourCharCode kToolSlotClassID = FourCC("tslt");
// The tip card about a modal box that was ended.
constexpr int16_t kBoxEndedCard = 30;
// Set while a window, a document or the program ends a running mode.
bool gEndingForClose = false;

void Beep() {
  if (gApplication != nullptr) gApplication->Beep();
}

// The deepest shown view under a point local to the view, searched from the
// front.
TView* DeepestViewAt(TView* view, LongPoint local) {
  TView* found = nullptr;
  // Subviews count from 1 with the front one last, so three are tried as 3, 2, 1. The first hit
  // ends the search, because the recursion returns at least the subview itself.
  for (int32_t i = view->CountSubviews(); i >= 1 && found == nullptr; --i) {
    TView* sub = view->SubviewAt(i);
    if (sub == nullptr || !sub->IsShown()) continue;
    const LongPoint p = sub->SuperToLocalPoint(local);
    if (sub->GetExtent().ContainsPoint(p)) found = DeepestViewAt(sub, p);
  }
  return found != nullptr ? found : view;
}

// Stands in for the transform tool for a single press, while that tool stays the selected one. The
// press does nothing when the selected tool is no transform tool.
class TCommitClickTool final : public TTool {
 public:
  TCommitClickTool() : TTool(ToolDescription{kNoFourCC, 1, 0, -1, kCommitCursor, 0, 0, 0}) {}
  void MouseDown(TRasterView*, const EventRecord*, void*) override {
    if (TTransformTool* tool = CurrentTransformTool()) tool->Commit();
  }
};

class TCancelClickTool final : public TTool {
 public:
  TCancelClickTool() : TTool(ToolDescription{kNoFourCC, 1, 0, -1, kCancelCursor, 0, 0, 0}) {}
  void MouseDown(TRasterView*, const EventRecord*, void*) override {
    if (TTransformTool* tool = CurrentTransformTool()) tool->Cancel();
  }
};

}  // namespace

// Refuses presses outside the mode's window that would act on something
// else: another image window, or the content of another window that takes
// the focus (the tools palette's buttons excepted).
class TTransformClickBehavior final : public TAttachedHandler {
 public:
  TTransformClickBehavior() { SetIdentifier(FourCC("fclk")); }
  void SetWindow(TWindow* window) { window_ = window; }

  bool FilterEvent(void* data) override {
    const auto* event = static_cast<const EventRecord*>(data);
    if (event != nullptr && event->kind == kMouseDownEvent && Refuses(*event)) {
      Beep();
      // Returning true consumes the press, so it goes no further than the beep.
      return true;
    }
    return TAttachedHandler::FilterEvent(data);
  }

 private:
  bool Refuses(const EventRecord& event) const {
    // The program's own frame (its caption and its boxes, the menu bar) is
    // no other window: closing the program and the menus stay in reach.
    if (HWND under = WindowFromPoint(POINT{event.where.x, event.where.y}); under != nullptr && under == GetFrameWindow())
      return false;
    DrawingPort* port = nullptr;
    const int16_t part = FindWindowPartAt(PackScreenPoint(int16_t(event.where.x), int16_t(event.where.y)), &port);
    // Without a window under the point, only the desktop lets the press through.
    if (port == nullptr) return part != kPartDesktop;
    auto* window = static_cast<TWindow*>(GetWindowRecordOwner(port));
    if (window == nullptr || window == window_) return false;
    // Another image window is refused in every part, its caption included, while other windows are
    // refused only in their content.
    if (window->GetClassID() == kImageWindowClassID) return true;
    if (part != kPartContent || IsFloatingWindowHandle(FloatingFrameWindow(window))) return false;
    // LongPoint takes the vertical coordinate first, hence y before x, unlike the POINT above.
    const LongPoint local = window->SuperToLocalPoint({event.where.y, event.where.x});
    return DeepestViewAt(window, local)->GetClassID() != kToolSlotClassID;
  }

  TWindow* window_ = nullptr;
};

// Renders the preview at idle once the view has drawn what it owed.
class TTransformIdleBehavior final : public TAttachedHandler {
 public:
  explicit TTransformIdleBehavior(TTransformTool* tool) : tool_(tool) {
    SetIdentifier(FourCC("effi"));
    SetIdleFrequency(kPreviewIdleTicks);
  }
  // Skips the last idle phase and waits while the active view still has an update due, so that
  // drawing comes before rendering. It returns false in every case, rendered or not.
  bool DoIdle(int phase) override {
    if (phase == kLastIdlePhase || !tool_->IsActive()) return false;
    TRasterView* view = ActiveImageView();
    if (view == nullptr || !view->NeedsUpdate()) tool_->RenderPreview();
    return false;
  }

 private:
  TTransformTool* tool_;
};

class TTransformModalBehavior final : public TModalBehavior {
 public:
  TTransformModalBehavior(TTransformTool* tool, TRasterView* view) : TModalBehavior(view), tool_(tool) {}
  void Commit() override { tool_->Commit(); }
  void Cancel() override { tool_->Cancel(); }

 private:
  TTransformTool* tool_;
};

TAttachedHandler* NewTransformClickBehavior(TWindow* window) {
  auto* behaviour = new TTransformClickBehavior;
  behaviour->SetWindow(window);
  return behaviour;
}

TTool* GetCommitClickTool() {
  static TCommitClickTool tool;
  return &tool;
}

TTool* GetCancelClickTool() {
  static TCancelClickTool tool;
  return &tool;
}

TTransformTool* CurrentTransformTool() { return dynamic_cast<TTransformTool*>(SelectedTool()); }

// Stays silent when the box ends because its owner, a document or the program is closing; the
// caller passes the owner's state and the flag covers EndFreeTransformMode.
void ShowBoxGivenUpTip(bool ownerClosing) {
  if (ownerClosing || gEndingForClose) return;
  if (gApplication == nullptr || gApplication->Quitting()) return;
  if (const auto& showTip = GetToolServices().showClueCard) showTip(kBoxEndedCard);
}

void BeginFreeTransformMode(TTransformTool* tool, TRasterView* view) {
  if (tool != nullptr && view != nullptr) tool->Begin(view);
}

void EndFreeTransformMode() {
  TRasterView* view = ActiveImageView();
  if (view == nullptr) return;
  auto* modal = dynamic_cast<TModalBehavior*>(view->FindAttachedHandler(kModalBehaviorID));
  if (modal == nullptr) return;
  // Something is closing: the mode ends without its tip.
  struct Ending {
    // Tied to the scope, so the flag is cleared again even if Cancel throws.
    Ending() { gEndingForClose = true; }
    ~Ending() { gEndingForClose = false; }
  } ending;
  modal->Cancel();
}

// ---- TTransformTool ----

TTransformTool::TTransformTool() : TTool(ToolDescription{}) {}

bool TTransformTool::OverCorner(TView* view, LongPoint point) const {
  return quad_ && view == view_ && quad_->HitTest(*view_, point).corner;
}

// A choice of another tool by the base class stands. Otherwise a corner keeps this tool for
// dragging, a press inside a changed quad commits, and all else cancels, including a press inside
// a quad that has not been changed yet.
TTool* TTransformTool::ToolForView(TView* view, LongPoint point) {
  TTool* chosen = TTool::ToolForView(view, point);
  if (chosen != this || view != view_ || !quad_) return chosen;
  const QuadHit hit = quad_->HitTest(*view_, point);
  if (hit.corner) return this;
  if (hit.inside && command_ != nullptr && command_->HasChanges()) return GetCommitClickTool();
  return GetCancelClickTool();
}

void TTransformTool::Begin(TRasterView* view) {
  // One mode at a time.
  if (TTransformTool* running = CurrentTransformTool()) running->Cancel();
  NotifyAllDocumentsAndWindows();
  view_ = view;
  // Read only after a running mode was cancelled, since that Cancel selects the tool it had found;
  // read earlier, previous_ could name a transform tool.
  previous_ = SelectedTool();
  // The palette shows the pointer tool's slot as current meanwhile.
  SetSlotView(GetPointerTool()->GetSlotView());
  FailureFrame frame;
  if (!frame.Try([&] {
        if (clickFilter_ == nullptr) clickFilter_ = new TTransformClickBehavior;
        if (idle_ == nullptr) idle_ = new TTransformIdleBehavior(this);
        // The modal behaviour is bound to one view and is made anew each time; the click filter
        // and the idle behaviour are kept from mode to mode, and the filter is only pointed at the
        // new window.
        if (modal_ != nullptr) modal_->Free();
        modal_ = nullptr;
        modal_ = new TTransformModalBehavior(this, view);
        clickFilter_->SetWindow(view->GetWindow());
        LongRect area;
        command_ = MakeCommand(view, area);
        area_ = area;
        quad_ = NewQuadShapeForRect(area);
        // Selected last, because Activate needs view_, the quad and all three handlers in place.
        SelectTool(this);
      })) {
    if (command_ != nullptr) command_->Free();
    command_ = nullptr;
    quad_.Clear();
    view_ = nullptr;
    if (SelectedTool() != previous_) SelectTool(previous_);
  }
  frame.Pop();
}

void TTransformTool::Activate() {
  // Without a view no mode was begun, and a second call would save the already disabled print
  // state over the real one.
  if (view_ == nullptr || active_) return;
  active_ = true;
  if (TAttachedHandler* print = view_->FindAttachedHandler(kPrintBehaviourID)) {
    printState_ = print->IsEnabled();
    print->SetEnabled(false);
  }
  view_->SetFeedbackMask(ShapeRef(quad_.Get()));
  if (gApplication != nullptr) gApplication->AttachHandler(clickFilter_);
  InstallModalBehavior(view_, modal_);
  idle_->SetEnabled(true);
  view_->AttachHandler(idle_);
}

// Undoes Activate step by step. A command still held here is undone and freed, so Commit must have
// passed its own on before. view_ is cleared last because the steps above use it.
void TTransformTool::Deactivate() {
  if (!active_) return;
  active_ = false;
  if (TAttachedHandler* print = view_->FindAttachedHandler(kPrintBehaviourID)) print->SetEnabled(printState_);
  view_->SetFeedbackMask(ShapeRef());
  quad_.Clear();
  if (gApplication != nullptr) gApplication->DetachHandler(clickFilter_);
  view_->DetachHandler(idle_);
  RemoveModalBehavior(view_, modal_);
  DiscardCommand();
  view_ = nullptr;
}

void TTransformTool::CommitCommand() {
  TTransformCommand* command = command_;
  command_ = nullptr;
  // Previews set this flag to true; the final run keeps it true only when the interpolation
  // preference is 0.
  command->SetPreviewQuality(InterpolationPreference() == 0);
  if (gApplication != nullptr) gApplication->PostCommand(command);
}

void TTransformTool::DiscardCommand() {
  TTransformCommand* command = command_;
  command_ = nullptr;
  if (command == nullptr) return;
  // A failing undo is ignored so that the command is still freed. A command that was never applied
  // is freed without an undo.
  IgnoreFailure([&] {
    if (command->IsApplied()) command->UndoIt();
  });
  command->Free();
}

void TTransformTool::Commit() {
  // An unchanged box leaves nothing to post. The command is settled before the previous tool is
  // selected, since Deactivate discards whatever command_ still holds.
  if (command_ != nullptr && command_->HasChanges())
    CommitCommand();
  else
    DiscardCommand();
  SelectTool(previous_);
  ResizeModeFlag() = false;
}

void TTransformTool::Cancel() {
  // Asked first, while the mode is still set up, and kept for the tip at the end.
  const bool closing = modal_ != nullptr && modal_->OwnerIsClosing();
  DiscardCommand();
  SelectTool(previous_);
  ++gMenuSetupPending;
  ResizeModeFlag() = false;
  ShowBoxGivenUpTip(closing);
}

void TTransformTool::RenderPreview() {
  if (command_ == nullptr || !command_->HasChanges()) return;
  FailureFrame frame;
  if (!frame.Try([&] {
        TProgressSuspension quiet;
        TBackgroundPolling polling;
        command_->SetPreviewQuality(true);
        command_->DoIt();
        // Clears the quad flag that HysteresisPassed set, once the render has gone through; a
        // failed one skips this.
        TSetQuadFlagEntry off(quad_, false);
        TShapeList::Release(&off);
      })) {
    Cancel();
    frame.Catch(frame.Error() == kBackgroundInterruptedError);
  }
  frame.Pop();
}

// ---- Trackers ----

void TTransformTracker::Start(TTransformTool* tool, TRasterView* view, const EventRecord& event) {
  StartInView(view, event, 0);
  tool_ = tool;
  quad_ = tool->Quad();
}

TMouseTracker* TTransformTracker::TrackBegin(MouseSample& s) {
  if (!quad_) return nullptr;
  const QuadHit hit = quad_->HitTest(*view_, s.viewPoint);
  // Only a press on a corner starts a drag; null ends the tracking. The corner's index is kept for
  // the moves that follow.
  if (!hit.corner) return nullptr;
  corner_ = hit.index;
  return this;
}

TMouseTracker* TTransformTracker::HysteresisPassed(MouseSample& first, MouseSample& s) {
  // Set only when the press has become a real drag, so a plain click on a corner leaves the quad's
  // flag alone.
  TSetQuadFlagEntry on(quad_, true);
  TShapeList::Release(&on);
  return TMouseTracker::HysteresisPassed(first, s);
}

void TTransformTracker::PostCorners(const QuadCorners& fixed) {
  TSetQuadCornersEntry entry(quad_, fixed);
  TShapeList::Release(&entry);
}

void TQuadTracker::Start(TTransformTool* tool, TRasterView* view, const EventRecord& event) {
  TTransformTracker::Start(tool, view, event);
  // Null when the tool's command is of another kind; moves and the release then change nothing.
  command_ = dynamic_cast<TQuadTransformCommand*>(tool->Command());
  if (quad_) start_ = QuadToPixels(quad_->Corners());
}

void TQuadTracker::ConstrainFirst(MouseSample& s) {
  ClampToLimits(s);
  s.SnapToPixel();
}

void TQuadTracker::ConstrainMove(MouseSample&, MouseSample& p, MouseSample& s, bool& moved) {
  ClampToLimits(s);
  s.SnapToPixel();
  // Compared after clamping and snapping, so movement within one pixel, or beyond the limits, does
  // not count as a move.
  moved = s.imagePoint != p.imagePoint;
}

TMouseTracker* TQuadTracker::TrackMove(MouseSample& a, MouseSample&, MouseSample& s, bool moved) {
  if (!moved || command_ == nullptr) return this;
  const LongPoint d = s.imagePoint.Subtract(a.imagePoint);
  // Divides by 32 and rounds to the nearest whole number, halves upward: 40 gives 56 >> 5 = 1, 48
  // gives 64 >> 5 = 2, and -48 gives -32 >> 5 = -1.
  const LongPoint delta{(d.v + 16) >> 5, (d.h + 16) >> 5};
  PostCorners(QuadToFixed(ComputeCorners(delta, s)));
  return this;
}

TMouseTracker* TQuadTracker::TrackRelease(MouseSample&, MouseSample&) {
  // The mode may have ended during the drag and freed its command, so the kept pointer is used
  // only while the tool still holds the same one. The preview is then rendered at once instead of
  // at the next idle.
  if (hasMoved && command_ != nullptr && tool_->Command() == command_) {
    command_->SetCorners(QuadToPixels(quad_->Corners()));
    tool_->RenderPreview();
  }
  return nullptr;
}
