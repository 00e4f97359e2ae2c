/*
 * Runs the modal dialog that picks the share of memory and two scratch disks, then stores the
 * choices on OK. RunMemoryPreferencesDialog keeps a DialogState on its stack and hands it to
 * MemoryDialogProc through the WM_INITDIALOG parameter; later messages reach it through gState.
 * The percentage lives in state.percent, and the edit field, the scroll bar and the memory-used
 * text are refreshed from it whichever control the user moves. Kinds 1 and 2 show the disk lists
 * without the memory part, so the percentage code is guarded by kind 0. Cancelling stores nothing.
 */
#include "appframe/MemoryPreferencesDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/prefs/GeneralPreferences.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/Resource.h"
#include "platform/shell32/WinHelp.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Dialog.h"
#include "platform/user/Edit.h"
#include "platform/user/MessageBox.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/Help.h"
#include "appframe/IdleTick.h"
#include "appframe/MessageFilterHook.h"
#include "appframe/ModalDialog.h"
#include "appframe/PositionWindow.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/IniFlags.h"
#include "toolbox/MemorySettings.h"
#include "toolbox/ResourceManager.h"

namespace {

// The extended keyboard interface of drop-down lists (Down opens the list).
constexpr UINT CB_SETEXTENDEDUI = 0x0155;

constexpr unsigned kKilobytesSuffix = 32;
constexpr unsigned kFirstDiskDefault = 72;
constexpr unsigned kSecondDiskDefault = 73;
constexpr int kAllowNetworkScratchFlag = 12;
constexpr int kAllowRemovableScratchFlag = 13;
constexpr int kLongestPercentText = 32;

// Belongs to one run of the dialog. The defaults of minimum, percent and availableKilobytes are
// replaced by InitDialog for kind 0 and are not used for the other kinds.
struct DialogState {
  int kind = 0;
  int minimum = 100;
  int percent = 50;
  int32_t availableKilobytes = 0;
  bool settingText = false;  // the program, not the user, is changing item 278
};

// Null until the first WM_INITDIALOG, so handlers that can run earlier test it.
// RunMemoryPreferencesDialog puts the previous value back afterwards, since the state it points to
// dies with that call.
DialogState* gState = nullptr;

// Gives an empty string when there is no library or no such string; longer text is cut at 255
// characters.
std::string FirstLibraryText(unsigned id) {
  char text[256] = {};
  if (HMODULE library = FirstResourceLibrary()) LoadString(library, id, text, sizeof text);
  return text;
}

std::string KilobytesText(int64_t kilobytes) {
  char number[32];
  std::snprintf(number, sizeof number, "%ld", long(kilobytes));
  return number + FirstLibraryText(kKilobytesSuffix);
}

// Drive numbers count from 1, so 3 asks about "C:\". Network and removable drives depend on their
// INI flags, and types not listed here, fixed disks among them, are accepted.
bool AcceptsVolume(int16_t drive) {
  if (drive < 1 || drive > 26) return false;
  const char root[4] = {char('A' + drive - 1), ':', '\\', 0};
  switch (GetDriveType(root)) {
    case DRIVE_NO_ROOT_DIR:
    case DRIVE_CDROM: return false;
    case DRIVE_REMOTE: return GetIniFlag(kAllowNetworkScratchFlag) != 0;
    case DRIVE_REMOVABLE: return GetIniFlag(kAllowRemovableScratchFlag) != 0;
    default: return true;
  }
}

// Item 0 is the default choice and stays selected when nothing is stored or the stored volume is
// no longer offered. SelectedDisk relies on this by reading index 0 as "no name".
void FillDiskList(HWND dialog, int item, unsigned firstItemString, const CountedString& stored) {
  SendDlgItemMessage(dialog, item, CB_SETEXTENDEDUI, TRUE, 0);
  SendDlgItemMessage(dialog, item, CB_RESETCONTENT, 0, 0);
  const std::string first = FirstLibraryText(firstItemString);
  SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first.c_str()));
  int selected = 0;
  if (const auto& volumes = GetMemoryDialogServices().scratchVolumes) {
    for (const ScratchVolumeCandidate& volume : volumes()) {
      if (volume.name.empty() || !AcceptsVolume(volume.drive)) continue;
      const LRESULT index =
          SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(volume.name.c_str()));
      // Testing selected == 0 makes the first match win when two volumes share a name.
      if (index >= 0 && !stored.IsEmpty() && selected == 0 && stored == volume.name) selected = int(index);
    }
  }
  SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(selected), 0);
}

