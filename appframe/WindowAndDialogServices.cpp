/*
 * Connects the framework's windows, controls and dialogs to the program's menus, palettes and
 * alerts by filling tables of callbacks; the install function at the end has to run before code
 * relies on those entries. Framework windows enter the modal loop through a small adapter. The
 * other functions supply a hidden parent for controls, show context menus and open documents in a
 * given format. The holder window and the OLE clipboard object are the state kept here between
 * calls.
 */
#include "appframe/WindowAndDialogServices.h"

#include <strings.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/controls/ControlServices.h"
#include "framework/documents/Document.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/user/Edit.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "appframe/DialogControlEvents.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/Alerts.h"
#include "appframe/EventFailures.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/FrameLayout.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/OwnerDrawnItems.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/ToolboxServicesHookup.h"
#include "appframe/UiBitmaps.h"
#include "appframe/UiFonts.h"
#include "appframe/Win32Services.h"
#include "toolbox/CursorState.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/TextDrawing.h"

namespace {

constexpr const char* kHolderClassName = "ControlHolder";
constexpr FourCharCode kAnyFileType = 0x00202020;
// A click at (200, 300) becomes the rectangle from (195, 295) to (205, 305), which keeps the menu
// clear of the pointer whether it opens below or above.
constexpr int kContextMenuMargin = 5;
// Takes the default branch of TrackPopupMenuAt: centred on the right edge, with the right button
// able to choose as well.
constexpr int kContextMenuAlignment = 2;

HWND gHolder = nullptr;
// Kept as a bare pointer; no reference is added or released here.
void* gOleClipboardObject = nullptr;

static LRESULT HandleHolderMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Owner-drawn controls send their measuring and drawing requests to their parent, which is this
  // window while they are held here. An answered request must not reach the default procedure.
  if (AnswerOwnerDrawMessage(message, lParam)) return TRUE;
  // Compared with the current holder, so the end of an older one does not clear the handle of its
  // successor.
  if (message == WM_DESTROY && window == gHolder) gHolder = nullptr;
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleHolderMessage, window, message, wParam, lParam);
}

// The cast is unchecked, so a reference passed back by a control has to be one that menuById or
// duplicateMenu gave out.
MenuRecord* RecordOf(PopupMenuRef menu) { return static_cast<MenuRecord*>(menu); }

// A framework window run by the modal dialog loop.
class WindowDialog : public ModalDialogView {
 public:
  // The window is borrowed, not owned, and has to outlive this adapter.
  explicit WindowDialog(TWindow* window) : window_(window) {}
  HWND DialogWindow() override {
    // The dialog is the window around the port when the port has a parent, otherwise the port
    // itself.
    HWND port = window_->PortWindow();
    return port != nullptr && GetParent(port) != nullptr ? GetParent(port) : port;
  }
  int16_t TemplateId() override { return window_->TemplateId(); }
  bool CentreHorizontally() override { return window_->CentresHorizontally(); }
  bool CentreVertically() override { return window_->CentresVertically(); }
  void PrepareWindow() override {
    // A window already shown is not shown again, but it is selected in either case.
    if (!window_->IsShown()) window_->SetShown(true, true);
    window_->Select();
  }
  HWND TargetEditField() override {
    TView* target = window_->GetTargetView();
    HWND field = target != nullptr ? static_cast<HWND>(target->GetWindowHandle()) : nullptr;
    char name[16] = {};
    if (field != nullptr) GetClassName(field, name, sizeof name);
    // Answers the target's handle only when it is an edit control. Without a target, or with one
    // of another class, the answer is null.
    return field != nullptr && strcasecmp(name, kEditClassName) == 0 ? field : nullptr;
  }
  void Activate(bool active) override { HandleWindowActivation(window_, active); }
  int16_t HelpId() override { return int16_t(window_->GetHelpContext()); }
  TWindow* Window() const { return window_; }

 private:
  TWindow* window_;
};

