/*
 * Runs modal dialogs over the frame window, one inside another if need be. RunModalDialog places
 * the dialog, raises the modal level and calls ModalDialogLoop, which makes the window the modal
 * one and handles messages until EndModalLoop clears the loop flag and stores the end value. The
 * shared state is in gState; the loop flag, the modal window and the current dialog are saved in
 * locals and put back on the way out, also when an exception passes. The rest of the program is
 * reached through optional callbacks, each tested before it is called.
 */
#include "appframe/ModalDialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/application/Application.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/MenuManager.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"

namespace {

// Set by ConsumeDialogKey while a key is with the target chain.
bool gKeyConsumed = false;

// inLoop belongs to the innermost loop and depth counts the calls of RunModalDialog under way.
// savedActive and endValue hold the latest dialog's values and are not put back when a nested
// dialog ends.
struct ModalState {
  bool inLoop = false;
  HWND modalWindow = nullptr;
  bool menuBarLive = false;
  HWND savedActive = nullptr;
  int32_t endValue = 0;
  int depth = 0;
  ModalDialogView* current = nullptr;
};
ModalState gState;

constexpr int16_t kMenuBarLiveDialog = 2640;
constexpr int16_t kMnemonicOnlyDialog = 1670;

// The compare ignores case because a class may be registered as "Edit". The buffer starts zeroed,
// so a window whose class name cannot be read matches nothing.
bool ClassIs(HWND window, const char* name) {
  char buffer[32] = {};
  GetClassName(window, buffer, sizeof buffer);
  return strcasecmp(buffer, name) == 0;
}

bool IsEditControl(HWND window) { return window != nullptr && ClassIs(window, "edit"); }

constexpr LONG kEditMultiline = 0x0004;

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
         message == WM_SYSKEYUP;
}

// A click on the frame while a dialog runs (on its menu bar, or on the photo
// for a tool that takes clicks under the dialog) makes the frame the active
// window and takes the keyboard from the dialog. Once the click and any menu
// it opened are over, the dialog becomes active again with the item that
// had the focus, so that Escape, Enter and typing reach it.
void TakeBackActivation(HWND window, HWND frame, HWND& lastFocus) {
  // Noted on each pass while the focus is still inside the dialog; once the frame is active it is
  // too late to ask.
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window, focus)) lastFocus = focus;
  // A held capture means that a press or drag is still going on, so the dialog waits for a later
  // pass. A window that is no longer the modal one leaves the activation alone.
  if (frame == nullptr || window == frame || GetModalDialogWindow() != window || GetActiveWindow() != frame ||
      GetCapture() != nullptr || !IsWindowVisible(window) || !IsWindowEnabled(window))
    return;
  SetActiveWindow(window);
  if (lastFocus != nullptr && IsWindow(lastFocus) && IsChild(window, lastFocus) && IsWindowEnabled(lastFocus)) {
    SetFocus(lastFocus);
    return;
  }
  // The remembered item is gone or disabled. A focus that activation has already put inside the
  // dialog is kept; otherwise the dialog window itself takes it.
  focus = GetFocus();
  if (focus == nullptr || (focus != window && !IsChild(window, focus))) SetFocus(window);
}

bool PointerOutside(HWND window) {
  POINT p{};
  GetCursorPos(&p);
  RECT r{};
  GetWindowRect(window, &r);
  return p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom;
}

}  // namespace

ModalLoopWindows& GetModalLoopWindows() {
  static ModalLoopWindows windows;
  return windows;
}

ModalDialogServices& GetModalDialogServices() {
  static ModalDialogServices services;
  return services;
}

HWND SetModalDialogWindow(HWND window) {
  HWND previous = gState.modalWindow;
  gState.modalWindow = window;
  return previous;
}
HWND GetModalDialogWindow() { return gState.modalWindow; }
HWND GetSavedActiveWindow() { return gState.savedActive; }
bool MenuBarLiveInDialog() { return gState.menuBarLive; }
bool InModalLoop() { return gState.inLoop; }
int ModalDepth() { return gState.depth; }

void ConsumeDialogKey() { gKeyConsumed = true; }
ModalDialogView* CurrentModalDialog() { return gState.current; }
int ApplicationModalLevel() {
  // The application keeps the level; before it exists, the dialogs running count.
  return gApplication != nullptr ? gApplication->ModalLevel() : 1 + gState.depth;
}

// Answers 0 unless the modal window is the current dialog's own, so a loop run directly on some
// other window does not get the help of the dialog beneath it.
int16_t ModalDialogHelpContext() {
  HWND window = gState.modalWindow;
  if (window == nullptr || window == GetModalLoopWindows().frame || gState.current == nullptr ||
      gState.current->DialogWindow() != window)
    return 0;
  return gState.current->HelpId();
}