// The selected volume's name; the first item, or none selected, gives none.
CountedString SelectedDisk(HWND dialog, int item) {
  const LRESULT index = SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0);
  // Covers both the default item (0) and CB_ERR (-1).
  if (index <= 0) return {};
  char text[256] = {};
  const LRESULT length = SendDlgItemMessage(dialog, item, CB_GETLBTEXTLEN, WPARAM(index), 0);
  // CB_GETLBTEXT takes no buffer size, so the length must be checked first; 255 characters still
  // leave room for the terminator.
  if (length < 0 || length >= LRESULT(sizeof text)) return {};
  SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
  return CountedString(text);
}

// The product is formed in 64 bits because 100 times a large kilobyte count would overflow 32.
// With 50 percent of 65536 KB it shows 32768.
void ShowMemoryUsed(HWND dialog, const DialogState& state) {
  SetDlgItemText(dialog, kMemoryUsedItem,
                 KilobytesText(int64_t(state.percent) * state.availableKilobytes / 100).c_str());
}

// A new percentage from the scroll bar: the field shows it selected and
// takes the focus.
void ShowPercent(HWND dialog, DialogState& state) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", state.percent);
  // SetDlgItemText sends EN_CHANGE before it returns. The flag stops MemoryDialogProc from
  // treating this as typing and running PercentTyped.
  state.settingText = true;
  SetDlgItemText(dialog, kUsagePercentItem, number);
  state.settingText = false;
  SendDlgItemMessage(dialog, kUsagePercentItem, EM_SETSEL, 0, -1);
  SetScrollPos(GetDlgItem(dialog, kUsageScrollItem), SB_CTL, 100 - state.percent, TRUE);
  ShowMemoryUsed(dialog, state);
  SetFocus(GetDlgItem(dialog, kUsagePercentItem));
}

// The field's text as a percentage the dialog accepts, else -1.
int ParsePercent(const char* text, int minimum) {
  if (text[0] == 0) return -1;
  int value = 0;
  for (const char* c = text; *c != 0; ++c) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
    // Stopping inside the loop keeps a long run of digits from overflowing value.
    if (value > 100) return -1;
  }
  return value >= minimum ? value : -1;
}

