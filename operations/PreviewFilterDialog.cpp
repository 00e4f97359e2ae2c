/*
 * Runs a dialog that configures an image command and shows its effect while the user is still
 * choosing values, in the document view, in an embedded proxy, or in both. A value change does no
 * image work: it sets a pending flag and a time stamp, and a later idle pass copies the settings
 * into the command and switches its preview on. RunPosed fixes the order: post the two tasks, set
 * the command, set the target view, apply the preview state, attach to the document, then pose.
 * The open dialog and the busy strip's state are file-level variables shared by all dialogs, and
 * the hand tool and the progress wait reach the dialog through them.
 */
#include "operations/PreviewFilterDialog.h"

#include <algorithm>

#include "color/ColorValue.h"
#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/controls/StaticText.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/objects/CollectionAdornerList.h"
#include "framework/views/Adorner.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/PreviewProxy.h"
#include "operations/PreviewTasks.h"
#include "operations/SplineCurvePlot.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"
#include "pixels/OffsetRegion.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kPreviewBoxItem = FourCC("prev");
constexpr FourCharCode kProxyItem = FourCC("imag");
constexpr uint32_t kActiveIdleFrequency = 6;
// The busy strip: 12 x 2 pixels, four frames; the first frame waits 120
// ticks, the next ones 15.
constexpr int kStripWidth = 12;
constexpr int kStripHeight = 2;
constexpr uint32_t kFirstFrameWait = 120;
constexpr uint32_t kNextFrameWait = 15;
// Each frame: two rows of 12 pixels, bit 11 the leftmost.
constexpr uint16_t kBusyFrames[4][2] = {
    {0b100010001000, 0b100010001000},
    {0b010001000100, 0b010001000100},
    {0b001000100010, 0b001000100010},
    {0b000100010001, 0b000100010001},
};

TPreviewFilterDialog* gOpenDialog = nullptr;
int16_t gBusyState = -1;
// The tick count at the last reset or the last step; the waits above are measured from it.
uint32_t gBusyLastStep = 0;

// A null view, or one without a dirty region, counts as having nothing left to draw, so callers
// may pass the proxy or the target view unchecked.
bool HasPendingDrawing(TRasterView* view) {
  return view != nullptr && view->DirtyRegion() != nullptr && !view->DirtyRegion()->IsEmpty();
}

}  // namespace

PreviewDialogServices& GetPreviewDialogServices() {
  static PreviewDialogServices services;
  return services;
}

TPreviewFilterDialog* OpenPreviewDialog() { return gOpenDialog; }
int16_t PreviewBusyState() { return gBusyState; }

TPreviewFilterDialog::TPreviewFilterDialog() {
  SetSampling(true);
  // restartPending_ starts out true, so the delay before the first preview is counted from here.
  lastChange_ = GetTicks();
  gBusyState = -1;
}

TPreviewFilterDialog::~TPreviewFilterDialog() {
  // Does nothing when Close or DoCancel has detached the dialog already. On any other way out it
  // keeps the document from holding a link to a freed dialog, and it releases the write-back hold.
  DetachFromDocument();
  if (gOpenDialog == this) gOpenDialog = nullptr;
  if (reduced_ != nullptr) {
    // The reduced command is owned and goes with the dialog; command_ belongs to the caller of
    // RunPreviewDialog and is left alone.
    reduced_->Free();
    reduced_ = nullptr;
  }
  // Each task leaves the queue and performs once more when it is ready.
  if (areaTask_ != nullptr) {
    // The member is cleared before Free, so that code reached while the task goes away finds null
    // and does not trigger it.
    TPreviewAreaTask* task = areaTask_;
    areaTask_ = nullptr;
    task->Free();
  }
  if (restartTask_ != nullptr) {
    TPreviewRestartTask* task = restartTask_;
    restartTask_ = nullptr;
    task->Free();
  }
}

// ---- Items and events ----

void TPreviewFilterDialog::SetUpItems() {
  TLoadSaveDialog::SetUpItems();
  InitItems();
}

void TPreviewFilterDialog::InitItems() {
  // The normal rate is set and read back, so that savedIdleFrequency_ holds it before 0 takes its
  // place; DoIdle restores it once no restart is pending.
  SetIdleFrequency(kActiveIdleFrequency);
  // Null when the template has no such check box; the uses below allow for that.
  previewBox_ = dynamic_cast<TCheckBox*>(FindSubView(kPreviewBoxItem));
  // The first restart happens on the first idle pass.
  savedIdleFrequency_ = IdleFrequency();
  SetIdleFrequency(0);
}