// The lambdas mostly turn the opaque menu reference into a MenuRecord before calling the menu
// manager; functions whose parameters already fit are assigned as they are.
void InstallControlServices() {
  ControlServices& c = GetControlServices();
  c.menuById = [](int16_t id) -> PopupMenuRef { return MenuById(id); };
  c.menuHandle = [](PopupMenuRef menu) { return MenuWin32Handle(RecordOf(menu)); };
  c.menuId = [](PopupMenuRef menu) { return RecordOf(menu)->id; };
  c.menuTitle = [](PopupMenuRef menu, CountedString& title) { title = RecordOf(menu)->title; };
  c.menuItemCount = [](PopupMenuRef menu) { return MenuItemCount(RecordOf(menu)); };
  c.menuItemText = [](PopupMenuRef menu, int position, CountedString& text) {
    MenuGetItemText(RecordOf(menu), position, text);
  };
  c.commandOfMenuItem = [](int16_t id, int position) { return CommandOfMenuItem(id, position); };
  c.disposeMenu = [](PopupMenuRef menu) { DisposeMenuRecord(RecordOf(menu)); };
  c.duplicateMenu = [](PopupMenuRef menu) -> PopupMenuRef { return DuplicateMenuRecord(RecordOf(menu)); };
  c.holdMenu = [](PopupMenuRef menu, int delta) { HoldMenuRecord(RecordOf(menu), delta); };
  c.enableMenuItem = [](PopupMenuRef menu, int position, bool enabled) {
    if (enabled) MenuEnableItem(RecordOf(menu), position);
    else MenuDisableItem(RecordOf(menu), position);
  };
  c.appendMenuItem = [](PopupMenuRef menu, const CountedString& text) { MenuAppendItem(RecordOf(menu), text); };
  c.removeMenuItem = [](PopupMenuRef menu, int position) { MenuRemoveItem(RecordOf(menu), position); };
  c.setMenuItemText = [](PopupMenuRef menu, int position, const CountedString& text) {
    MenuSetItemText(RecordOf(menu), position, text);
  };
  c.fillComboFromMenu = FillComboFromMenu;
  c.findMenuItemWithState = FindMenuItemWithState;
  c.uncheckAllMenuItems = UncheckAllMenuItems;
  c.drawUIBitmap = DrawUIBitmap;
  c.uiBitmapSize = GetUIBitmapSize;
  c.drawButtonFrame = DrawButtonFrame;
  c.drawDottedFrame = DrawDottedFrame;
  c.scriptUIFont = UIFontForScript;
}

}  // namespace

HWND ControlHoldingWindow() {
  // The handle is checked with the system as well, so a holder that has been destroyed is replaced
  // by a new one.
  if (gHolder != nullptr && IsWindow(gHolder)) return gHolder;
  WNDCLASS info{};
  // The class outlives a destroyed holder, so a later call finds it registered and only creates
  // the window.
  if (!GetClassInfo(nullptr, kHolderClassName, &info)) {
    WNDCLASS c{};
    c.lpfnWndProc = HolderProc;
    c.lpszClassName = kHolderClassName;
    RegisterClass(&c);
  }
  HWND frame = GetFrameWindow();
  // As a child of the frame it is destroyed along with it. Before a frame exists it is a pop-up
  // window instead, as a child window needs a parent. It is created without the visible style and
  // is one pixel in size.
  gHolder = CreateWindowEx(0, kHolderClassName, "", frame != nullptr ? WS_CHILD : WS_POPUP, 0, 0, 1, 1, frame,
                           nullptr, nullptr, nullptr);
  return gHolder;
}