void InitDialog(HWND dialog, DialogState& state) {
  const PreferencesRecord& preferences = CurrentPreferences();
  FillDiskList(dialog, kFirstScratchItem, kFirstDiskDefault, preferences.firstScratchVolume);
  FillDiskList(dialog, kSecondScratchItem, kSecondDiskDefault, preferences.secondScratchVolume);
  if (state.kind == 0) {
    const RecordedMemory& recorded = GetRecordedMemory();
    state.availableKilobytes = recorded.availableKilobytes;
    state.minimum = MinimumMemoryUsagePercent(state.availableKilobytes);
    // A recorded percentage below the minimum is raised here. Accept then sees a difference and
    // stores the raised value even if the user touched nothing.
    state.percent = std::clamp(recorded.percent, state.minimum, 100);
    SetDlgItemText(dialog, kAvailableMemoryItem, KilobytesText(state.availableKilobytes).c_str());
    char number[16];
    std::snprintf(number, sizeof number, "%d", state.percent);
    state.settingText = true;
    SetDlgItemText(dialog, kUsagePercentItem, number);
    state.settingText = false;
    SendDlgItemMessage(dialog, kUsagePercentItem, EM_LIMITTEXT, 3, 0);
    HWND bar = GetDlgItem(dialog, kUsageScrollItem);
    // With a minimum of 100 there is nothing to choose, and the scroll range would be empty.
    if (state.minimum >= 100) {
      EnableWindow(GetDlgItem(dialog, kUsagePercentItem), FALSE);
      EnableWindow(bar, FALSE);
    } else {
      // The bar runs from 100 percent at the top to the minimum at the bottom.
      SetScrollRange(bar, SB_CTL, 0, 100 - state.minimum, FALSE);
      // Position is 100 minus the percentage: with a minimum of 20 the range is 0 to 80, and 70
      // percent sits at 30.
      SetScrollPos(bar, SB_CTL, 100 - state.percent, TRUE);
    }
    ShowMemoryUsed(dialog, state);
  }
  PositionWindow(dialog, kPositionCaptionOffset | kPositionCentreHorizontally | kPositionCentreVertically);
  SetHookedDialogWindow(dialog);
}

// The top of the bar is 100 percent, so a line up raises the value. Steps past either end beep and
// change nothing, while a thumb position is clamped: thumb 30 gives 70 percent. Other codes, such
// as paging, are ignored.
void Scroll(HWND dialog, DialogState& state, int code, int thumb) {
  switch (code) {
    case SB_LINEUP:
      if (state.percent >= 100) {
        MessageBeep(0);
        return;
      }
      ++state.percent;
      break;
    case SB_LINEDOWN:
      if (state.percent <= state.minimum) {
        MessageBeep(0);
        return;
      }
      --state.percent;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      state.percent = 100 - thumb;
      if (state.percent < state.minimum) {
        MessageBeep(0);
        state.percent = state.minimum;
      }
      state.percent = std::min(state.percent, 100);
      break;
    default: return;
  }
  ShowPercent(dialog, state);
}

// Runs on each edit by the user. Text that ParsePercent refuses leaves state.percent at the last
// accepted value, which is what Accept would store. The field is not rewritten on success, so the
// caret stays where the user is typing.
void PercentTyped(HWND dialog, DialogState& state) {
  char text[kLongestPercentText + 1] = {};
  GetDlgItemText(dialog, kUsagePercentItem, text, sizeof text);
  const int value = ParsePercent(text, state.minimum);
  if (value < 0) {
    SetFocus(GetDlgItem(dialog, kUsagePercentItem));
    MessageBeep(0);
    return;
  }
  state.percent = value;
  SetScrollPos(GetDlgItem(dialog, kUsageScrollItem), SB_CTL, 100 - value, TRUE);
  ShowMemoryUsed(dialog, state);
}

void Accept(HWND dialog, const DialogState& state) {
  if (state.kind == 0 && state.percent != GetRecordedMemory().percent) {
    RecordMemoryUsagePercent(state.percent);
    SetMemoryUsagePercent(state.percent);
  }
  // Works on a copy of the current record, so the preferences this dialog does not show keep their
  // values.
  PreferencesRecord preferences = CurrentPreferences();
  preferences.firstScratchVolume = SelectedDisk(dialog, kFirstScratchItem);
  preferences.secondScratchVolume = SelectedDisk(dialog, kSecondScratchItem);
  ApplyPreferences(preferences);
  EndDialog(dialog, IDOK);
}