// Starts a pending restart once the values have been left alone for the delay, provided there is
// something to show it in: the preview is on or a proxy exists. With a delay of 15 ticks, a change
// at tick 1000 is shown by the first pass at 1015 or later, and a second change at 1010 moves that
// to 1025. Phase 2 steps the strip but starts no restart.
bool TPreviewFilterDialog::DoIdle(int phase) {
  const bool previewing = previewOn_ || proxy_ != nullptr;
  if (previewing) StepBusyIndicator();
  if (phase != 2 && previewing && restartPending_ && command_ != nullptr &&
      GetTicks() - lastChange_ >= kPreviewRestartDelay) {
    // An event handled from inside a long operation's poll only asks for
    // the restart; the queue runs it once the operation is over.
    if (IsProgressDispatchingEvent()) {
      // restartPending_ stays set until RunRestart has done its work, so the idle frequency is not
      // put back on this path.
      if (restartTask_ != nullptr) restartTask_->Trigger();
    } else {
      RunRestart();
    }
  }
  if (!restartPending_) SetIdleFrequency(savedIdleFrequency_);
  return TLoadSaveDialog::DoIdle(phase);
}

int32_t TPreviewFilterDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  switch (code) {
    case kCheckBoxHitEvent:
      // The identity test lets other check boxes of a subclass pass through to the base without
      // touching the preview.
      if (source != nullptr && source == previewBox_ && command_ != nullptr) SetPreviewState(previewBox_->IsChecked());
      break;
    case kPreviewValueTypedEvent:
    case kPreviewValueChangedEvent:
      RestartPreview();
      break;
    case kPreviewSliderReleasedEvent:
      // Dates the last change back by the whole delay, so that the next idle pass restarts without
      // waiting. The release sets no pending flag, so nothing is recomputed if the values did not
      // change.
      lastChange_ = GetTicks() - kPreviewRestartDelay;
      break;
    case kPreviewSliderHeldEvent:
    case kPreviewSliderHeldAgainEvent:
      if (previewOn_ || proxy_ != nullptr) {
        // While a slider is held, idle work is driven from its events. A pending restart needs
        // just this dialog's DoIdle, where phase 1 passes the phase test; otherwise the
        // application runs a whole idle pass.
        if (restartPending_)
          DoIdle(1);
        else if (gApplication != nullptr)
          gApplication->RunIdlePass(1);
      }
      break;
    default:
      break;
  }
  // No case returns early, so the base class sees each event after it has been used here.
  return TLoadSaveDialog::DoEvent(code, source, data);
}

void TPreviewFilterDialog::Redraw(int16_t kind) {
  if (kind == kRedrawActivate) {
    gOpenDialog = this;
    ResetBusyIndicator();
    // The box decides when there is one. With the preview on this also triggers the restart task,
    // so activation asks for a fresh preview even if the state has not changed.
    if (command_ != nullptr) SetPreviewState(previewBox_ != nullptr ? previewBox_->IsChecked() : previewOn_);
  } else if (kind == kRedrawDeactivate) {
    StopBusyIndicator();
    // The test keeps the pointer of another dialog that was activated before this one was told of
    // its deactivation.
    if (gOpenDialog == this) gOpenDialog = nullptr;
  }
  TLoadSaveDialog::Redraw(kind);
}

bool TPreviewFilterDialog::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  // The state becomes -1 here, and StepBusyIndicator then draws nothing until a later
  // ResetBusyIndicator arms the strip again.
  StopBusyIndicator();
  return TLoadSaveDialog::HandleMouseDown(point, event, extra);
}

void TPreviewFilterDialog::SelectSamplingTool() {
  // The base selects the eyedropper and records that a tool was chosen, so
  // that closing brings back the tool from before.
  TLoadSaveDialog::SelectSamplingTool();
  const TGDialogServices& s = GetTGDialogServices();
  const PreviewDialogServices& p = GetPreviewDialogServices();
  if (!p.handTool || !s.selectTool) return;
  const int32_t hand = p.handTool();
  // When the current tool cannot be asked for, the hand is selected in any case.
  if (!s.currentTool || s.currentTool() != hand) s.selectTool(hand);
}

void TPreviewFilterDialog::DoReset() { RequestPreview(); }