// Shows the given menu, or for a null one builds a temporary menu from the commands list hook,
// graying the entries that are not enabled. The choice arrives at the frame window as a WM_COMMAND
// message, so nothing is answered here.
void ShowCommandsContextMenu(HMENU menu, POINT screen) {
  const RECT around{screen.x - kContextMenuMargin, screen.y - kContextMenuMargin, screen.x + kContextMenuMargin,
                    screen.y + kContextMenuMargin};
  if (menu != nullptr) {
    TrackPopupMenuAt(GetFrameWindow(), menu, around, kContextMenuAlignment);
    return;
  }
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  // Without the hook the list, and so the menu, is empty.
  const std::vector<CommandsListEntry> entries = hooks.commandsList ? hooks.commandsList() : std::vector<CommandsListEntry>{};
  HMENU made = CreatePopupMenu();
  for (const CommandsListEntry& entry : entries)
    AppendMenu(made, MF_STRING | (entry.enabled ? MF_ENABLED : MF_GRAYED), UINT_PTR(entry.command),
               entry.name.c_str());
  TrackPopupMenuAt(GetFrameWindow(), made, around, kContextMenuAlignment);
  // Only the menu made here is destroyed; one passed in stays the caller's.
  DestroyMenu(made);
}

bool MenuBarHasSystemItem() {
  HMENU bar = GetFrameWindow() != nullptr ? GetMenu(GetFrameWindow()) : nullptr;
  if (bar == nullptr || GetMenuItemCount(bar) < 1) return false;
  char title[4] = {};
  // An item shown as a bitmap, like the system menu of a maximized document window, has no text
  // and gives length 0. A title such as File fills the small buffer with 3 characters and gives
  // false.
  return GetMenuString(bar, 0, title, sizeof title, MF_BYPOSITION) < 2;
}

void SetOleClipboardObject(void* dataObject) {
  // Stored before the callback runs, so a callback that asks for the current object gets the new
  // one.
  gOleClipboardObject = dataObject;
  if (GetAppFrameServices().setOleClipboard) GetAppFrameServices().setOleClipboard(dataObject);
}

void* GetOleClipboardObject() { return gOleClipboardObject; }

// Drops the pointer without calling the clipboard callback, unlike setting it to null.
void ForgetOleClipboardObject() { gOleClipboardObject = nullptr; }

// Makes a file object, builds a document on it and reads it, all inside a failure frame. A failure
// disposes of what was made and ends in a null answer, except for one kind of EPS failure that
// gets a second attempt. The requested format reaches the document code through the shared file
// format state, not as an argument.
TBaseDocument* OpenFileWithFormat(const std::string& path, int16_t format) {
  if (gApplication == nullptr) return nullptr;
  FileFormatState& state = GetFileFormatState();
  const int16_t remembered = state.openFormat;
  state.openFormat = format;
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Declared inside the loop so that the second attempt starts with nothing left from the first.
    TFileObject* file = nullptr;
    TBaseDocument* document = nullptr;
    FailureFrame frame;
    if (frame.Try([&] {
          file = gApplication->NewFileObject(kOpenCommand);
          file->Init(kAnyFileType, 0, true, kResourceUnused, false, false);
          file->SetName(path);
          document = gApplication->MakeDocument(kOpenCommand, file);
          // The document has taken over the file. Clearing the pointer keeps the cleanup below
          // from deleting it a second time.
          file = nullptr;
          if (document != nullptr) document->ReadDocument(0);
        })) {
      frame.Pop();
      if (attempt == 0) state.openFormat = remembered;
      return document;
    }
    // The error is copied while the frame is still in place, because the retry test below needs it
    // after the frame is gone.
    const ErrorCode error = frame.Error();
    frame.Catch();
    frame.Pop();
    // A half-read document is freed as a whole. Before there is one, the file is still ours; it
    // may be null, which delete accepts.
    if (document != nullptr)
      document->Free();
    else
      delete file;
    // An EPS file the EPS format cannot read gets one more try with the
    // format chosen when none is given.
    const bool eps = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".EPS") == 0;
    // All conditions must hold for another try: this was the first attempt, the hook names a
    // nonzero error, the failure is that error and the name ends in .EPS in either case. So
    // logo.eps qualifies, while a different error on it ends the loop.
    if (attempt > 0 || hooks.epsFormatError == 0 || error != hooks.epsFormatError || !eps) break;
    state.openFormat = -1;
  }
  return nullptr;
}