// Enabled before it is activated, since a disabled window takes no input; UpdateWindow then paints
// what is pending at once.
void ReactivateMainWindow() {
  HWND frame = GetModalLoopWindows().frame;
  if (frame == nullptr) return;
  EnableWindow(frame, TRUE);
  SetActiveWindow(frame);
  UpdateWindow(frame);
}

bool IsRadioButton(HWND window) {
  if (!ClassIs(window, "button")) return false;
  // Button types are numbers, not flags: BS_RADIOBUTTON is 4 and BS_3STATE is 5, so a bit test
  // would confuse them.
  const LONG type = GetWindowLong(window, GWL_STYLE) & LONG(BS_TYPEMASK);
  return type == LONG(BS_RADIOBUTTON) || type == LONG(BS_AUTORADIOBUTTON);
}
bool IsComboBox(HWND window) { return ClassIs(window, "combobox"); }
bool IsButton(HWND window) { return ClassIs(window, "button"); }

// Looks only at the siblings after the focus; when none is an enabled tab stop, the focus stays
// where it is.
void FocusNextTabStop(HWND, HWND focus) {
  for (HWND next = GetWindow(focus, GW_HWNDNEXT); next != nullptr; next = GetWindow(next, GW_HWNDNEXT)) {
    if (IsWindowEnabled(next) && (GetWindowLong(next, GWL_STYLE) & LONG(WS_TABSTOP))) {
      SetFocus(next);
      return;
    }
  }
}

// True lets the key through. That holds for everything except a plain key-down with a code from 32
// to 127; such a key needs a later sibling whose text has it after the first '&'. Key 83 (S)
// matches "&Save", while Enter (13) passes without a search.
bool MnemonicMatches(HWND window, const MSG& message) {
  if (message.message != WM_KEYDOWN || (GetKeyState(VK_MENU) & 0x8000)) return true;
  const int key = int(message.wParam);
  if (key < 32 || key > 127) return true;
  for (HWND next = GetWindow(window, GW_HWNDNEXT); next != nullptr; next = GetWindow(next, GW_HWNDNEXT)) {
    char text[256] = {};
    GetWindowText(next, text, sizeof text);
    const char* amp = std::strchr(text, '&');
    if (amp != nullptr && amp[1] != 0 && uint8_t(amp[1]) == key) return true;
  }
  return false;
}

void FailUnimplementedOne(int32_t) { FailUnimplemented(); }

void FocusFirstDialogItem(ModalDialogView* dialog) {
  if (dialog == nullptr) return;
  if (HWND edit = dialog->TargetEditField()) {
    SetFocus(edit);
    // From 0 to -1 selects the whole text, so that typing replaces it.
    if (IsEditControl(edit)) SendMessage(edit, 0x00B1 /* EM_SETSEL */, 0, -1);
    return;
  }
  if (HWND top = GetWindow(dialog->DialogWindow(), GW_CHILD)) SetFocus(top);
}

// Answers whether pending commands were processed, not the end value. They run before the flag and
// value are set: a command that ran a dialog of its own would otherwise leave that dialog's value
// in endValue.
int32_t EndModalLoop(int32_t value) {
  const ModalDialogServices& services = GetModalDialogServices();
  const int32_t result = services.processPendingCommands && services.processPendingCommands() ? 1 : 0;
  gState.inLoop = false;
  gState.endValue = value;
  return result;
}