// Takes the preview out while the dialog is still linked to the document, and drops the link
// afterwards. RunPosed also calls it when OK was chosen with settings that are not valid.
void TPreviewFilterDialog::DoCancel() {
  if (command_ != nullptr) {
    if (ReducedAttached()) reduced_->Preview(false);
    command_->Preview(false);
  }
  DetachFromDocument();
}

void TPreviewFilterDialog::Close() {
  DetachFromDocument();
  if (gOpenDialog == this) gOpenDialog = nullptr;
  TLoadSaveDialog::Close();
}

void TPreviewFilterDialog::AttachToDocument() {
  if (document_ == nullptr) return;
  document_->SetPreviewDialog(this);
  gOpenDialog = this;
  // The previewed pages stay in memory until the dialog closes.
  if (!attached_) HoldVMWriteBack();
  attached_ = true;
}

void TPreviewFilterDialog::DetachFromDocument() {
  if (!attached_) return;
  // Cleared first, so that DoCancel, Close and the destructor can each call this and the hold is
  // still released once.
  attached_ = false;
  ReleaseVMWriteBack();
  // A link that meanwhile points to another dialog is left in place.
  if (document_ != nullptr && document_->PreviewDialog() == this) document_->SetPreviewDialog(nullptr);
}

// ---- Settings ----

void TPreviewFilterDialog::RequestPreview() { RestartPreview(); }

// The base has no settings to copy. An override is called for the full-size and the reduced
// command alike, so it must not assume that it was given command_.
void TPreviewFilterDialog::StoreSettings(bool, TImageOpCommand*) {}

// While an override returns false the busy strip does not step, and OK ends as a cancel does.
bool TPreviewFilterDialog::SettingsValid() { return true; }

// Must run before SetTargetView, which builds the proxy only if command_ is set. The reduced
// command is made once and reused by later restarts.
void TPreviewFilterDialog::SetCommand(TImageOpCommand* command) {
  command_ = command;
  if (command_ == nullptr) return;
  if (!command_->BuffersPrepared()) command_->PrepareBuffers();
  if (reduced_ == nullptr && command_->CanMakeReducedScaleCommand()) {
    reduced_ = command_->NewReducedScaleCommand();
    // Unattached until a zoomed-out view needs it: no document planes,
    // float or mask of its own.
    if (reduced_ != nullptr) reduced_->LeaveReducedScale();
  }
}

void TPreviewFilterDialog::SetTargetView(TRasterView* view) {
  targetView_ = view;
  document_ = view != nullptr ? view->Document() : nullptr;
  TView* cluster = FindSubView(kProxyItem);
  // Without the cluster proxy_ stays null, and the preview then appears in the document alone.
  if (cluster == nullptr || view == nullptr || command_ == nullptr) return;
  proxy_ = BuildProxy(cluster, command_, view);
  // The proxy's background draws every pixel of its own: the cluster needs
  // no erasing under it.
  if (TAdornerList* adorners = cluster->AdornerListIfAny()) {
    // Walks from the last adorner to the first, since removing one would shift the indices of
    // those after it; the indices start at 1.
    for (int32_t i = adorners->GetSize(); i >= 1; --i) {
      TAdorner* adorner = adorners->AdornerAt(i);
      if (adorner != nullptr && adorner->Key() == kEraseAdornerKey) cluster->RemoveAdorner(adorner, false);
    }
  }
}

// Each call moves the deadline, so a run of quick changes leads to one restart after the last of
// them. Frequency 0 lets DoIdle look at the deadline on every pass.
void TPreviewFilterDialog::RestartPreview() {
  restartPending_ = true;
  lastChange_ = GetTicks();
  SetIdleFrequency(0);
  ResetBusyIndicator();
}

// Scale 1 marks the reduced command as not in use; any other scale is the zoom it was entered for.
bool TPreviewFilterDialog::ReducedAttached() const { return reduced_ != nullptr && reduced_->Scale() != 1; }

void TPreviewFilterDialog::SetPreviewState(bool on) {
  const int16_t zoom = targetView_ != nullptr ? targetView_->Zoom() : 1;
  // A reduced copy made for another zoom is of no use to the view. If it was entered at -2 and the
  // view is now at -4, it is left here and RunRestart enters it again at -4.
  if (ReducedAttached() && reduced_->Scale() != zoom) reduced_->LeaveReducedScale();
  if (on) {
    if (!previewOn_) ResumePreview();
    // Also done when the preview was on already, so that asking for the same state again refreshes
    // it.
    if (restartTask_ != nullptr) restartTask_->Trigger();
    return;
  }
  // Both commands are switched off whatever previewOn_ says; PausePreview is kept for a real
  // change from on to off.
  if (command_ != nullptr) {
    if (ReducedAttached()) reduced_->Preview(false);
    command_->Preview(false);
  }
  if (previewOn_) PausePreview();
}

