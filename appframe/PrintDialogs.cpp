/*
 * Runs the common print and printer set-up dialogs and the modeless box for cancelling a print
 * job. PrintDialogAction is the numbered way in: records are filled through the engine's services,
 * the hooks copy between records and controls while PrintDlg runs, and accepted records go back to
 * the services. Both dialogs share gSetup, which keeps the printer handles from one run to the
 * next, while the records are dropped when a run ends. The cancel box lives in gAbort from opening
 * to closing, and PrintAbortProc pumps messages so that a press of Cancel is noticed during
 * printing.
 */
#include "appframe/PrintDialogs.h"

#include <cstdlib>
#include <memory>

#include "platform/comdlg/PrintDialog.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell32/WinHelp.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/Resource.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/Help.h"
#include "appframe/MessageFilterHook.h"
#include "appframe/ModalDialog.h"
#include "appframe/PositionWindow.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/ResourceManager.h"

namespace {

constexpr int kHelpPrint = 3400, kHelpSetup = 3401;
constexpr int kAbortTextItem = 100;

PRINTDLG gSetup;  // the program's one set-up record
PRINTDLG* gCurrentSetup = &gSetup;
bool gDefaultsLoaded = false;
// Set by the set-up hook on OK. The print hook reads and clears it at its next WM_ACTIVATE, which
// is how it learns that the nested dialog was accepted.
bool gSetupOK = false;
bool gPrintOK = false;  // the print hook saw OK
bool gDefaultPrinterChosen = false;
// Pixels taken off the print dialog while its option area is folded away; 0 means not folded.
int gCollapsedHeight = 0;
// An x of -32767 means that no place is remembered yet. Places are noted as a dialog is destroyed
// and last until the program ends.
POINT gPrintPlace{-32767, -32767}, gSetupPlace{-32767, -32767};

std::unique_ptr<PrintDialogRecord> gPrintRecord;
std::unique_ptr<PageSetupRecord> gSetupRecord;
PRINTDLG* gPrintDialogRecord = nullptr;  // the dialog's own PRINTDLG while it runs
HWND gPreviousModal = nullptr;

// previousModal and floatingWasDisabled hold what was in force before the box opened, so that
// closing can put it back.
struct AbortState {
  bool cancelled = false;
  HWND window = nullptr;
  std::string text;
  HWND previousModal = nullptr;
  bool floatingWasDisabled = false;
};
std::unique_ptr<AbortState> gAbort;

// The buffer starts zeroed, so a string that cannot be loaded comes back empty; a text longer than
// 255 characters is cut.
std::string LibraryString(int id) {
  char buffer[256] = {};
  LoadString(FirstResourceLibrary(), UINT(id), buffer, sizeof buffer);
  return buffer;
}

// String 0 serves as the title. Only message 29 gets the error code added, in brackets after the
// text.
void ShowErrorBox(HWND owner, int id, DWORD code) {
  std::string text = LibraryString(id);
  if (id == 29) text += " (" + std::to_string(code) + ")";
  MessageBox(owner, text.c_str(), LibraryString(0).c_str(), MB_OK | MB_ICONHAND);
}

void RememberPlace(HWND dialog, POINT& place) {
  RECT r{};
  GetWindowRect(dialog, &r);
  place = {r.left, r.top};
}
// A remembered place wins over centring; with neither, the dialog stays where it was created.
void PlaceDialog(HWND dialog, const POINT& place, bool centre) {
  if (place.x != -32767) {
    SetWindowPos(dialog, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (centre) {
    PositionWindow(dialog, kPositionCaptionOffset | kPositionCentreHorizontally);
  }
}

// An item the dialog does not have is skipped, so callers need not test for it.
void ShowItem(HWND dialog, int id, bool enable, bool show) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return;
  EnableWindow(item, enable ? TRUE : FALSE);
  ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

// Group A, group B and the single box, as the record allows; the dialog
// folds away the option area when none is available.
void LayoutPrintDialog(HWND dialog) {
  const PrintDialogRecord& r = *gPrintRecord;
  if (r.single) {
    ShowItem(dialog, 1042, true, true);
    CheckDlgButton(dialog, 1042, r.singleState == 1 ? BST_CHECKED : BST_UNCHECKED);
  } else {
    ShowItem(dialog, 1042, false, false);
  }
  if (r.groupA) {
    SetDlgItemText(dialog, 1060, LibraryString(r.labLabel && r.groupB ? 26 : 27).c_str());
    SetDlgItemText(dialog, 1061, LibraryString(24).c_str());
    // choiceA counts from 0 and must stay within 0 to 2: a 2 checks button 1061.
    CheckRadioButton(dialog, 1059, 1061, 1059 + r.choiceA);
  }
  for (int id : {1095, 1059, 1060}) ShowItem(dialog, id, r.groupA, r.groupA);
  ShowItem(dialog, 1061, r.groupA, true);
  if (r.groupB) CheckRadioButton(dialog, 1062, 1064, 1062 + r.choiceB);
  for (int id : {1096, 1062, 1063}) ShowItem(dialog, id, r.groupB, r.groupB);
  // When only the third choice of group B is unavailable, its button stays in sight but disabled.
  ShowItem(dialog, 1064, r.groupB && r.groupBThird, r.groupB);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  const bool any = r.single || r.groupA || r.groupB;
  // The layout runs again after each accepted set-up, so the test for 0 keeps the dialog from
  // being cut twice. With the dialog's bottom at 500 and the area's top at 420, 80 pixels go.
  if (!any && gCollapsedHeight == 0) {
    HWND area = GetDlgItem(dialog, 1094);
    if (area == nullptr) return;
    RECT a{};
    GetWindowRect(area, &a);
    gCollapsedHeight = int(frame.bottom - a.top);
    SetWindowPos(dialog, nullptr, 0, 0, int(frame.right - frame.left), int(frame.bottom - frame.top) - gCollapsedHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (any && gCollapsedHeight != 0) {
    SetWindowPos(dialog, nullptr, 0, 0, int(frame.right - frame.left),
                 int(frame.bottom - frame.top) + gCollapsedHeight + 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    gCollapsedHeight = 0;
  }
}

// An empty field, or one that does not start with a number, reads as 0.
int16_t ReadField(HWND dialog, int id) {
  char buffer[32] = {};
  GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return int16_t(std::strtol(buffer, nullptr, 10));
}

// Drops the record whether or not the engine takes it, so a second call does nothing.
void StorePendingSetup() {
  if (!gSetupRecord) return;
  if (auto& store = GetPrintEngineServices().storePageSetup) store(*gSetupRecord);
  gSetupRecord.reset();
}

// Runs inside PrintDlg, so gPrintRecord must exist for as long as the dialog does. For a command,
// FALSE lets the common dialog carry on with its own handling and TRUE means the hook has finished
// with it. Option clicks change the record at once; the page range is read only on OK.
INT_PTR PrintDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PrintDialogRecord& r = *gPrintRecord;
  switch (message) {
    case WM_INITDIALOG: {
      gPrintDialogRecord = reinterpret_cast<PRINTDLG*>(lParam);
      gPrintDialogRecord->nFromPage = WORD(r.from), gPrintDialogRecord->nToPage = WORD(r.to);
      gPrintDialogRecord->nMinPage = WORD(r.minPage), gPrintDialogRecord->nMaxPage = WORD(r.maxPage);
      // Page 0 stands for no page and shows as an empty field, which ReadField turns back into 0.
      SetDlgItemText(dialog, kPrintFromField, r.from != 0 ? std::to_string(r.from).c_str() : "");
      SetDlgItemText(dialog, kPrintToField, r.to != 0 ? std::to_string(r.to).c_str() : "");
      for (int i = 0; i < 3; ++i) {
        HWND box = GetDlgItem(dialog, kPrintAllRadio + i);
        // In these states 1 means checked, and 256 or more means that the choice is unavailable.
        CheckDlgButton(dialog, kPrintAllRadio + i, r.rangeBoxes[size_t(i)] == 1 ? BST_CHECKED : BST_UNCHECKED);
        if (box != nullptr) EnableWindow(box, r.rangeBoxes[size_t(i)] < 256 ? TRUE : FALSE);
      }
      const bool pages = r.rangeBoxes[2] < 256;
      for (int id : {kPrintFromField, kPrintToField, kPrintFromLabel, kPrintToLabel})
        EnableWindow(GetDlgItem(dialog, id), pages ? TRUE : FALSE);
      CheckDlgButton(dialog, kPrintToFileBox, r.box1040 == 1 ? BST_CHECKED : BST_UNCHECKED);
      ShowItem(dialog, kPrintToFileBox, r.box1040 < 256, r.box1040 < 256);
      LayoutPrintDialog(dialog);
      PlaceDialog(dialog, gPrintPlace, true);
      gPreviousModal = SetModalDialogWindow(dialog);
      return TRUE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetHookedDialogWindow(dialog);
      // The set-up dialog was accepted and this one is active again. The choices are stored before
      // the print record is loaded anew, so the engine can take them into account, and the options
      // on offer may then differ. They stay stored even if printing is cancelled afterwards.
      if (gSetupOK) {
        gSetupOK = false;
        StorePendingSetup();
        if (auto& load = GetPrintEngineServices().loadPrintRecord) load(r);
        LayoutPrintDialog(dialog);
      }
      return FALSE;
    case WM_KEYDOWN:
      if (wParam != VK_F1) return FALSE;
      ShowHelp(dialog, HELP_CONTEXT, kHelpPrint);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        if (id == IDOK) {
          r.rangeBoxes[0] = IsDlgButtonChecked(dialog, kPrintAllRadio) ? 1 : 0;
          // An unavailable range keeps its value of 256 or more instead of being overwritten with
          // 0.
          if (r.rangeBoxes[1] < 256) r.rangeBoxes[1] = IsDlgButtonChecked(dialog, kPrintSelectionRadio) ? 1 : 0;
          if (r.rangeBoxes[2] < 256) r.rangeBoxes[2] = IsDlgButtonChecked(dialog, kPrintPagesRadio) ? 1 : 0;
          r.from = ReadField(dialog, kPrintFromField);
          r.to = ReadField(dialog, kPrintToField);
          gPrintOK = true;
        }
        // Put back before the common dialog closes itself, which it does because the hook answers
        // FALSE.
        SetModalDialogWindow(gPreviousModal);
        gSetupRecord.reset();
        return FALSE;
      }
      if (id == kPrintSetupButton) {
        if (!gSetupRecord) {
          gSetupRecord = std::make_unique<PageSetupRecord>();
          if (auto& fill = GetPrintEngineServices().fillPageSetup) fill(*gSetupRecord);
        }
        // Cleared before the nested dialog opens, so only an OK given there causes a reload.
        gSetupOK = false;
        return FALSE;
      }
      if (id == kPrintHelpButton) {
        ShowHelp(dialog, HELP_CONTEXT, kHelpPrint);
        return TRUE;
      }
      if (id == kPrintToFileBox) {
        r.box1040 = IsDlgButtonChecked(dialog, id) ? 0 : 1;
        return FALSE;
      }
      if (id == 1042) {
        CheckDlgButton(dialog, 1042, IsDlgButtonChecked(dialog, 1042) ? BST_UNCHECKED : BST_CHECKED);
        r.singleState = IsDlgButtonChecked(dialog, 1042) ? 1 : 0;
        return TRUE;
      }
      if (id >= 1059 && id <= 1064) {
        // Each group is three buttons in a row: 1063 gives first 1062, and choiceB becomes 1.
        const int first = id <= 1061 ? 1059 : 1062;
        CheckRadioButton(dialog, first, first + 2, id);
        (first == 1059 ? r.choiceA : r.choiceB) = int16_t(id - first);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: RememberPlace(dialog, gPrintPlace); return FALSE;
    default: return FALSE;
  }
}

// Boxes 1040 to 1048 and the option values they show (1-based).
constexpr int kBoxOption[9] = {4, 5, 6, 3, 2, 1, 7, 8, 9};

INT_PTR PageSetupDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // The controls are filled from the record, so whoever opens this dialog must create it
      // first.
      if (!gSetupRecord) return FALSE;
      SetDlgItemText(dialog, 1027, gSetupRecord->title.c_str());
      for (int i = 0; i < 6; ++i) EnableWindow(GetDlgItem(dialog, 1027 + i), gSetupRecord->enabled[size_t(i)] ? TRUE : FALSE);
      for (int i = 0; i < 9; ++i) {
        // The table turns a box into an option number: box 1043 is index 3, its option is 3, and
        // the value is in options[2].
        const int16_t value = gSetupRecord->options[size_t(kBoxOption[i] - 1)];
        CheckDlgButton(dialog, 1040 + i, value == 1 ? BST_CHECKED : BST_UNCHECKED);
        if (value >= 256) EnableWindow(GetDlgItem(dialog, 1040 + i), FALSE);
      }
      HWND parent = GetParent(dialog);
      // Centred only over the frame or without a parent. Opened from the print dialog, it stays
      // where it was created until a place is remembered.
      PlaceDialog(dialog, gSetupPlace, parent == nullptr || parent == GetFrameWindow());
      return TRUE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetHookedDialogWindow(dialog);
      return FALSE;
    case WM_KEYDOWN:
      if (wParam != VK_F1) return FALSE;
      ShowHelp(dialog, HELP_CONTEXT, kHelpSetup);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        // The hook only notes the OK. The record is stored later, by the print hook or by
        // RunPageSetupDialog, through StorePendingSetup.
        gSetupOK = true;
        gDefaultPrinterChosen = IsDlgButtonChecked(dialog, kPrintPagesRadio) == BST_CHECKED;
        return FALSE;
      }
      if (id == IDCANCEL) {
        gSetupOK = false;
        return FALSE;
      }
      if (id == kPrintHelpButton) {
        ShowHelp(dialog, HELP_CONTEXT, kHelpSetup);
        return TRUE;
      }
      if (id >= 1027 && id <= 1032 && gSetupRecord) {
        // The engine gets the button as an index from 0, so 1029 arrives as 2, along with the
        // record.
        if (auto& run = GetPrintEngineServices().runPageSetupButton) run(*gSetupRecord, dialog, id - 1027);
        return TRUE;
      }
      if (id >= 1040 && id <= 1048 && gSetupRecord) {
        // The hook flips the box and the record together and answers TRUE, so the common dialog
        // does nothing more with the click.
        const bool on = IsDlgButtonChecked(dialog, id) != BST_CHECKED;
        CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
        gSetupRecord->options[size_t(kBoxOption[id - 1040] - 1)] = on ? 1 : 0;
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: RememberPlace(dialog, gSetupPlace); return FALSE;
    default: return FALSE;
  }
}

void SetUpRecordTemplates(PRINTDLG& record) {
  record.hInstance = HINSTANCE(FirstResourceLibrary());
  record.lpPrintTemplateName = MAKEINTRESOURCE(kPrintDialogTemplate);
  record.lpSetupTemplateName = MAKEINTRESOURCE(kPageSetupTemplate);
}

// Answers 1 once the record, with its printer DC, has gone to the engine, and 2 on cancel or
// failure. After most errors the printer handles are freed and the dialog is tried once more,
// since PrintDlg can fail on handles that no longer match an installed printer; without them it
// starts from the default printer.
int DoPrintDialog(HWND owner) {
  gPrintRecord = std::make_unique<PrintDialogRecord>();
  if (auto& load = GetPrintEngineServices().loadPrintRecord) load(*gPrintRecord);
  // Limits already in gSetup are kept; only a zero is filled in from the record.
  if (gSetup.nMinPage == 0) gSetup.nMinPage = WORD(gPrintRecord->minPage);
  if (gSetup.nMaxPage == 0) gSetup.nMaxPage = WORD(gPrintRecord->maxPage);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SetUpRecordTemplates(gSetup);
    gSetup.Flags = 0xF90C;
    gSetup.lpfnPrintHook = &PrintDialogHook;
    gSetup.lpfnSetupHook = &PageSetupDialogHook;
    gSetup.hwndOwner = owner;
    // The DC of an earlier job was handed on with its record. Clearing the handle keeps the
    // DeleteDC below from destroying it.
    gSetup.hDC = nullptr;
    gSetupOK = false;
    gPrintOK = false;
    // The answer is kept so that the call after the dialog restores the former state, rather than
    // enabling windows that were already disabled.
    const bool wasDisabled = EnableFloatingWindows(false);
    const BOOL confirmed = PrintDlg(&gSetup);
    EnableFloatingWindows(!wasDisabled);
    const DWORD error = PrintDlgExtendedError();
    // The DC counts only if PrintDlg confirmed, the hook saw OK and no error is reported;
    // otherwise it is deleted below.
    HDC dc = confirmed && gPrintOK && error == 0 ? gSetup.hDC : nullptr;
    gSetup.lpfnPrintHook = gSetup.lpfnSetupHook = nullptr;
    gSetup.hwndOwner = GetFrameWindow();
    gSetupRecord.reset();
    if (dc != nullptr) {
      PrintDialogRecord& r = *gPrintRecord;
      r.dc = dc;
      // Printing everything replaces whatever the page fields held: from the first page up to
      // 32767, the largest 16-bit number.
      if (r.rangeBoxes[0] == 1) r.from = r.minPage, r.to = r.maxPage = 32767;
      r.copies = int16_t(gSetup.nCopies);
      if (auto& end = GetPrintEngineServices().endJob) end(r);
      gPrintRecord.reset();
      return 1;
    }
    if (gSetup.hDC != nullptr) DeleteDC(gSetup.hDC);
    gSetup.hDC = nullptr;
    // No error means that the user cancelled, and a second try cannot supply a missing default
    // printer, so neither is repeated or reported here.
    if (error == 0 || error == PDERR_NODEFAULTPRN) break;
    FreePrinterSetupHandles();
    // The first failure stays silent because the second try may succeed.
    if (attempt == 1) ShowErrorBox(owner, error == PDERR_DNDMMISMATCH ? 23 : 29, error);
  }
  gPrintRecord.reset();
  return 2;
}

// OK is taken from gSetupOK, not from PrintDlg's answer. It stores the record and gives 1; a
// cancel, or a second failure, drops the record and gives 2. The record is filled before the loop
// because the hook needs it at WM_INITDIALOG.
int RunPageSetupDialog(HWND owner) {
  gSetup.Flags = 0xA840;
  gSetup.lpfnSetupHook = &PageSetupDialogHook;
  gSetup.hwndOwner = owner;
  SetUpRecordTemplates(gSetup);
  InstallMessageFilterHook();
  gSetupRecord = std::make_unique<PageSetupRecord>();
  if (auto& fill = GetPrintEngineServices().fillPageSetup) fill(*gSetupRecord);
  int result = 2;
  for (int attempt = 0; attempt < 2; ++attempt) {
    gSetupOK = false;
    const bool wasDisabled = EnableFloatingWindows(false);
    PrintDlg(&gSetup);
    EnableFloatingWindows(!wasDisabled);
    if (gSetupOK) {
      StorePendingSetup();
      result = 1;
      break;
    }
    const DWORD error = PrintDlgExtendedError();
    if (error == 0) break;
    FreePrinterSetupHandles();
    if (attempt == 1) ShowErrorBox(owner, 29, error);
  }
  gSetupRecord.reset();
  RemoveMessageFilterHook();
  gSetup.lpfnSetupHook = nullptr;
  gSetup.hwndOwner = GetFrameWindow();
  return result;
}

INT_PTR AbortDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (!gAbort) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      if (!gAbort->text.empty()) SetDlgItemText(dialog, kAbortTextItem, gAbort->text.c_str());
      gAbort->window = dialog;
      PositionWindow(dialog, kPositionOnDesktop | kPositionCaptionOffset | kPositionCentreHorizontally);
      return TRUE;
    case WM_CLOSE:
    // Both messages are answered here: closing does not destroy the window, and each point counts
    // as client area (HTCLIENT is 1), so the caption cannot be dragged.
    case WM_NCHITTEST: SetWindowLongPtr(dialog, DWLP_MSGRESULT, 1); return TRUE;
    case WM_COMMAND:
      // Only notes the wish to stop. The box stays until CloseAbortDialog, and PrintAbortProc
      // passes the wish on.
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) gAbort->cancelled = true;
      return TRUE;
    case WM_USER: SetDlgItemText(dialog, kAbortTextItem, gAbort->text.c_str()); return TRUE;
    default: return gAbort->cancelled ? TRUE : FALSE;
  }
}

