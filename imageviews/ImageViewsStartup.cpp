/*
 * Connects the image views to the rest of the program at start-up. InstallImageViews registers the
 * window classes, creates the start and end units, installs the palettes and then fills the tables
 * of callbacks through which documents, dialogs, menus and the idle loop reach the views. Most
 * callbacks look up the active image view when they are called, or test the view handed to them,
 * so nothing here holds on to a particular view. MakeViews builds the view and window of a
 * document.
 */
#include "imageviews/ImageViewsStartup.h"

#include "framework/commands/ApplicationServices.h"
#include "formats/printing/ImagePrintHandler.h"
#include "color/PaintColors.h"

#include "framework/prefs/PrefsUnit.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/WindowServices.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/EditorApplication.h"
#include "appframe/InfoBoxControl.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/StatusText.h"
#include "appframe/WindowCountMenus.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressServices.h"
#include "imageviews/DisplaySetup.h"
#include "imageviews/DocumentThumbnails.h"
#include "imageviews/ImageViewIdle.h"
#include "imageviews/DuplicateImageUnit.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/palettes/LayersListView.h"
#include "imageviews/ImageWindowMenu.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/PagePreview.h"
#include "imageviews/SizeBox.h"
#include "imageviews/palettes/InfoPanel.h"
#include "imageviews/OutlineCaches.h"
#include "imageviews/RasterView.h"
#include "imageviews/SelectionOutline.h"
#include "imageviews/ViewServices.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/LayersPrefsUnit.h"
#include "imageviews/palettes/PickerPanel.h"
#include "imageviews/palettes/SwatchesPanel.h"
#include "imageviews/palettes/CommandsPanel.h"
#include "imageviews/palettes/ScratchPanel.h"
#include "imageviews/CaptionDialog.h"

namespace {

constexpr ErrorCode kTooManyWindowsError = -42;

// Tests the kind before the static cast. The services below take any TView and, for one that is no
// raster view, do nothing or answer false or 0.
TRasterView* AsRasterView(TView* view) { return IsRasterView(view) ? static_cast<TRasterView*>(view) : nullptr; }

// The 'imgv' unit stores nothing; it carries the views' start and end.
class TImageViewPrefsUnit : public TInitTermPrefsUnit {
 public:
  TImageViewPrefsUnit() : TInitTermPrefsUnit(FourCC("imgv"), 2, "imgv") {}
  void ReadBlock(TStreamReader*) override {}
  void WriteBlock(TStreamWriter&) override {}
  void Init() override {
    // Starts with no active image view, so callbacks that ask for one take their null branch until
    // a view is made active.
    SetActiveImageView(nullptr);
    ReleaseDisplayTransferRecord();
  }
  void Terminate() override { ReleaseDisplayTransferRecord(); }
};

// The outline caches' budget: the size of a 1-bit buffer over the largest
// screen, and the spare buffer of that size.
class TOutlineBufferUnit : public TInitTermPrefsUnit {
 public:
  TOutlineBufferUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "outline-buffers") {}
  void Init() override {
    // Patterns are loaded before the outline buffers start; Terminate ends only the buffers.
    LoadOutlinePatterns();
    StartOutlineBuffers();
  }
  void Terminate() override { EndOutlineBuffers(); }
};

// The image scrollers' scroll state starts settled.
class TImageScrollerUnit : public TInitTermPrefsUnit {
 public:
  TImageScrollerUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "image-scroller") {}
  void Init() override { SetImageScrollState(1); }
};

// Makes the raster view of a document, its print handler and, unless it is only to be printed, its
// window. The handler is created in both cases, which is why it comes before the early return.
void MakeViews(TImageDocument* document, bool forPrintingOnly) {
  auto* view = new TRasterView;
  view->SetDocument(document);
  NewImagePrintHandler(view, document);
  FailureFrame frame;
  if (!frame.Try([&] {
        if (forPrintingOnly) return;
        // The count is taken before the new window exists, so reaching the limit already refuses
        // another one.
        if (GetDocumentWindowCount() >= kDocumentWindowLimit) RaiseFailure(kTooManyWindowsError, 0);
        // A null window is turned into a failure, so that it takes the same way out as the window
        // limit and the view is freed.
        if (NewImageWindow(document, view) == nullptr) RaiseFailure(kMemFullErr, 0);
      })) {
    view->Free();
  }
  frame.Pop();
}