void TPreviewFilterDialog::ResumePreview() {
  previewOn_ = true;
  ResetBusyIndicator();
  // A click on the box has checked it already, so this changes the box just when the preview is
  // switched on from elsewhere.
  if (previewBox_ != nullptr && !previewBox_->IsChecked()) previewBox_->SetChecked(true, true);
}

void TPreviewFilterDialog::PausePreview() {
  previewOn_ = false;
  StopBusyIndicator();
}

void TPreviewFilterDialog::RunRestart() {
  ResetBusyIndicator();
  if (command_ == nullptr) return;
  // The proxy computes its pixels while it draws, so new settings show in it only after it is
  // marked for redrawing; both paths below depend on this.
  if (proxy_ != nullptr) proxy_->InvalidateImage();
  if (proxy_ != nullptr && !previewOn_) {
    // Only the proxy is refreshed; the document keeps its pixels.
    StoreSettings(false, command_);
    if (reduced_ != nullptr) StoreSettings(false, reduced_);
    restartPending_ = false;
    return;
  }
  // The preview changes the document's planes, but only while the modal
  // dialog keeps Undo out of reach: OK commits the older commands as its
  // command is posted, and Cancel puts the planes back, so that the
  // earlier change can still be undone.
  const int16_t zoom = targetView_ != nullptr ? targetView_->Zoom() : 1;
  // Zooms of -2 and below use the reduced copy; at 1 and above the full-size command works alone.
  // Entering comes before the settings are stored, so they reach the reduced command at its new
  // scale.
  if (reduced_ != nullptr && !ReducedAttached() && zoom <= -2) reduced_->EnterReducedScale(zoom);
  StoreSettings(false, command_);
  if (reduced_ != nullptr) StoreSettings(false, reduced_);
  if (ReducedAttached()) reduced_->Preview(true);
  command_->Preview(true);
  // Cleared last, so that a failure raised above leaves the restart pending.
  restartPending_ = false;
}

// ---- Proxy ----

void TPreviewFilterDialog::CentreProxyAt(TView* view, LongPoint point) {
  // Other kinds of view are ignored, because the point can be converted only with the zoom of a
  // raster view.
  auto* raster = dynamic_cast<TRasterView*>(view);
  if (proxy_ == nullptr || raster == nullptr) return;
  proxy_->CentreAt(raster, point);
  ResetBusyIndicator();
}

void TPreviewFilterDialog::SetProxyDragging(bool on) {
  if (proxy_ == nullptr) return;
  proxy_->SetDragging(on);
  // When the drag ends the proxy has its result to draw again, so the strip is armed for that
  // wait.
  if (!on) ResetBusyIndicator();
}

void NotifyPreviewDialogArea(TView* view, LongPoint point) {
  if (gOpenDialog != nullptr && OpenProxyView() != nullptr) gOpenDialog->CentreProxyAt(view, point);
}

void NotifyPreviewDialog(bool on) {
  if (gOpenDialog != nullptr && OpenProxyView() != nullptr) gOpenDialog->SetProxyDragging(on);
}

void StepPreviewBusyIndicator() {
  if (gOpenDialog != nullptr) gOpenDialog->StepBusyIndicator();
}

// ---- The modal run ----

void TPreviewFilterDialog::RunPreviewDialog(TRasterView* view, TImageOpCommand* command, TDialogPosition& position,
                                            uint8_t& previewOn) {
  RunPosed(view, command, [&] { position.PoseModalExpectOK(this); }, previewOn);
}

void TPreviewFilterDialog::RunPreviewDialog(TRasterView* view, TImageOpCommand* command, ShortPoint& position,
                                            uint8_t& previewOn) {
  // Turning every other item into a failure lets RunPosed treat a normal return from pose as OK.
  RunPosed(
      view, command, [&] { if (PoseAtPosition(position) != int32_t(FourCC("ok  "))) RaiseFailure(kNoErr, 0); }, previewOn);
}

