/*
 * Runs the print and print set-up dialogs for PrintDlg and writes what is confirmed into the
 * caller's record. PrintDlg checks the record, answers a request for the default printer without a
 * window, and otherwise makes a Session, which first creates the window and then runs it.
 * PrintDialogProc finds the Session by its window and hands it each message; OK has its numbers
 * checked, passes the caller's hook, then fills the record. The set-up button re-enters PrintDlg
 * for a nested Session. A script, when set, replaces the message loop; with neither script nor
 * display the dialog is cancelled.
 */
#include "platform/comdlg/PrintDialog.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/comdlg/CommonDialog.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Resource.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/ComboBox.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Edit.h"
#include "platform/user/Hook.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Static.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// PrintDlg resets this on entry, and the nested set-up dialog also goes through PrintDlg, so
// opening it clears whatever was held here.
DWORD gExtendedError = 0;
PrintDialogScript gScript;
// The file the last print to a file went to, offered the next time.
std::string gLastPrintFile;

// Text longer than 255 characters is cut to fit the buffer, which starts zeroed so that an item
// that writes nothing reads as empty.
std::string ItemText(HWND dialog, int id) {
  char buffer[256] = {};
  GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

// A whole number typed into a field, within the range; false for anything else.
bool ReadNumber(const std::string& text, long low, long high, long& value) {
  // Only spaces are trimmed, at both ends: " 12 " gives start 1 and end 2, so the substring is
  // "12". Text of nothing but spaces leaves no start and is refused.
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  size_t end = text.find_last_not_of(' ');
  const std::string digits = text.substr(start, end - start + 1);
  // Nine digits reach at most 999999999, which fits a 32-bit long, so strtol cannot overflow.
  // Signs, points and inner spaces are refused here as well, so "-5" and "1 2" fail before any
  // range test.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::strtol(digits.c_str(), nullptr, 10);
  // The number is stored even when it is out of range, so a caller may use it only after a true
  // answer.
  return value >= low && value <= high;
}


class Session;
// Maps a dialog window to its live Session. An entry is added at WM_INITDIALOG and removed by the
// destructor; a print dialog and its nested set-up dialog are both in it at the same time.
std::map<HWND, Session*>& Sessions() {
  static std::map<HWND, Session*> sessions;
  return sessions;
}
INT_PTR PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// One run of a dialog, in either form, and also the view of it that a script is given. Create must
// succeed before Run is called, and the caller's record must outlive the object because it is
// written on OK.
class Session final : public PrintDialogSession {
 public:
  Session(PRINTDLG* record, bool setup) : record_(record), setup_(setup) {
    printers_ = ListPrinterDevices();
    const std::string held = DevNamesText(record->hDevNames, 1);
    // The printer named in the record wins, and the default counts only when no name is held. With
    // "A" and a default "B", an empty name chooses index 1 and the name "A" chooses index 0.
    for (size_t i = 0; i < printers_.size(); ++i) {
      if ((!held.empty() && printers_[i].name == held) || (held.empty() && printers_[i].isDefault)) chosen_ = int(i);
    }
    ReadDevMode(record->hDevMode, mode_);
    output_ = DevNamesText(record->hDevNames, 2);
    // The hook pointer counts only with its own flag set; otherwise hook_ is null and the dialog
    // runs without one.
    hook_ = setup ? ((record->Flags & PD_ENABLESETUPHOOK) ? record->lpfnSetupHook : nullptr)
                  : ((record->Flags & PD_ENABLEPRINTHOOK) ? record->lpfnPrintHook : nullptr);
  }
  // Run destroys the window before this happens, so the messages of its destruction still find the
  // Session and reach the hook.
  ~Session() override { Sessions().erase(window_); }

  bool Create() {
    RegisterDialogClasses();
    // The caller's template is used only when both its flag and its name are given; otherwise the
    // built-in frame is used.
    const bool own = setup_ ? (record_->Flags & PD_ENABLESETUPTEMPLATE) && record_->lpSetupTemplateName != nullptr
                            : (record_->Flags & PD_ENABLEPRINTTEMPLATE) && record_->lpPrintTemplateName != nullptr;
    const char* title = setup_ ? "Print Setup" : "Print";
    if (own) {
      HRSRC found = FindResource(record_->hInstance, setup_ ? record_->lpSetupTemplateName : record_->lpPrintTemplateName,
                                 RT_DIALOG);
      if (found == nullptr) {
        gExtendedError = CDERR_FINDRESFAILURE;
        return false;
      }
      HGLOBAL loaded = LoadResource(record_->hInstance, found);
      window_ = CreateDialogIndirectParam(record_->hInstance, LockResource(loaded),
                                          SizeofResource(record_->hInstance, found), record_->hwndOwner,
                                          &PrintDialogProc, LPARAM(this));
      FreeResource(loaded);
    } else {
      // The template carries no items. AddStandardItems puts them in during WM_INITDIALOG, just as
      // it fills the gaps of a caller's template.
      const std::vector<uint8_t> bytes = BuildDialogTemplate(
          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 400, setup_ ? 200 : 220, title, {});
      // The Session travels as the creation parameter and comes back as the lParam of
      // WM_INITDIALOG, before this call has returned a window to store.
      window_ = CreateDialogIndirectParam(record_->hInstance, bytes.data(), bytes.size(), record_->hwndOwner,
                                          &PrintDialogProc, LPARAM(this));
    }
    if (window_ == nullptr) gExtendedError = CDERR_DIALOGFAILURE;
    return window_ != nullptr;
  }

  BOOL Run() {
    HWND owner = record_->hwndOwner;
    // An owner that was already disabled is left alone, so that it is not wrongly enabled at the
    // end.
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    if (gScript || DisplayDriverIsShown()) {
      ShowWindow(window_, SW_SHOW);
      UpdateWindow(window_);
    }
    if (gScript) {
      // The copy keeps the function alive while it runs, even if the script installs another one.
      // A nested set-up dialog calls the installed script again, with its own Session.
      PrintDialogScript script = gScript;
      script(*this);
    } else if (DisplayDriverIsShown()) {
      MSG msg{};
      while (!ended_ && IsWindow(window_)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
          // WM_QUIT was meant for the program's main loop. Taking it here without posting it again
          // would keep the program running.
          PostQuitMessage(int(msg.wParam));
          break;
        }
        if (CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
        if (!IsDialogMessage(window_, &msg)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
    }
    // Cancelling goes through the hook, which may answer the message itself and keep the dialog
    // open. The second test then ends the dialog by force, so nothing stays open past this point.
    if (!ended_) PressCancel();
    if (!ended_) End(false);
    // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
    // over the activation and another window would come forward instead.
    if (disableOwner) EnableWindow(owner, TRUE);
    if (IsWindow(window_)) DestroyWindow(window_);
    if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
    return accepted_ ? TRUE : FALSE;
  }

  // ---- the script's view
  bool IsSetup() const override { return setup_; }
  HWND Window() const override { return window_; }
  std::vector<std::string> Printers() const override {
    std::vector<std::string> names;
    for (const PrinterDevice& p : printers_) names.push_back(p.name);
    return names;
  }
  std::string ChosenPrinter() const override {
    return chosen_ >= 0 && chosen_ < int(printers_.size()) ? printers_[size_t(chosen_)].name : std::string();
  }
  void ChoosePrinter(const std::string& name) override {
    for (size_t i = 0; i < printers_.size(); ++i) {
      if (printers_[i].name != name) continue;
      const int list = setup_ ? kSetupPrinterList : kPrintPrinterList;
      // CB_SETCURSEL sends no notification of its own, so the CBN_SELCHANGE that a person's choice
      // would cause is sent by hand. Procedure then reads the new index back from the list.
      SendDlgItemMessage(window_, list, CB_SETCURSEL, i, 0);
      SendMessage(window_, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), LPARAM(GetDlgItem(window_, list)));
    }
  }
  void SetField(int id, const std::string& text) override { SetDlgItemText(window_, id, text.c_str()); }
  void Click(int id) override {
    if (HWND item = GetDlgItem(window_, id)) SendMessage(item, BM_CLICK, 0, 0);
  }
  bool IsChecked(int id) const override { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }
  // An item that is missing or hidden counts as not enabled, as a person could not use it either.
  bool IsEnabled(int id) const override {
    HWND item = GetDlgItem(window_, id);
    return item != nullptr && IsWindowEnabled(item) && IsWindowVisible(item);
  }
  // False can also mean that the dialog is still open: a number was refused, the hook kept the
  // message, or the file question was cancelled. Ended tells these apart from a closed dialog.
  bool PressOK() override {
    if (ended_) return accepted_;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(window_, IDOK)));
    return ended_ && accepted_;
  }
  void PressCancel() override {
    if (ended_) return;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(window_, IDCANCEL)));
  }
  bool Ended() const override { return ended_; }

  // The order matters: numbers are checked first, then the hook may answer, and only what it
  // leaves is handled here.
  INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      // The window is stored and entered in the map before the items are made, since
      // AddStandardItems works on window_ and the controls may send notifications while they are
      // filled.
      window_ = dialog;
      Sessions()[dialog] = this;
      AddStandardItems();
      // The hook gets the caller's record as lParam, not the Session, and finds the standard items
      // already in place to change.
      if (hook_ != nullptr) hook_(dialog, WM_INITDIALOG, wParam, LPARAM(record_));
      // Taken after the hook, so that a value it put into a field is the one restored after a bad
      // entry.
      for (int field : {kPrintCopiesField, kPrintFromField, kPrintToField}) goodText_[field] = ItemText(dialog, field);
      // Enter prints (or keeps the set-up) at once.
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE tells the dialog manager that the focus has been set here and must not be moved to
      // the first item.
      return FALSE;
    }
    // The hook sees OK only once the numbers have passed. Valid has stored them by then, so a
    // field the hook changes while handling OK no longer affects the result.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && !Valid()) return TRUE;
    if (hook_ != nullptr && message != WM_NCDESTROY) {
      const INT_PTR answer = hook_(dialog, message, wParam, lParam);
      // A non-zero answer ends the handling, except for WM_DESTROY, where the hook is told but
      // cannot take the message over.
      if (answer != 0 && message != WM_DESTROY) return answer;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    switch (id) {
      case IDOK: Accept(); return TRUE;
      case IDCANCEL: End(false); return TRUE;
      case kPrintSetupButton:
        if (!setup_) RunNestedSetup();
        return TRUE;
      case kPrintPrinterList:
      case kSetupPrinterList:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
          chosen_ = int(SendDlgItemMessage(window_, id, CB_GETCURSEL, 0, 0));
          // The output belonged to the printer chosen before, so it must not be carried over to
          // the new one.
          output_.clear();
          if (setup_) CheckRadioButton(window_, kPrintPagesRadio, kSetupSpecificRadio, kSetupSpecificRadio);
        }
        return TRUE;
      // The set-up dialog reuses these ids with other meanings: All is portrait, Selection is
      // landscape and Pages is the default printer. Each CheckRadioButton range therefore covers
      // one group, so changing the orientation leaves the printer choice as it is. The buttons are
      // not automatic ones, so the mark has to be moved here.
      case kPrintAllRadio:
      case kPrintSelectionRadio:
      case kPrintPagesRadio:
        if (setup_ && id == kPrintPagesRadio) {
          CheckRadioButton(window_, kPrintPagesRadio, kSetupSpecificRadio, id);
          for (size_t i = 0; i < printers_.size(); ++i) {
            if (!printers_[i].isDefault) continue;
            SendDlgItemMessage(window_, kSetupPrinterList, CB_SETCURSEL, i, 0);
            // Set directly, because CB_SETCURSEL does not come back as a CBN_SELCHANGE.
            chosen_ = int(i);
          }
        } else {
          CheckRadioButton(window_, kPrintAllRadio, setup_ ? kPrintSelectionRadio : kPrintPagesRadio, id);
        }
        return TRUE;
      case kSetupSpecificRadio:
        if (setup_) CheckRadioButton(window_, kPrintPagesRadio, kSetupSpecificRadio, id);
        return TRUE;
      case kPrintToFileBox:
        CheckDlgButton(window_, id, IsChecked(id) ? BST_UNCHECKED : BST_CHECKED);
        return TRUE;
      default: return FALSE;
    }
  }

 private:
  // Positions and sizes go straight to CreateWindowEx, so they are pixels of the client area and
  // not dialog units.
  struct Item {
    int id;
    const char* className;
    const char* text;
    int x, y, w, h;
    DWORD style;
  };

  void AddStandardItems() {
    static const Item printItems[] = {
        {1093, kStaticClassName, "&Printer:", 8, 10, 60, 14, SS_LEFT},
        {kPrintPrinterList, kComboBoxClassName, "", 70, 8, 220, 120, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
        {kPrintSetupButton, kButtonClassName, "&Setup...", 300, 8, 90, 23, WS_TABSTOP},
        {1072, kButtonClassName, "Print range", 8, 40, 282, 78, BS_GROUPBOX},
        {kPrintAllRadio, kButtonClassName, "&All", 16, 56, 120, 16, WS_TABSTOP | BS_RADIOBUTTON},
        {kPrintSelectionRadio, kButtonClassName, "S&election", 16, 74, 120, 16, BS_RADIOBUTTON},
        {kPrintPagesRadio, kButtonClassName, "Pa&ges", 16, 92, 70, 16, BS_RADIOBUTTON},
        {kPrintFromLabel, kStaticClassName, "&from:", 90, 94, 36, 14, SS_LEFT},
        {kPrintFromField, kEditClassName, "", 128, 90, 50, 20, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {kPrintToLabel, kStaticClassName, "&to:", 186, 94, 24, 14, SS_LEFT},
        {kPrintToField, kEditClassName, "", 212, 90, 50, 20, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {1092, kStaticClassName, "&Copies:", 8, 128, 60, 14, SS_LEFT},
        {kPrintCopiesField, kEditClassName, "", 70, 124, 50, 20, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {IDOK, kButtonClassName, "OK", 300, 40, 90, 23, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {IDCANCEL, kButtonClassName, "Cancel", 300, 70, 90, 23, WS_TABSTOP},
    };
    static const Item setupItems[] = {
        {1074, kButtonClassName, "Printer", 8, 6, 282, 72, BS_GROUPBOX},
        {kPrintPagesRadio, kButtonClassName, "&Default printer", 16, 22, 200, 16, WS_TABSTOP | BS_RADIOBUTTON},
        {kSetupSpecificRadio, kButtonClassName, "Specific &printer:", 16, 40, 200, 16, BS_RADIOBUTTON},
        {kSetupPrinterList, kComboBoxClassName, "", 34, 56, 246, 120, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
        {1073, kButtonClassName, "Orientation", 8, 84, 110, 58, BS_GROUPBOX},
        {kPrintAllRadio, kButtonClassName, "Po&rtrait", 16, 100, 96, 16, WS_TABSTOP | BS_RADIOBUTTON},
        {kPrintSelectionRadio, kButtonClassName, "&Landscape", 16, 118, 96, 16, BS_RADIOBUTTON},
        {1088, kStaticClassName, "Paper si&ze:", 126, 88, 100, 14, SS_LEFT},
        {kSetupPaperList, kComboBoxClassName, "", 126, 104, 164, 80, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
        {IDOK, kButtonClassName, "OK", 300, 8, 90, 23, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {IDCANCEL, kButtonClassName, "Cancel", 300, 38, 90, 23, WS_TABSTOP},
    };
    HFONT font = reinterpret_cast<HFONT>(SendMessage(window_, WM_GETFONT, 0, 0));
    auto add = [&](const Item& item) {
      // An item that the caller's template already has is kept as it is, and only missing ids are
      // created.
      if (GetDlgItem(window_, item.id) != nullptr) return;
      HWND control = CreateWindowEx(0, item.className, item.text, WS_CHILD | WS_VISIBLE | item.style, item.x, item.y,
                                    item.w, item.h, window_, reinterpret_cast<HMENU>(uintptr_t(item.id)), nullptr,
                                    nullptr);
      if (control != nullptr) SendMessage(control, WM_SETFONT, WPARAM(font), 0);
    };
    if (setup_) {
      for (const Item& item : setupItems) add(item);
    } else {
      for (const Item& item : printItems) add(item);
    }
    const int list = setup_ ? kSetupPrinterList : kPrintPrinterList;
    // The boxes made here are unsorted, so a list index is also an index into printers_. The
    // handlers of the selection and of the default printer rely on this.
    for (const PrinterDevice& p : printers_) SendDlgItemMessage(window_, list, CB_ADDSTRING, 0, LPARAM(p.name.c_str()));
    SendDlgItemMessage(window_, list, CB_SETCURSEL, WPARAM(chosen_ < 0 ? 0 : chosen_), 0);
    if (setup_) {
      const bool isDefault = chosen_ >= 0 && printers_[size_t(chosen_)].isDefault;
      CheckRadioButton(window_, kPrintPagesRadio, kSetupSpecificRadio, isDefault ? kPrintPagesRadio : kSetupSpecificRadio);
      const bool landscape = (mode_.dmFields & DM_ORIENTATION) && mode_.dmOrientation == DMORIENT_LANDSCAPE;
      CheckRadioButton(window_, kPrintAllRadio, kPrintSelectionRadio, landscape ? kPrintSelectionRadio : kPrintAllRadio);
      SendDlgItemMessage(window_, kSetupPaperList, CB_ADDSTRING, 0, LPARAM("The printer's paper"));
      SendDlgItemMessage(window_, kSetupPaperList, CB_ADDSTRING, 0, LPARAM("Letter (8.5 x 11 in)"));
      SendDlgItemMessage(window_, kSetupPaperList, CB_ADDSTRING, 0, LPARAM("A4 (210 x 297 mm)"));
      // The index is the row of the list: 0 for the printer's own paper, 1 for Letter, 2 for A4.
      // Any other size shows row 0. Accept maps the rows back the same way, so A4 shows as 2 and
      // is stored as A4 again.
      const int paper = !(mode_.dmFields & DM_PAPERSIZE) ? 0 : mode_.dmPaperSize == DMPAPER_LETTER ? 1
                        : mode_.dmPaperSize == DMPAPER_A4                                       ? 2
                                                                                                : 0;
      SendDlgItemMessage(window_, kSetupPaperList, CB_SETCURSEL, WPARAM(paper), 0);
      return;
    }
    // A count of zero copies is shown as 1, the lowest number Valid accepts; page numbers of zero
    // leave their fields empty.
    SetDlgItemText(window_, kPrintCopiesField, std::to_string(record_->nCopies > 0 ? record_->nCopies : 1).c_str());
    if (record_->nFromPage > 0) SetDlgItemText(window_, kPrintFromField, std::to_string(record_->nFromPage).c_str());
    if (record_->nToPage > 0) SetDlgItemText(window_, kPrintToField, std::to_string(record_->nToPage).c_str());
    // When both flags are set, the page range wins over the selection.
    const int range = (record_->Flags & PD_PAGENUMS)   ? kPrintPagesRadio
                      : (record_->Flags & PD_SELECTION) ? kPrintSelectionRadio
                                                        : kPrintAllRadio;
    CheckRadioButton(window_, kPrintAllRadio, kPrintPagesRadio, range);
    if (record_->Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(window_, kPrintSelectionRadio), FALSE);
    if (record_->Flags & PD_NOPAGENUMS) {
      for (int id : {kPrintPagesRadio, kPrintFromField, kPrintToField, kPrintFromLabel, kPrintToLabel})
        EnableWindow(GetDlgItem(window_, id), FALSE);
    }
  }

  // The typed numbers, with one message box for the first that is wrong.
  bool Valid() {
    // The set-up form has no number fields, so there is nothing to check.
    if (setup_) return true;
    // One message box, then the field's value before the bad one,
    // selected for the next try.
    auto refuse = [&](int field, const char* text) {
      // For example, typing 0 over a copies count of 1 brings the box, then puts the 1 back with
      // all its text selected, so the next key replaces it. The false answer is what keeps the
      // dialog open.
      MessageBox(window_, text, setup_ ? "Print Setup" : "Print", MB_OK | MB_ICONEXCLAMATION);
      HWND item = GetDlgItem(window_, field);
      SetDlgItemText(window_, field, goodText_[field].c_str());
      SetFocus(item);
      SendMessage(item, EM_SETSEL, 0, -1);
      return false;
    };
    long value = 0;
    if (!ReadNumber(ItemText(window_, kPrintCopiesField), 1, 9999, value))
      return refuse(kPrintCopiesField, "Enter a number of copies from 1 to 9999.");
    // The limits of 9999 and 32767 both fit a WORD, so these conversions lose nothing.
    copies_ = WORD(value);
    // Each field is remembered as soon as it passes, so a wrong page number later does not undo a
    // good number of copies.
    goodText_[kPrintCopiesField] = ItemText(window_, kPrintCopiesField);
    // Page numbers are demanded only when the page range is chosen and its fields are enabled;
    // otherwise they may be empty or hold anything.
    if (IsChecked(kPrintPagesRadio) && IsWindowEnabled(GetDlgItem(window_, kPrintFromField))) {
      if (!ReadNumber(ItemText(window_, kPrintFromField), 1, 32767, value))
        return refuse(kPrintFromField, "Enter a page number from 1 to 32767.");
      from_ = WORD(value);
      goodText_[kPrintFromField] = ItemText(window_, kPrintFromField);
      if (!ReadNumber(ItemText(window_, kPrintToField), 1, 32767, value))
        return refuse(kPrintToField, "Enter a page number from 1 to 32767.");
      to_ = WORD(value);
      goodText_[kPrintToField] = ItemText(window_, kPrintToField);
    }
    return true;
  }

  void Accept() {
    if (chosen_ < 0 || chosen_ >= int(printers_.size())) return End(false);
    const PrinterDevice& printer = printers_[size_t(chosen_)];
    if (setup_) {
      // The field bits mark the two values as set; without them AddStandardItems would ignore both
      // and show portrait and the printer's own paper.
      mode_.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
      mode_.dmOrientation = IsChecked(kPrintSelectionRadio) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      const LRESULT paper = SendDlgItemMessage(window_, kSetupPaperList, CB_GETCURSEL, 0, 0);
      mode_.dmPaperSize = paper == 1 ? DMPAPER_LETTER : paper == 2 ? DMPAPER_A4 : 0;
    } else if (printer.toFile) {
      // The file that takes the PostScript, asked for each time; the last
      // one is offered, and an existing file is replaced only when the
      // person says so.
      char path[MAX_PATH] = "print.ps";
      // The file already held for this printer comes first, then the last one printed to, then
      // "print.ps". A path that would not fit with its terminator is passed over, and the copy
      // includes that terminator.
      const std::string& offered = !output_.empty() ? output_ : gLastPrintFile;
      if (!offered.empty() && offered.size() < sizeof path) std::memcpy(path, offered.c_str(), offered.size() + 1);
      OPENFILENAME ask;
      ask.hwndOwner = window_;
      // The terminator the compiler adds after the last "\0" forms the empty text that ends the
      // filter list.
      ask.lpstrFilter = "PostScript (*.PS)\0*.ps\0All Files (*.*)\0*.*\0";
      ask.lpstrFile = path;
      ask.nMaxFile = sizeof path;
      ask.lpstrTitle = "Print to File";
      ask.lpstrDefExt = "ps";
      ask.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
      // Cancelling the file question returns to the print dialog, which stays open. Nothing has
      // been written to the record yet, so it is still as the caller gave it.
      if (!GetSaveFileName(&ask)) return;
      output_ = path;
      gLastPrintFile = output_;
    }
    std::strncpy(mode_.dmDeviceName, printer.name.c_str(), sizeof mode_.dmDeviceName - 1);
    mode_.dmSize = sizeof(DEVMODE);
    // On OK the record's old handles are freed and replaced, so copies of them that the caller
    // kept are no longer valid. A cancelled dialog leaves them untouched.
    FreePrintHandle(record_->hDevMode);
    record_->hDevMode = MakeDevMode(mode_);
    FreePrintHandle(record_->hDevNames);
    record_->hDevNames = MakeDevNames(printer.name, output_, printer.isDefault);
    if (!setup_) {
      record_->nCopies = copies_;
      // Both range bits are cleared first, so a range the caller passed in does not survive a
      // different choice. The record's page numbers change only when pages were chosen.
      record_->Flags &= ~(PD_PAGENUMS | PD_SELECTION);
      if (IsChecked(kPrintPagesRadio)) record_->Flags |= PD_PAGENUMS, record_->nFromPage = from_, record_->nToPage = to_;
      if (IsChecked(kPrintSelectionRadio)) record_->Flags |= PD_SELECTION;
      if (record_->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        // A device context is made only on request, and PD_RETURNDC wins when both flags are set.
        record_->hDC = (record_->Flags & PD_RETURNDC) ? CreateDC("WINSPOOL", printer.name.c_str(), output_.c_str(), &mode_)
                                                      : CreateIC("WINSPOOL", printer.name.c_str(), output_.c_str(), &mode_);
        if (record_->hDC == nullptr) gExtendedError = PDERR_CREATEICFAILURE;
      }
    }
    End(true);
  }

  // The set-up dialog opened from the print dialog: what it confirms becomes
  // this dialog's printer.
  void RunNestedSetup() {
    // The set-up works on a copy, so the caller's record does not change until this dialog is
    // itself confirmed. The device flags are removed because no device context is wanted from the
    // set-up.
    PRINTDLG setup = *record_;
    setup.hwndOwner = window_;
    setup.Flags = (record_->Flags & ~(PD_RETURNDC | PD_RETURNIC)) | PD_PRINTSETUP;
    // The copy must not share the caller's handle: the nested OK frees the one it is given. The
    // names are a new block for the same reason, and whatever the copy holds afterwards is freed
    // below.
    setup.hDevMode = nullptr;
    setup.hDevNames = MakeDevNames(ChosenPrinter(), output_, false);
    if (PrintDlg(&setup)) {
      const std::string chosen = DevNamesText(setup.hDevNames, 1);
      ReadDevMode(setup.hDevMode, mode_);
      for (size_t i = 0; i < printers_.size(); ++i)
        if (printers_[i].name == chosen) chosen_ = int(i), SendDlgItemMessage(window_, kPrintPrinterList, CB_SETCURSEL, i, 0);
      output_.clear();
    }
    FreePrintHandle(setup.hDevMode);
    FreePrintHandle(setup.hDevNames);
    SendMessage(window_, WM_ACTIVATE, WA_ACTIVE, 0);
  }

  // Only marks the result and hides the window. Destroying it is left to Run, because this is
  // called from within the window's own message handling.
  void End(bool accepted) {
    accepted_ = accepted;
    ended_ = true;
    if (IsWindow(window_)) ShowWindow(window_, SW_HIDE);
  }

  PRINTDLG* record_;
  bool setup_;
  LPPRINTHOOKPROC hook_ = nullptr;
  HWND window_ = nullptr;
  std::vector<PrinterDevice> printers_;
  // Index into printers_, or -1 while no printer is matched.
  int chosen_ = -1;
  DEVMODE mode_;
  // The output text stored with the printer's name; for a printer that prints to a file, Accept
  // puts the chosen path here.
  std::string output_;
  WORD copies_ = 1, from_ = 0, to_ = 0;
  // The text of each number field before a bad value was typed into it.
  std::map<int, std::string> goodText_;
  bool ended_ = false;
  bool accepted_ = false;
};

// Messages that arrive before WM_INITDIALOG, or after the Session is gone, find no entry and get
// FALSE, which leaves them to the default handling.
INT_PTR PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Session* session = nullptr;
  if (message == WM_INITDIALOG) {
    session = reinterpret_cast<Session*>(lParam);
  } else {
    auto it = Sessions().find(dialog);
    session = it != Sessions().end() ? it->second : nullptr;
  }
  return session != nullptr ? session->Procedure(dialog, message, wParam, lParam) : FALSE;
}

}  // namespace

BOOL PrintDlg(PRINTDLG* record) {
  gExtendedError = 0;
  if (record == nullptr || record->lStructSize != 66) {
    gExtendedError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  const std::vector<PrinterDevice> printers = ListPrinterDevices();
  if (printers.empty()) {
    gExtendedError = PDERR_NODEFAULTPRN;
    return FALSE;
  }
  // No dialog is shown. Both handles must be null on entry, since they are filled with new blocks
  // and old ones would be lost.
  if (record->Flags & PD_RETURNDEFAULT) {
    if (record->hDevMode != nullptr || record->hDevNames != nullptr) {
      gExtendedError = PDERR_DNDMMISMATCH;
      return FALSE;
    }
    // The first printer stands in when none is marked as the default.
    const PrinterDevice* chosen = &printers.front();
    for (const PrinterDevice& p : printers)
      if (p.isDefault) chosen = &p;
    DEVMODE mode;
    std::strncpy(mode.dmDeviceName, chosen->name.c_str(), sizeof mode.dmDeviceName - 1);
    mode.dmSize = sizeof(DEVMODE);
    record->hDevMode = MakeDevMode(mode);
    record->hDevNames = MakeDevNames(chosen->name, "", true);
    return TRUE;
  }
  auto session = std::make_unique<Session>(record, (record->Flags & PD_PRINTSETUP) != 0);
  // Create has already set the extended error when it fails.
  if (!session->Create()) return FALSE;
  return session->Run();
}

DWORD PrintDlgExtendedError() { return gExtendedError; }
// An empty script takes the current one out, and later dialogs are again worked at the display or
// cancelled.
void SetPrintDialogScript(PrintDialogScript script) { gScript = std::move(script); }