// Answers the raw end value; RunModalDialog does the mapping. The dialog may be null, in which
// case only the window is run, without activation calls or template rules.
int32_t ModalDialogLoop(ModalDialogView* dialog, HWND window) {
  ModalDialogServices& services = GetModalDialogServices();
  const ModalLoopWindows& frame = GetModalLoopWindows();
  // Put back at the end, so that finishing a nested loop does not stop the one around it.
  const bool savedInLoop = gState.inLoop;
  gState.inLoop = true;
  EnableWindow(window, TRUE);

  HWND reenable = nullptr;
  bool activateAtEnd = false;
  HWND previous = gState.modalWindow;
  // An enabled previous modal window is disabled and becomes the owner of this one; the frame
  // becomes owner too but stays enabled, so its menu bar can still be clicked. If the previous
  // window is disabled already, the window active before the dialog is disabled instead, and
  // activated again at the end.
  if (previous != nullptr && IsWindow(previous)) {
    if (IsWindowEnabled(previous)) {
      if (previous != frame.frame) {
        EnableWindow(previous, FALSE);
        reenable = previous;
      }
      SetWindowLongPtr(window, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(previous));
    } else if (gState.savedActive != nullptr && IsWindow(gState.savedActive)) {
      EnableWindow(gState.savedActive, FALSE);
      reenable = gState.savedActive;
      activateAtEnd = true;
    }
  }
  if (dialog != nullptr) dialog->Activate(true);
  HWND previousModal = SetModalDialogWindow(window);
  const int16_t templateId = dialog != nullptr ? dialog->TemplateId() : 0;

  auto restore = [&] {
    SetModalDialogWindow(previousModal);
    if (dialog != nullptr) dialog->Activate(false);
    if (IsWindow(window)) EnableWindow(window, FALSE);
    // The window may have been destroyed while the loop ran.
    if (reenable != nullptr && IsWindow(reenable)) {
      EnableWindow(reenable, TRUE);
      if (activateAtEnd) SetActiveWindow(reenable);
    }
    gState.inLoop = savedInLoop;
  };

  try {
    MSG msg{};
    HWND lastFocus = nullptr;
    while (gState.inLoop) {
      TakeBackActivation(window, frame.frame, lastFocus);
      if (!GetMessage(&msg, nullptr, 0, 0)) {
        // The program is quitting: the dialog is cancelled and the quit kept.
        PostQuitMessage(int(msg.wParam));
        // GetMessage has taken WM_QUIT off the queue; posted again, it ends each enclosing loop in
        // turn.
        EndModalLoop(kResultCancel);
        break;
      }
      HWND focus = GetFocus();
      const bool keyDownOrUp = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP;
      // Page Down, End, Home and the arrows move within a radio group or combo box. They go to the
      // dialog here, before the key routing below could take them.
      if (keyDownOrUp && msg.wParam >= 34 && msg.wParam <= 40 &&
          (IsRadioButton(focus) || IsComboBox(focus))) {
        if (!IsDialogMessage(window, &msg)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
        continue;
      }
      if (services.guidedColourPickerClosed && services.guidedColourPickerClosed()) {
        EndModalLoop(kResultCancel);
        break;
      }
      const bool altF4 = msg.message == WM_SYSKEYDOWN && msg.wParam == WPARAM(VK_F4);
      const bool shiftJis = IsSystemFontShiftJis();
      const bool escapeInEdit =
          IsEditControl(focus) && msg.wParam == WPARAM(VK_ESCAPE) &&
          msg.message == (shiftJis ? WM_CHAR : WM_KEYDOWN);
      if (altF4 || escapeInEdit) {
        // Both values mean cancel: RunModalDialog maps 2 to kResultCancel. The continue then
        // leaves the loop, as its flag is now clear.
        EndModalLoop(shiftJis ? kResultCancel : 2);
        continue;
      }
      // A multiline edit control asks for all keys, so IsDialogMessage would let it take the Tab
      // as text.
      if (msg.message == WM_KEYDOWN && msg.wParam == WPARAM(VK_TAB) && IsEditControl(focus) &&
          (GetWindowLong(focus, GWL_STYLE) & kEditMultiline)) {
        FocusNextTabStop(window, focus);
        continue;
      }
      if (services.messageToEvent && services.messageToEvent(msg)) continue;
      if (IsKeyMessage(msg.message) && msg.wParam != WPARAM(VK_TAB) &&
          msg.wParam != WPARAM(VK_RETURN) && msg.wParam != WPARAM(VK_ESCAPE) &&
          msg.wParam != WPARAM(VK_HELP)) {
        if (services.routeDialogKeyToTextView) services.routeDialogKeyToTextView(msg);
        // Cleared before the dispatch, so that only a ConsumeDialogKey call made for this key can
        // swallow it.
        gKeyConsumed = false;
        if (services.dispatchKeyMessage) services.dispatchKeyMessage(msg);
        if (gKeyConsumed) {
          gKeyConsumed = false;
          continue;
        }
        // Space would press the focused button; with the pointer off the dialog and a tool that
        // takes clicks there, it is dropped.
        if (msg.wParam == WPARAM(VK_SPACE) && !IsEditControl(focus) && PointerOutside(window) &&
            services.toolCapturesClicks && services.toolCapturesClicks())
          continue;
      }
      // While a button has the focus in this dialog, a key that is no mnemonic goes no further.
      if (templateId == kMnemonicOnlyDialog && msg.message == WM_KEYDOWN && IsButton(focus) &&
          !MnemonicMatches(focus, msg))
        continue;
      if (msg.message == WM_KEYDOWN && msg.wParam == WPARAM(VK_F1))
        SendMessage(window, msg.message, msg.wParam, msg.lParam);
      // The dialog has first choice; only what it leaves is tried as an MDI or frame accelerator,
      // so Enter, Escape and Tab keep their dialog meaning.
      if (!IsDialogMessage(window, &msg)) {
        if (frame.mdiClient != nullptr && TranslateMDISysAccel(frame.mdiClient, &msg)) continue;
        if (frame.accelerators != nullptr && frame.frame != nullptr &&
            TranslateAccelerator(frame.frame, frame.accelerators, &msg))
          continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return gState.endValue;
}

// The dialog must not be null here, unlike in ModalDialogLoop. Everything that changes before the
// loop is undone by cleanup, on the normal way out and on an exception.
int32_t RunModalDialog(ModalDialogView* dialog) {
  ModalDialogServices& services = GetModalDialogServices();
  HWND frame = GetModalLoopWindows().frame;
  HWND window = dialog->DialogWindow();
  if (services.assignMnemonics) services.assignMnemonics(dialog);

  if (frame != nullptr && (dialog->CentreHorizontally() || dialog->CentreVertically())) {
    RECT outer{}, own{};
    GetWindowRect(frame, &outer);
    GetWindowRect(window, &own);
    int x = int(own.left), y = int(own.top);
    // Half of the spare room goes on each side: a 400 wide dialog over a frame from 100 to 1100
    // starts at 100 + 300 = 400.
    if (dialog->CentreHorizontally())
      x = int(outer.left + (outer.right - outer.left - (own.right - own.left)) / 2);
    if (dialog->CentreVertically())
      y = int(outer.top + (outer.bottom - outer.top - (own.bottom - own.top)) / 2);
    // A frame that reaches past the screen's edge must not take the dialog's
    // caption with it: the dialog stays on the screen, its caption first.
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    // The left and top limits are applied last and win. On a 1024 wide screen a 300 wide dialog
    // meant for 950 moves to 724; one 1100 wide would get -76 and is put at 0.
    x = std::max(int(screen.left), std::min(x, int(screen.right - (own.right - own.left))));
    y = std::max(int(screen.top), std::min(y, int(screen.bottom - (own.bottom - own.top))));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (services.leaveContextHelp) services.leaveContextHelp();
  ++gState.depth;
  ModalDialogView* previousDialog = gState.current;
  gState.current = dialog;
  // Read once, before the dialog changes anything, so that cleanup undoes exactly what was done
  // here.
  const bool frameEnabled = frame != nullptr && IsWindowEnabled(frame);
  if (frameEnabled && services.enablePaletteControls) services.enablePaletteControls(false);
  if (services.endLongOperation) services.endLongOperation();
  if (dialog->TemplateId() == kMenuBarLiveDialog) {
    if (frame != nullptr) EnableMenuBarTitles(GetMenu(frame));
    gState.menuBarLive = true;
  }

  auto cleanup = [&] {
    if (frameEnabled) GetSystemMenu(frame, TRUE);
    if (services.repaintFrameNonClient) services.repaintFrameNonClient();
    if (gApplication != nullptr) gApplication->LowerModalLevel();
    // The menus were set up for the modal state and must be set up afresh after it.
    gMenuSetupPending = 1;
    gState.menuBarLive = false;
    --gState.depth;
    gState.current = previousDialog;
    // The depth is already lowered, so only the outermost dialog turns the palette controls on
    // again.
    if (gState.depth == 0 && frameEnabled && services.enablePaletteControls)
      services.enablePaletteControls(true);
  };

  int32_t result = 0;
  try {
    if (gApplication != nullptr) gApplication->RaiseModalLevel();
    // The menus are set up again for the modal state when next opened: the
    // items enabled before the dialog must not run their commands under it
    // (a command that changes the document under a live preview leaves the
    // preview working on pictures the change freed).
    gMenuSetupPending = 1;
    // Taken before the dialog is prepared and given the focus; ModalDialogLoop may disable this
    // window and activate it again.
    gState.savedActive = GetActiveWindow();
    dialog->PrepareWindow();
    FocusFirstDialogItem(dialog);
    if (frameEnabled) {
      // The frame stays enabled, so Close is greyed to keep it from being closed under the dialog.
      // Resetting the system menu in cleanup brings Close back.
      EnableMenuItem(GetSystemMenu(frame, FALSE), UINT(SC_CLOSE), MF_BYCOMMAND | MF_GRAYED);
      if (services.deactivateImageView) services.deactivateImageView();
    }
    result = ModalDialogLoop(dialog, window);
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
  // Standard button ids and the program's own results both occur as end values: 1, 2, 6 and 7 are
  // IDOK, IDCANCEL, IDYES and IDNO. Other values pass unchanged.
  switch (result) {
    case 1:
    case int32_t(kResultOK): return int32_t(kResultOK);
    case 2:
    case int32_t(kResultCancel): return int32_t(kResultCancel);
    case 6: return int32_t(kResultYes);
    case 7: return int32_t(kResultNo);
    default: return result;
  }
}