void TPreviewFilterDialog::RunPosed(TRasterView* view, TImageOpCommand* command, const std::function<void()>& pose,
                                    uint8_t& previewOn) {
  // The dialog is closed and freed on every path.
  FailureCleanup closeIt([this] { CloseWindow(); });
  areaTask_ = new TPreviewAreaTask(command);
  {
    // The member is null while Post runs. If Post fails, the clean-up closes the dialog, and its
    // destructor then finds no task here to free. The restart task below is posted in the same
    // way.
    TPreviewAreaTask* task = areaTask_;
    areaTask_ = nullptr;
    task->Post();
    areaTask_ = task;
  }
  restartTask_ = new TPreviewRestartTask(this);
  {
    TPreviewRestartTask* task = restartTask_;
    restartTask_ = nullptr;
    task->Post();
    restartTask_ = task;
  }
  SetCommand(command);
  SetTargetView(view);
  // The box shows the state kept from the last use: activation reads it.
  if (previewBox_ != nullptr) previewBox_->SetChecked(previewOn != 0, false);
  SetPreviewState(previewOn != 0);
  // From here the document is linked to the dialog, so command and target view have to be set by
  // now.
  OpenDialog();
  {
    // Leaving without OK keeps the user's choice of preview too. The byte is written before the
    // dialog is freed, since previewOn_ goes with it.
    FailureCleanup keepState([&] { previewOn = previewOn_ ? 1 : 0; });
    // Anything but OK is the silent failure.
    pose();
    keepState.Unregister();
  }
  previewOn = previewOn_ ? 1 : 0;
  StoreSettings(true, command);
  if (!SettingsValid()) {
    // Nothing to post: the preview goes out as after Cancel.
    DoCancel();
    // closeIt is still registered at this point, so the failure also closes the window.
    RaiseFailure(kNoErr, 0);
  }
  // Unregistered before the call, so that a failure inside CloseWindow does not close the window a
  // second time.
  closeIt.Unregister();
  CloseWindow();
}

TPreviewFilterDialog* OpenPreviewDialogWindow(int16_t templateId, bool (*isExpected)(TPreviewFilterDialog*)) {
  TViewBuilder* builder = GetViewBuilder();
  TWindow* window = FailIfNull(builder != nullptr ? builder->CreateWindowFromTemplate(templateId, nullptr) : nullptr);
  auto* dialog = dynamic_cast<TPreviewFilterDialog*>(window);
  // The null test comes first, so isExpected is called with a real preview dialog only.
  if (dialog == nullptr || !isExpected(dialog)) {
    window->CloseWindow();
    RaiseFailure(kDialogItemMissingError, 0);
  }
  // A failure while the items open would otherwise leave a window that no caller knows of.
  FailureCleanup closeIt([&] { window->CloseWindow(); });
  window->OpenSubviews();
  closeIt.Unregister();
  return dialog;
}

// ---- Busy strip ----

void TPreviewFilterDialog::ResetBusyIndicator() {
  // States 1 to 4 mean that a frame is on the screen. It may stand under either anchor, so both
  // places are erased.
  if (gBusyState > 0) {
    if (previewBox_ != nullptr) EraseStrip(previewBox_, false);
    if (proxy_ != nullptr && proxy_->Readout() != nullptr) EraseStrip(proxy_->Readout(), true);
  }
  gBusyState = 0;
  gBusyLastStep = GetTicks();
}

void TPreviewFilterDialog::StopBusyIndicator() {
  // Only a frame that was drawn needs erasing.
  if (gBusyState > 0 && previewBox_ != nullptr) EraseStrip(previewBox_, false);
  if (gBusyState > 0 && proxy_ != nullptr && proxy_->Readout() != nullptr) EraseStrip(proxy_->Readout(), true);
  gBusyState = -1;
}

void TPreviewFilterDialog::StepBusyIndicator() {
  // A drag in the proxy held while it still has to draw: draw all of it.
  if (proxy_ != nullptr && IsLeftButtonDown() && HasPendingDrawing(proxy_)) proxy_->InvalidateImage();
  if (gBusyState == -1 || !SettingsValid()) return;
  // The comparison below is strict: after a reset the first frame comes at tick 121 at the
  // earliest, and later ones at least 16 ticks apart. The unsigned difference stays right when the
  // tick count wraps round.
  const uint32_t wait = gBusyState == 0 ? kFirstFrameWait : kNextFrameWait;
  const uint32_t now = GetTicks();
  if (now - gBusyLastStep <= wait) return;
  // Gives 1 from the armed state 0, then 2, 3, 4 and 1 again, so stepping does not return to 0 and
  // its long wait.
  gBusyState = int16_t(gBusyState % 4 + 1);
  DrawBusyFrame();
  gBusyLastStep = now;
}