INT_PTR MemoryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      gState = reinterpret_cast<DialogState*>(lParam);
      InitDialog(dialog, *gState);
      return TRUE;
    case WM_ACTIVATE:
      // InitDialog registers the dialog first; this registers it again whenever it regains
      // activation, for instance after another window had it.
      if (LOWORD(wParam) != WA_INACTIVE) SetHookedDialogWindow(dialog);
      return FALSE;
    case WM_VSCROLL:
      if (gState != nullptr && gState->kind == 0 && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kUsageScrollItem)
        Scroll(dialog, *gState, LOWORD(wParam), int16_t(HIWORD(wParam)));
      return TRUE;
    case WM_COMMAND:
      if (gState == nullptr) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: Accept(dialog, *gState); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kUsagePercentItem:
          // Skips changes made by ShowPercent and InitDialog, which set settingText around their
          // own writes.
          if (HIWORD(wParam) == EN_CHANGE && !gState->settingText && gState->kind == 0)
            PercentTyped(dialog, *gState);
          return TRUE;
        default: return FALSE;
      }
    case WM_KEYDOWN:
      if (wParam != VK_F1) return FALSE;
      ShowHelp(dialog, HELP_CONTEXT, kMemoryDialogHelpTopic);
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      if (!IsWindows95()) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // The brush belongs to the system and must not be deleted. For the colour messages a dialog
      // procedure returns the brush itself as its result.
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default: return FALSE;
  }
}

// What the dialog changes around itself while it runs, given back also when
// a failure passes.
class DialogBracket {
 public:
  // Disabling the floating windows also reports whether they already were disabled. The destructor
  // uses that answer, so a dialog opened while another holds them disabled does not enable them
  // too early.
  explicit DialogBracket(bool holdIdle) : holdIdle_(holdIdle), floatingWasDisabled_(EnableFloatingWindows(false)) {
    hookInstalled_ = InstallMessageFilterHook();
    if (holdIdle_) SetSystemDialogUp(true);
  }
  ~DialogBracket() {
    if (holdIdle_) SetSystemDialogUp(false);
    // Removes the hook only if this bracket installed it.
    if (hookInstalled_) RemoveMessageFilterHook();
    EnableFloatingWindows(!floatingWasDisabled_);
  }
  DialogBracket(const DialogBracket&) = delete;
  DialogBracket& operator=(const DialogBracket&) = delete;

 private:
  bool holdIdle_;
  bool floatingWasDisabled_;
  bool hookInstalled_ = false;
};

}  // namespace

// One shared object, built on the first call. It is returned by reference so that the engine can
// register its volume list in it.
MemoryDialogServices& GetMemoryDialogServices() {
  static MemoryDialogServices services;
  return services;
}

int MinimumMemoryUsagePercent(int32_t availableKilobytes) {
  if (availableKilobytes <= 0) return 100;
  // 102400 is 100 times 1024 KB, and adding the divisor less one rounds up. For 8192 KB, 110591 /
  // 8192 gives 13 percent, or 1064 KB; 12 percent would fall short at 983. Below 1024 KB the
  // result is capped at 100. The sum is 64-bit so a large count cannot overflow.
  return int(std::min<int64_t>((102400 + int64_t(availableKilobytes) - 1) / availableKilobytes, 100));
}

int RunMemoryPreferencesDialog(int kind) {
  // kind indexes kTemplates below, so it must be checked first.
  if (kind < 0 || kind > 2) return kind;
  static constexpr int16_t kTemplates[] = {kMemoryDialogTemplate, kScratchDialogTemplate,
                                           kScratchShortDialogTemplate};
  // May live on the stack because DialogBoxParam does not return until the dialog has closed.
  DialogState state;
  state.kind = kind;
  DialogState* saved = gState;
  DialogBracket bracket(kind != 0);
  HWND owner = GetModalDialogWindow();
  // A window that has since been destroyed cannot own the dialog, so the frame takes its place.
  if (owner == nullptr || !IsWindow(owner)) owner = GetFrameWindow();
  const INT_PTR result = DialogBoxParam(FirstResourceLibrary(), MAKEINTRESOURCE(kTemplates[kind]), owner,
                                        &MemoryDialogProc, reinterpret_cast<LPARAM>(&state));
  gState = saved;
  return int(result);
}