void RefreshInfoPalette() {
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  if (hooks.refreshInfoPalette) hooks.refreshInfoPalette();
}

void RestoreStoredCursor() {
  const int16_t id = LastCursorId();
  // An id of 0 means no cursor has been recorded, and the arrow is used.
  SetCursorFromRecord(CursorRecord{id != 0 ? id : kArrowCursorId});
}

int64_t CurrentTimeSeconds() { return int64_t(std::time(nullptr)); }

int32_t ClampValue(int32_t a, int32_t low, int32_t high) { return low >= high ? high : std::max(a, low); }

int16_t MeasureWrappedTextHeightLeftAligned(const char* text, int32_t length, int16_t width) {
  return MeasureWrappedTextHeight(text, length, width, 0);
}

// The Scroll Lock key's virtual-key code.
constexpr int kScrollLockKey = 0x91;

void InstallWindowAndDialogServices() {
  InstallControlServices();
  // The pop-up menus of a dialog get mnemonics the other controls leave free.
  GetModalDialogServices().assignMnemonics = [](ModalDialogView* dialog) {
    // Dialogs of other kinds also pass through this callback; the cast gives null for them and
    // they are left alone.
    if (auto* own = dynamic_cast<WindowDialog*>(dialog)) AssignDialogMnemonics(own->Window());
  };
  InstallToolboxServices();
  WindowServices& windows = GetWindowServices();
  windows.controlHoldingWindow = ControlHoldingWindow;
  windows.dispatchingCommand = [] { return CurrentCommandNumber(); };
  // The low bit is the toggle state, the lamp on the keyboard, not whether the key is held down.
  windows.scrollLockOn = [] { return (GetKeyState(kScrollLockKey) & 1) != 0; };
  windows.runModalDialog = [](TWindow* window) {
    // The adapter lives on the stack, so its address is valid only until the modal loop returns.
    WindowDialog dialog(window);
    return RunModalDialog(&dialog);
  };
  AppFrameServices& appFrame = GetAppFrameServices();
  // Filled only when empty, so that a callback installed earlier stays in force.
  if (!appFrame.isFloatingWindowHandle) appFrame.isFloatingWindowHandle = IsFloatingWindowHandle;
  if (!appFrame.showOrHideFloatingWindows) appFrame.showOrHideFloatingWindows = ShowOrHideFloatingWindows;
  ApplicationServices& application = GetApplicationServices();
  if (!application.showOrHideFloatingWindows) application.showOrHideFloatingWindows = ShowOrHideFloatingWindows;
  application.redrawFloatingWindowFrames = RedrawFloatingWindowFrames;
  // An alert disables the palettes while it is up and gives their state back.
  AlertServices& alerts = GetAlertServices();
  alerts.disableFloatingWindows = [] { return int32_t(EnableFloatingWindows(false) ? 1 : 0); };
  // Works as a pair with the line above: a stored 0 enables the floating windows again, while a
  // stored 1 leaves them disabled.
  alerts.restoreFloatingWindows = [](int32_t wasDisabled) { EnableFloatingWindows(wasDisabled == 0); };
  // The shared palette window's caption takes the menu bar in full screen.
  windows.paletteWindowBuilt = [](TWindow* window) { SetScreenModePaletteWindow(FloatingFrameWindow(window)); };
  windows.guideWindowBuilt = [](TWindow* window) { SetGuideWindow(FloatingFrameWindow(window)); };
  ModalDialogServices& modal = GetModalDialogServices();
  modal.enablePaletteControls = [](bool enable) { EnablePaletteControls(enable); };
  modal.toolCapturesClicks = ToolCapturesClicks;
  modal.routeDialogKeyToTextView = [](MSG& message) {
    const WindowServices& services = GetWindowServices();
    // Looked up at the time of the key press, so the callback may be filled in after this function
    // has run. Without an active window the message is left alone.
    if (TWindow* active = services.activeWindowObject ? services.activeWindowObject() : nullptr)
      RouteDialogKeyToTextView(active, message);
  };
}