// Called by GDI during printing and directly by PollAbortDialog. It handles waiting messages until
// the queue is empty or the user cancels, then answers FALSE to stop the job. While the box has no
// window it answers TRUE without pumping.
BOOL PrintAbortProc(HDC, int) {
  if (!gAbort || gAbort->window == nullptr) return TRUE;
  MSG msg{};
  while (!gAbort->cancelled && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The box must see each message first, or Tab, Enter and Escape would not work in it.
    if (!IsDialogMessage(gAbort->window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // A message just dispatched may have closed the box and freed its state, which the loop
    // condition would otherwise read.
    if (!gAbort) return TRUE;
  }
  return gAbort->cancelled ? FALSE : TRUE;
}

void CloseAbortDialog() {
  if (!gAbort) return;
  // The window is destroyed while gAbort still exists, so its last messages find their state.
  if (gAbort->window != nullptr && IsWindow(gAbort->window)) DestroyWindow(gAbort->window);
  SetModalDialogWindow(gAbort->previousModal);
  gAbort.reset();
}

bool OpenAbortDialog(HDC dc) {
  // The state must exist before the dialog is created: AbortDialogProc ignores messages without
  // it, and WM_INITDIALOG writes the window handle into it.
  gAbort = std::make_unique<AbortState>();
  SetAbortProc(dc, &PrintAbortProc);
  HWND dialog = CreateDialogParam(HINSTANCE(FirstResourceLibrary()), MAKEINTRESOURCE(kAbortDialogTemplate),
                                  GetFrameWindow(), &AbortDialogProc, 0);
  if (dialog == nullptr) {
    MessageBox(GetFrameWindow(), LibraryString(28).c_str(), LibraryString(0).c_str(), MB_OK | MB_ICONHAND);
    CloseAbortDialog();
    return false;
  }
  gAbort->window = dialog;
  gAbort->previousModal = SetModalDialogWindow(dialog);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, IDCANCEL));
  // Paints the box now instead of waiting for the next paint message from the queue.
  UpdateWindow(dialog);
  return true;
}

}  // namespace