// Fills the table through which documents work with their views as plain TView pointers. Each
// entry that takes a view converts it with AsRasterView first; an entry added here needs the same
// check, because the caller may pass another kind of view.
void InstallDocumentServices() {
  ImageViewServices& services = GetImageViewServices();
  services.buildWindowMenu = BuildWindowMenu;
  services.findDocumentByWindowId = FindDocumentByWindowId;
  services.showsAnyOf = [](TView* view, ChannelMaskBits mask) {
    TRasterView* v = AsRasterView(view);
    return v != nullptr && v->ShowsAnyOf(mask);
  };
  services.invalidateRect = [](TView* view, const LongRect& rect) {
    if (TRasterView* v = AsRasterView(view)) v->InvalidateImageRect(rect);
  };
  services.channelInserted = [](TView* view, int16_t index) {
    if (TRasterView* v = AsRasterView(view)) v->ChannelInserted(index);
  };
  services.channelDeleted = [](TView* view, int16_t index) {
    if (TRasterView* v = AsRasterView(view)) v->ChannelDeleted(index);
  };
  services.visibleMask = [](TView* view) -> ChannelMaskBits {
    TRasterView* v = AsRasterView(view);
    return v != nullptr ? v->VisibleMask() : 0;
  };
  services.setVisibleMask = [](TView* view, ChannelMaskBits mask) {
    if (TRasterView* v = AsRasterView(view)) v->SetShownChannels(mask, true);
  };
  services.updateDisplay = [](TView* view, bool retarget) {
    TRasterView* v = AsRasterView(view);
    if (v == nullptr) return;
    // Retargeting resets the view's channels; otherwise they stay as they are and only the display
    // is brought up to date.
    if (retarget)
      v->ResetChannels();
    else
      v->UpdateDisplay(true);
  };
  services.refreshDisplay = [](TView* view) {
    if (TRasterView* v = AsRasterView(view)) v->RevalidateChannels();
  };
  services.refreshRulers = [](TView* view) {
    if (TRasterView* v = AsRasterView(view)) v->RefreshRulers();
  };
  services.windowAtIdealSize = [](TView* view) {
    TRasterView* v = AsRasterView(view);
    return v != nullptr && v->WindowAtIdealSize();
  };
  services.relayoutAfterZoom = [](TView* view, bool idealSize) {
    if (TRasterView* v = AsRasterView(view)) v->RelayoutAfterZoom(idealSize);
  };
  services.activeImageView = []() -> TView* { return ActiveImageView(); };
  services.makeViews = MakeViews;
  services.targetMask = [](TView* view) -> ChannelMaskBits {
    TRasterView* v = AsRasterView(view);
    return v != nullptr ? v->TargetMask() : 0;
  };
  services.setChannels = [](TView* view, ChannelMaskBits target, ChannelMaskBits shown, bool redraw, bool refresh) {
    // The view's own alpha display channel is passed back in, so this service changes the target
    // and shown channels and leaves that choice alone.
    if (TRasterView* v = AsRasterView(view)) v->SetChannels(target, shown, v->AlphaDisplayChannel(), redraw, refresh);
  };
  // Ends in the same call as refreshDisplay, so a change to RevalidateChannels affects both
  // services.
  services.revalidateChannels = [](TView* view) {
    if (TRasterView* v = AsRasterView(view)) v->RevalidateChannels();
  };
  services.foregroundFillValue = [](TView* view, int16_t channel) -> uint8_t {
    TRasterView* v = AsRasterView(view);
    return v != nullptr ? v->ForegroundFillValue(channel) : 0;
  };
}

// The rulers' marks of every image window follow the pointer, and the Info
// palette shows what lies under it (through the active image view's window).
void FollowPointerInImageWindows() {
  // The active window is left out of the loop and handled last, as the one window updated with
  // true. The others get false, which keeps them from competing for the Info palette.
  const WindowServices& services = GetWindowServices();
  TRasterView* active = ActiveImageView();
  TImageWindow* activeWindow = active != nullptr ? active->ImageWindow() : nullptr;
  // Either walking service may be unset: without the first no window is visited, and without the
  // next the loop stops after one.
  if (services.firstDocumentWindow)
    for (TWindow* w = services.firstDocumentWindow(); w != nullptr;
         w = services.nextDocumentWindow ? services.nextDocumentWindow(w) : nullptr)
      if (IsImageWindow(w) && w != activeWindow) static_cast<TImageWindow*>(w)->UpdateInfoAtMouse(false);
  // With no active image window there is no point to read, so a palette that is showing gets a
  // null window and the point -1, -1.
  if (activeWindow != nullptr)
    activeWindow->UpdateInfoAtMouse(true);
  else if (InfoPanelIsShown())
    UpdateInfoFromPoint(nullptr, {-1, -1}, false, true, true);
}

}  // namespace

