#pragma once
// The dialog base of every adjustment and filter with a live preview. It
// holds the image operation the dialog configures (not owned), restarts the
// preview a short time after the user stops changing a value, lets the image
// views draw the previewed pixels on demand (the document links to the open
// dialog while it is up), shows a small animated busy strip while drawing is
// pending, and takes the preview back out of the document when the preview
// is switched off or the dialog is cancelled. After OK the same command is
// posted, so the work done for the preview is reused by the operation and
// its undo.
#include <cstdint>
#include <functional>

#include "framework/dialogs/TGDialog.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/document/PreviewDialogLink.h"
#include "toolbox/LongRect.h"

class TCheckBox;
class TImageDocument;
class TImageOpCommand;
class TLayeredImage;
class TPreviewAreaTask;
class TPreviewRestartTask;
class TProxyView;
class TRasterView;

// Events of the dialog's items that drive the preview.
constexpr EventCode kPreviewValueTypedEvent = 1001;
constexpr EventCode kPreviewValueChangedEvent = 2000;
constexpr EventCode kPreviewSliderHeldEvent = 2003;
constexpr EventCode kPreviewSliderHeldAgainEvent = 2004;
constexpr EventCode kPreviewSliderReleasedEvent = 2005;
// Ticks after the last change before the preview restarts.
constexpr uint32_t kPreviewRestartDelay = 15;

// What the preview dialogs ask of the tools above them.
struct PreviewDialogServices {
  // The hand tool, selected while a preview dialog is active (none: the
  // dialog keeps the eyedropper).
  std::function<int32_t()> handTool;
};
PreviewDialogServices& GetPreviewDialogServices();

class TPreviewFilterDialog : public TLoadSaveDialog, public TPreviewDialogLink {
 public:
  TPreviewFilterDialog();
  ~TPreviewFilterDialog() override;

  bool DoIdle(int phase) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // The item set-up: the base's, then InitItems.
  void SetUpItems() override;
  // Activation and deactivation.
  void Redraw(int16_t kind) override;
  // Closing detaches the dialog from its document.
  void Close() override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  // On activation the hand tool is selected.
  void SelectSamplingTool() override;
  // The values were reset: the preview is asked for again.
  void DoReset() override;
  // Cancelled: the result is taken back out of the document.
  void DoCancel() override;

  // Finds the 'prev' box and makes the dialog idle on every pass until the
  // first preview; subclasses call it first in their own set-up.
  virtual void InitItems();
  virtual void RequestPreview();
  // Copies the dialog's settings into the command: final is 0 while
  // previewing and 1 when OK was chosen.
  virtual void StoreSettings(bool final, TImageOpCommand* command);
  virtual bool SettingsValid();
  void PreviewArea(TView* view, const LongRect& rect, bool useReduced, int16_t zoom) override;
  virtual void SetCommand(TImageOpCommand* command);
  using TLoadSaveDialog::SetTargetView;
  virtual void SetTargetView(TRasterView* view);
  virtual void ResumePreview();
  virtual void PausePreview();
  // The dialog opens on its document: the document and the views ask it
  // before they draw.
  virtual void OpenDialog() { AttachToDocument(); }
  // Which command, planes and area serve a point of the document: inside
  // the work rectangle the area clipped to it (reduced when the view draws
  // the reduced copy), outside the larger cut of the area beyond the
  // rectangle's edges.
  virtual void ChoosePreviewSource(TImageDocument* document, const LongRect& area, LongPoint point, int16_t zoom,
                                   TImageOpCommand*& command, TLayeredImage*& planes, LongRect& outArea,
                                   bool& inside);
  bool SampleColorBeforeAfter(TView* view, const LongRect& area, LongPoint point, TColorValue& before,
                              TColorValue& after, bool& hasAfter) override;
  bool SampleColor(TView* view, const LongRect& area, LongPoint point, TColorValue& colour) override;