// The one set of services, created at the first call. An entry may be left empty: the dialogs test
// each one before calling it.
PrintEngineServices& GetPrintEngineServices() {
  static PrintEngineServices services;
  return services;
}

// The target is the owner window for 6 and 7 and the printer DC for 12; 11 does not read it. The
// answer is 1 for success and 2 for a cancel, a failure or an unknown action.
int PrintDialogAction(void* target, int action) {
  switch (action) {
    case 6: {
      InstallMessageFilterHook();
      gSetupOK = false;
      const int result = DoPrintDialog(static_cast<HWND>(target));
      RemoveMessageFilterHook();
      // The next print dialog opens at full height, so the fold of this one must not carry over.
      gCollapsedHeight = 0;
      return result;
    }
    case 7: return RunPageSetupDialog(static_cast<HWND>(target));
    case 11: {
      // Read before closing, which frees the state. The floating windows are enabled again only if
      // they were enabled when the box opened.
      const bool restore = gAbort && !gAbort->floatingWasDisabled;
      CloseAbortDialog();
      if (restore) EnableFloatingWindows(true);
      return 1;
    }
    case 12: {
      const bool wasDisabled = EnableFloatingWindows(false);
      if (OpenAbortDialog(static_cast<HDC>(target))) {
        gAbort->floatingWasDisabled = wasDisabled;
        return 1;
      }
      EnableFloatingWindows(!wasDisabled);
      return 2;
    }
    default: return 2;
  }
}