// Meant to run once at program start, before documents are opened, since makeViews and the other
// services are set here. The hooks are plain assignments, so a later assignment to the same hook
// replaces the one made here.
void InstallImageViews() {
  RegisterObjectClass<TImageWindow>("TImageWindow");
  RegisterObjectClass<TImageScroller>("TImageScroller");
  RegisterObjectClass<TNoEraseScroller>("TNoEraseScroller");
  InstallPaletteModule();
  RegisterLayerListClasses();
  // Function statics, so the units outlive this call; they are constructed on the first pass, in
  // this order.
  static TImageScrollerUnit scrollerUnit;
  static TOutlineBufferUnit outlineBufferUnit;
  static TImageViewPrefsUnit imageViewUnit;
  InstallImageWindowPrefsUnit();
  InstallLayersPalette();
  InstallInfoPalette();
  InstallSwatchesPalette();
  InstallPickerPalette();
  InstallCommandsPalette();
  InstallScratchPalette();
  InstallCaptionDialog();
  InstallSizeBoxes();
  InstallPagePreview();
  // A click on the status bar's page field shows the page preview of the
  // active document window's size box.
  GetInfoBoxHooks().showPagePreview = [](POINT) {
    TRasterView* view = ActiveImageView();
    TImageWindow* window = view != nullptr ? view->ImageWindow() : nullptr;
    // The active view may have no window, and a window may have no size box; the click then does
    // nothing.
    if (window == nullptr || window->SizeBox() == nullptr) return;
    // The preview runs inside the click: its release goes to the preview,
    // and the idle work (the document window's drawing among it) must not
    // wait for a release that never comes.
    if (!IsLeftButtonDown()) ClearMouseButtonState();
    window->SizeBox()->RunPagePreview();
    // Asked again because the button may have gone up while the preview was running.
    if (!IsLeftButtonDown()) ClearMouseButtonState();
  };
  InstallDocumentThumbnails();
  // Called for its effect: it constructs the unit and installs the duplicate dialogs, and the
  // reference is not needed.
  GetDuplicateImageUnit();
  InstallDocumentServices();
  InstallSelectionOutlineServices();
  GetStatusSources().currentImageWindow = []() -> TWindow* {
    TRasterView* view = ActiveImageView();
    return view != nullptr ? view->ImageWindow() : nullptr;
  };
  // A modal dialog takes the activation from the current image window: the
  // window's own activation messages are not handled under the dialog.
  GetModalDialogServices().deactivateImageView = [] {
    TRasterView* view = ActiveImageView();
    TImageWindow* window = view != nullptr ? view->ImageWindow() : nullptr;
    // The activity test keeps a window that is already inactive from being deactivated a second
    // time.
    if (window != nullptr && window->IsActive()) HandleWindowActivation(window, false);
  };
  // Paint colours show as the front view's document and target channels can
  // hold them (an indexed document's nearest table entry).
  GetPaintColorServices().adjustColorForFrontView = [](const TColorValue& colour, int16_t panelMode) {
    // Works on a copy, so with no active image view the colour comes back unchanged.
    TColorValue fitted = colour;
    if (const TRasterView* view = ActiveImageView()) view->AdjustColorForTarget(fitted, panelMode);
    return fitted;
  };
  // The background idle step leaves the Info palette as it is.
  GetProgressServices().suspendInfoUpdates = [](bool suspend) {
    if (suspend)
      SuspendInfoUpdates();
    else
      ResumeInfoUpdates();
  };
  EditorViewHooks& hooks = GetEditorViewHooks();
  hooks.pointerMoved = FollowPointerInImageWindows;
  // Shares the pointer-moved function, so a refresh asked for by a dialog also moves the ruler
  // marks in the other image windows.
  GetDialogServiceHooks().refreshInfoPalette = FollowPointerInImageWindows;
  GetDialogServiceHooks().adjustFrontWindowForScreenMode = [](int mode) {
    TRasterView* view = ActiveImageView();
    if (view != nullptr && view->ImageWindow() != nullptr) view->ImageWindow()->AdjustToScreenMode(mode);
  };
  hooks.incrementalRedraw = RunIncrementalRedraw;
  hooks.firstDrawingPending = FirstDrawingPending;
  hooks.setupViewMenu = SetupViewMenu;
  hooks.viewMenuCommand = DoViewMenuCommand;
  hooks.advanceSelectionOutlines = [] {
    TRasterView* view = ActiveImageView();
    // The view can be without a document, so that is tested before the selection; without a
    // selection there is no outline to advance.
    if (view != nullptr && view->Document() != nullptr && view->Document()->HasSelection()) view->BlinkMarquee();
  };
}