  // Runs the dialog modally for the command on the view's document at the
  // remembered position; the preview check box starts from and is written
  // back to the byte. Anything but OK, and settings that are not valid, end
  // in the silent failure. The dialog is closed and freed on every path; on
  // success the caller posts the command, on failure it frees it.
  void RunPreviewDialog(TRasterView* view, TImageOpCommand* command, TDialogPosition& position,
                        uint8_t& previewOn);
  // The same at a position kept elsewhere ((0, 0): the template's place),
  // which takes where the dialog ended.
  void RunPreviewDialog(TRasterView* view, TImageOpCommand* command, ShortPoint& position, uint8_t& previewOn);

  void RestartPreview();
  void SetPreviewState(bool on);
  // Pushes the settings and shows the result (or refreshes only the proxy
  // while the preview is off).
  void RunRestart();
  void CentreProxyAt(TView* view, LongPoint point);
  void SetProxyDragging(bool on);

  TImageOpCommand* Command() const { return command_; }
  TImageOpCommand* ReducedCommand() const { return reduced_; }
  TRasterView* TargetView() const { return targetView_; }
  TProxyView* Proxy() const { return proxy_; }
  TCheckBox* PreviewBox() const { return previewBox_; }
  bool PreviewOn() const { return previewOn_; }
  bool RestartPending() const { return restartPending_; }
  uint32_t LastChange() const { return lastChange_; }
  TPreviewAreaTask* AreaTask() const { return areaTask_; }
  TPreviewRestartTask* RestartTask() const { return restartTask_; }

  // The busy strip under the proxy's zoom readout or under the 'prev' box.
  void ResetBusyIndicator();
  void StopBusyIndicator();
  void StepBusyIndicator();

 private:
  struct PreviewSource {
    TImageOpCommand* command = nullptr;
    TLayeredImage* planes = nullptr;
    LongRect area;
    bool inside = false;
    ChannelMaskBits mask = 0;
  };
  // The source for an image view's sample; false without an image view.
  bool SourceForView(TView* view, const LongRect& area, LongPoint point, PreviewSource& source);
  void RunPosed(TRasterView* view, TImageOpCommand* command, const std::function<void()>& pose, uint8_t& previewOn);
  void AttachToDocument();
  void DetachFromDocument();
  bool ReducedAttached() const;
  void DrawBusyFrame();
  void EraseStrip(TView* anchor, bool underReadout);
  void DrawStrip(TView* anchor, bool underReadout, int frame);
  // Brings an area to the chosen command's current state, rebuilding stale
  // results first.
  void BringAreaUpToDate(TImageOpCommand* command, const LongRect& area);

  TImageOpCommand* command_ = nullptr;
  bool previewOn_ = false;
  uint32_t savedIdleFrequency_ = 6;
  TPreviewAreaTask* areaTask_ = nullptr;
  TPreviewRestartTask* restartTask_ = nullptr;
  bool restartPending_ = true;
  TProxyView* proxy_ = nullptr;
  uint32_t lastChange_ = 0;
  TImageOpCommand* reduced_ = nullptr;  // owned
  TCheckBox* previewBox_ = nullptr;
  TRasterView* targetView_ = nullptr;
  TImageDocument* document_ = nullptr;
  bool attached_ = false;
};

// The preview dialog most recently opened or activated (none).
TPreviewFilterDialog* OpenPreviewDialog();
// The hand tool's reach into the open dialog's proxy (nothing without an
// open proxy): centre it on a point of a document view, and its dragging.
void NotifyPreviewDialogArea(TView* view, LongPoint point);
void NotifyPreviewDialog(bool on);
// The progress service's wait steps the busy strip.
void StepPreviewBusyIndicator();
// The busy strip's state: -1 off, 0 armed, 1 to 4 the frame last drawn.
int16_t PreviewBusyState();
// The preview dialog built from the template with its items open. A
// template that makes no window, or a window of another class, is a
// failure (the window is closed).
TPreviewFilterDialog* OpenPreviewDialogWindow(int16_t templateId, bool (*isExpected)(TPreviewFilterDialog*));
template <class Dialog>
Dialog* OpenPreviewDialogFromTemplate(int16_t templateId) {
  return static_cast<Dialog*>(OpenPreviewDialogWindow(
      templateId, [](TPreviewFilterDialog* dialog) { return dynamic_cast<Dialog*>(dialog) != nullptr; }));
}
// Registers the preview dialogs' view classes.
void InstallPreviewDialogs();