// Picks one place for the strip: the readout while the proxy has drawing pending, else the box
// while the document view has. The other place is erased, so that two strips do not show at once.
// With nothing pending, or the place hidden, the strip stops. State 1 to 4 becomes frame index 0
// to 3.
void TPreviewFilterDialog::DrawBusyFrame() {
  TView* readout = proxy_ != nullptr ? proxy_->Readout() : nullptr;
  if (readout != nullptr && HasPendingDrawing(proxy_) && readout->GetSuperview() != nullptr &&
      readout->GetSuperview()->IsShown()) {
    if (previewBox_ != nullptr) EraseStrip(previewBox_, false);
    DrawStrip(readout, true, gBusyState - 1);
    return;
  }
  if (previewBox_ != nullptr && HasPendingDrawing(targetView_) && previewBox_->GetSuperview() != nullptr &&
      previewBox_->GetSuperview()->IsShown()) {
    if (readout != nullptr) EraseStrip(readout, true);
    DrawStrip(previewBox_, false, gBusyState - 1);
    return;
  }
  StopBusyIndicator();
}

namespace {

// The strip's rectangle in the anchor's superview: under a readout centred,
// under a box at its left.
LongRect StripRect(const TView* anchor, bool underReadout) {
  const LongRect frame = anchor->GetFrame();
  if (underReadout) {
    // A readout from 100 to 140 gives a left edge of 100 + 20 - 5 = 115 and a strip from 115 to
    // 127; one row stays free between readout and strip.
    const int32_t left = frame.left + (frame.right - frame.left) / 2 - 5;
    return {frame.bottom + 1, left, frame.bottom + 1 + kStripHeight, left + kStripWidth};
  }
  return {frame.bottom, frame.left, frame.bottom + kStripHeight, frame.left + kStripWidth};
}

}  // namespace

void TPreviewFilterDialog::EraseStrip(TView* anchor, bool underReadout) {
  TView* super = anchor->GetSuperview();
  // The strip lies outside the anchor's own frame, so it is painted in the superview, and skipped
  // when that is hidden or cannot take the drawing focus.
  if (super == nullptr || !super->IsShown() || !super->FocusDrawing()) return;
  const LongRect strip = StripRect(anchor, underReadout).OffsetBackCopy(super->GetLongOffset());
  Rgb48Color saved, face;
  GetPortForeRGB(saved);
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(strip.ToShortRect());
  SetPortForeRGB(saved);
}

void TPreviewFilterDialog::DrawStrip(TView* anchor, bool underReadout, int frame) {
  // Only the set pixels are painted below, so the frame before must be wiped first.
  EraseStrip(anchor, underReadout);
  TView* super = anchor->GetSuperview();
  if (super == nullptr || !super->IsShown() || !super->FocusDrawing()) return;
  const LongRect strip = StripRect(anchor, underReadout).OffsetBackCopy(super->GetLongOffset());
  Rgb48Color saved;
  GetPortForeRGB(saved);
  SetPortForeRGB({0, 0, 0});
  // Column 0 tests bit 11 and column 11 tests bit 0. The mask on the frame index keeps it within
  // the four frames.
  for (int row = 0; row < kStripHeight; ++row)
    for (int column = 0; column < kStripWidth; ++column)
      if ((kBusyFrames[frame & 3][row] >> (kStripWidth - 1 - column)) & 1) {
        const LongRect pixel{strip.top + row, strip.left + column, strip.top + row + 1, strip.left + column + 1};
        PaintRectWithForeColor(pixel.ToShortRect());
      }
  SetPortForeRGB(saved);
}

void InstallPreviewDialogs() {
  RegisterProxyClasses();
  RegisterSplineCurvePlot();
  // The hand works on the open preview (the tools give the dialog the hand's
  // number): a click on a document view shows that area in the proxy, a drag
  // in the proxy moves it.
  ToolServices& tools = GetToolServices();
  // The function reads the pointer when it is called, so installing it once is enough for dialogs
  // that open and close later.
  tools.previewDialogOpen = [] { return gOpenDialog != nullptr; };
  // Without the null test a null view would match while no proxy is open.
  tools.isPreviewView = [](const TView* view) { return view != nullptr && view == OpenProxyView(); };
  tools.notifyPreviewDialogArea = NotifyPreviewDialogArea;
  tools.notifyPreviewTracking = NotifyPreviewDialog;
}