void LoadDefaultPrinterSettings() {
  // Later calls return here while printer names are held. Once the handles are freed, or if the
  // first try found no printer, the defaults are fetched again.
  if (gDefaultsLoaded && gSetup.hDevNames != nullptr) return;
  gDefaultsLoaded = true;
  // Freed before the record is zeroed, or the handles would be lost. PD_RETURNDEFAULT also
  // requires both to be null; it fills the record without showing a dialog.
  FreePrinterSetupHandles();
  gSetup = PRINTDLG{};
  gSetup.hwndOwner = GetFrameWindow();
  SetUpRecordTemplates(gSetup);
  gSetup.Flags = PD_RETURNDEFAULT;
  PrintDlg(&gSetup);
  gSetup.Flags = 0;
}

// gSetup still owns these handles, so a caller must not free them or use them after
// FreePrinterSetupHandles.
void GetPrinterSetupHandles(HANDLE& deviceMode, HANDLE& deviceNames) {
  deviceMode = gCurrentSetup->hDevMode;
  deviceNames = gCurrentSetup->hDevNames;
}

void FreePrinterSetupHandles() {
  FreePrintHandle(gSetup.hDevMode);
  FreePrintHandle(gSetup.hDevNames);
  gSetup.hDevMode = gSetup.hDevNames = nullptr;
}

void CheckDefaultPrinterChange(const char* section) {
  if (!gDefaultPrinterChosen || gSetup.hDevNames == nullptr) return;
  // A null or empty section may concern anything, so it is checked like "windows"; other sections
  // are ignored.
  if (section != nullptr && *section != 0 && std::string(section) != "windows") return;
  char device[128] = {};
  GetProfileString("windows", "device", ",,,", device, sizeof device);
  std::string text = device;
  const size_t first = text.find(','), second = first == std::string::npos ? first : text.find(',', first + 1);
  // Takes the text between the first two commas: in "Laser,winspool,Ne01:" they are at 5 and 14,
  // so 8 characters from 6 give "winspool". Without a second comma the rest of the line is taken.
  const std::string driver = first == std::string::npos ? "" : text.substr(first + 1, second - first - 1);
  if (driver != DevNamesText(gSetup.hDevNames, 0)) FreePrinterSetupHandles();
}

void EnableAbortCancel(bool enable) {
  if (!gAbort || gAbort->window == nullptr) return;
  HWND cancel = GetDlgItem(gAbort->window, IDCANCEL);
  EnableWindow(cancel, enable ? TRUE : FALSE);
  // Escape and Enter reach Cancel again once it can be pressed.
  if (enable && GetActiveWindow() == gAbort->window && (GetFocus() == nullptr || !IsChild(gAbort->window, GetFocus())))
    SetFocus(cancel);
}
bool AbortDialogCancelled() { return gAbort && gAbort->cancelled; }
bool AbortDialogOpen() { return gAbort != nullptr; }
void SetAbortDialogText(const std::string& text) {
  if (!gAbort) return;
  // Stored before the message is sent, because the WM_USER handler reads the text from the state.
  gAbort->text = text;
  if (gAbort->window != nullptr) SendMessage(gAbort->window, WM_USER, 0, 0);
}

bool PollAbortDialog() {
  if (!gAbort) return false;
  PrintAbortProc(nullptr, 0);
  // Tested again because a message handled in the call above may have closed the box.
  return gAbort && gAbort->cancelled;
}
HWND AbortDialogWindow() { return gAbort ? gAbort->window : nullptr; }
