/*
 * Runs the Open and Save file dialogs on a caller's OPENFILENAME. RunFileDialog makes a Session,
 * whose Create builds the window; WM_INITDIALOG carries the Session in lParam, AddStandardItems
 * enters it in Sessions, and later messages find it there. Run then lets the script or the
 * display's messages drive the dialog until End sets ended_ and accepted_. Button presses from
 * either source arrive as WM_COMMAND in Command, and OK leads to Accept, which checks the typed
 * name and writes the result into the record.
 */
#include "platform/comdlg/CommonDialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Resource.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Edit.h"
#include "platform/user/OwnerDraw.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Hook.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/RectPainting.h"
#include "platform/user/Static.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// Cleared at the start of each run, so a FALSE answer with 0 here means a plain cancel and not a
// failure.
DWORD gExtendedError = 0;
// While this is set it drives the dialogs in place of the display's input.
FileDialogScript gScript;

std::string TextOf(HWND window) {
  const int length = GetWindowTextLength(window);
  // One character more than the length makes room for the terminator; the resize below then cuts
  // the text to what was really copied.
  std::string text(size_t(length) + 1, '\0');
  GetWindowText(window, text.data(), length + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string ListText(HWND list, int index) {
  const LRESULT length = SendMessage(list, LB_GETTEXTLEN, WPARAM(index), 0);
  // A negative length is the list's error answer, as for an index it does not have, and must not
  // be used as a size.
  if (length < 0) return {};
  std::string text(size_t(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool IsFolder(const std::string& path) {
  // "Q:" alone names the drive's root here.
  const std::string asked = path.size() == 2 && path[1] == ':' ? path + "\\" : path;
  const DWORD attributes = GetFileAttributes(asked.c_str());
  // The invalid value has all its bits set, the directory bit too, so it has to be ruled out
  // before that bit is tested.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
std::string CurrentDirectory() {
  // The zeroed buffer makes the answer an empty string if nothing is written to it.
  char buffer[MAX_PATH] = {};
  GetCurrentDirectory(sizeof buffer, buffer);
  return buffer;
}
bool IsAbsolute(const std::string& name) {
  // Looks at the first two characters only: a colon in second place or two leading backslashes. A
  // name with a single leading backslash is not absolute here; FullPath puts the drive before it.
  return (name.size() >= 2 && name[1] == ':') || (name.size() >= 2 && name[0] == '\\' && name[1] == '\\');
}
bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }
// A folder as the dialog keeps it: normal, with a final backslash only at a
// drive's root (Q:\).
std::string FolderForm(std::string folder) {
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  // The length test keeps the backslash of "Q:\", which is exactly 3 long, while "Q:\art\" becomes
  // "Q:\art".
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}
std::string InFolder(const std::string& folder, const std::string& name) {
  // A drive's root already ends in a backslash: "Q:\" and "a" give "Q:\a", "Q:\art" and "a" give
  // "Q:\art\a".
  return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Takes the patterns apart at the semicolons, "*.bmp;*.gif" being tried as "*.bmp" and then
// "*.gif". Empty parts are passed over, so an empty pattern string matches nothing. After the last
// part start is one past the string's size, which ends the loop.
bool MatchesAny(const std::string& patterns, const char* name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string one = patterns.substr(start, end - start);
    if (!one.empty() && MatchFileNamePattern(one.c_str(), name)) return true;
    start = end + 1;
  }
  return false;
}

// The names in a folder, files or subfolders, in the order of the alphabet
// without regard to case (at most a few thousand).
std::vector<std::string> NamesIn(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(InFolder(folder, "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  // Counts the entries looked at, not the names kept, so files use up the limit even when folders
  // are asked for.
  int seen = 0;
  do {
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string name = data.cFileName;
    if (isFolder == folders && name != "." && name != "..") names.push_back(name);
  } while (++seen < 4000 && FindNextFile(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // The casts matter because tolower is undefined for negative values, which a plain char
      // above 127 may have.
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  return names;
}

// The folder list draws each folder indented by its depth behind a small
// folder picture, open for the folders of the path and closed for those
// below the folder shown.
constexpr int kFolderIndent = 10;
// Given to the list in answer to WM_MEASUREITEM and used to centre the 10-pixel picture, so that
// drawing and row height agree.
constexpr int kFolderItemHeight = 16;
// A folder item's data holds its depth in the low byte and this bit when it belongs to the path
// shown: 0x102 is an open folder at depth 2.
constexpr ULONG_PTR kOpenFolder = 0x100;

// Deep paths are indented less, so that the deepest name still shows.
void DrawFolderItem(const DRAWITEMSTRUCT& item, const std::string& text, int deepest) {
  // An item number of -1 means there is no item to draw, as in an empty list.
  if (item.itemID == UINT(-1)) return;
  HDC dc = item.hDC;
  RECT row = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &row, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int depth = int(item.itemData & 0xFF);
  const bool open = (item.itemData & kOpenFolder) != 0;
  // What is left for indenting after the margin (3), the picture with its gap (17) and 60 pixels
  // of name. A row 106 wide leaves 26: with a deepest level of 5 each step is 26 / 5 = 5 pixels,
  // and with 20 the quotient 1 is raised to 2.
  const int room = int(row.right - row.left) - 3 - 17 - 60;
  const int indent = deepest > 0 ? std::clamp(room / deepest, 2, kFolderIndent) : kFolderIndent;
  const int left = int(row.left) + 3 + depth * indent;
  const int top = int(row.top) + (kFolderItemHeight - 10) / 2;
  HBRUSH yellow = CreateSolidBrush(RGB(0xFF, 0xFF, 0x80));
  HGDIOBJ oldBrush = SelectObject(dc, yellow);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, left, top, left + 5, top + 3);  // the tab
  if (open) {
    Rectangle(dc, left, top + 2, left + 13, top + 10);
    const POINT flap[] = {{left + 2, top + 5}, {left + 14, top + 5}, {left + 12, top + 9}, {left, top + 9}};
    Polygon(dc, flap, 4);
  } else {
    Rectangle(dc, left, top + 2, left + 13, top + 10);
  }
  // The old pen and brush go back first, because a brush must not be deleted while it is selected
  // into a device context. The stock pen is not ours to delete.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(yellow);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT textRect{left + 17, row.top, row.right, row.bottom};
  // DT_NOPREFIX shows an ampersand in a folder's name as it is instead of underlining the next
  // letter.
  DrawText(dc, text.c_str(), int(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &row);
}

class Session;
// Leads from a dialog window to its running Session, for the messages that do not carry the
// Session themselves. Several dialogs can be entered at once, one entry for each window.
std::map<HWND, Session*>& Sessions() {
  static std::map<HWND, Session*> sessions;
  return sessions;
}
Session* SessionOf(HWND window);

INT_PTR CommonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The child's procedure when an explorer dialog has no hook: it accepts WM_INITDIALOG and leaves
// the rest to the default handling.
INT_PTR EmptyChildProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One running dialog.
class Session : public FileDialogSession {
 public:
  Session(OPENFILENAME* record, bool save) : record_(record), save_(save) {
    // The filter is a run of zero-terminated strings in pairs, description then patterns, ended by
    // an empty description. "Bitmaps\0*.bmp\0\0" gives one entry; each + 1 steps over a
    // terminator.
    for (const char* p = record->lpstrFilter; p != nullptr && *p;) {
      std::string description = p;
      p += description.size() + 1;
      std::string patterns = p;
      p += patterns.size() + 1;
      filter_.emplace_back(description, patterns);
    }
    explorer_ = (record->Flags & OFN_EXPLORER) != 0;
    // The hook field counts only when its flag is set; otherwise its content is not looked at.
    hook_ = (record->Flags & OFN_ENABLEHOOK) ? record->lpfnHook : nullptr;
    // The folder shown: a folder in the file buffer, the initial folder, the
    // current directory.
    std::string initialName = record->lpstrFile != nullptr ? record->lpstrFile : "";
    const size_t slash = initialName.find_last_of('\\');
    // "Q:\art\a.bmp" gives the folder "Q:\art" and the name "a.bmp". A relative name stays whole
    // in the name field, folders included, and the initial folder is considered instead.
    if (slash != std::string::npos && IsAbsolute(initialName)) {
      folder_ = initialName.substr(0, slash);
      initialName_ = initialName.substr(slash + 1);
    } else {
      initialName_ = initialName;
      if (record->lpstrInitialDir != nullptr && *record->lpstrInitialDir && IsFolder(record->lpstrInitialDir))
        folder_ = record->lpstrInitialDir;
    }
    // A folder from the file buffer that does not exist falls back to the current directory; the
    // initial folder is not tried then.
    if (folder_.empty() || !IsFolder(folder_)) folder_ = CurrentDirectory();
    // A full folder is kept as the caller wrote it; any other is made full.
    if (!IsAbsolute(folder_) || folder_.find("\\.") != std::string::npos) {
      // If the path cannot be made full, the folder stays as it was.
      if (auto normal = NormalizeProgramPath(folder_)) folder_ = FolderForm(*normal);
    } else if (folder_.size() > 3 && folder_.back() == '\\') {
      folder_.pop_back();
    }
  }
  ~Session() override { Sessions().erase(window_); }

  // Makes the dialog; false (with the extended error) when it cannot be made.
  bool Create() {
    // The controls' window classes have to exist before a template or AddStandardItems can create
    // them.
    RegisterDialogClasses();
    std::vector<uint8_t> ownTemplate;
    const void* bytes = nullptr;
    size_t size = 0;
    HGLOBAL loaded = nullptr;
    // The caller's template is used only when both the flag and a name are given. Failing to find
    // it ends the call, with no standard dialog in its place.
    if ((record_->Flags & OFN_ENABLETEMPLATE) && record_->lpTemplateName != nullptr) {
      HRSRC found = FindResource(record_->hInstance, record_->lpTemplateName, RT_DIALOG);
      if (found == nullptr) {
        gExtendedError = CDERR_FINDRESFAILURE;
        return false;
      }
      loaded = LoadResource(record_->hInstance, found);
      bytes = LockResource(loaded);
      size = SizeofResource(record_->hInstance, found);
    }
    // The caller's title wins over the template's caption; without one the
    // dialog says what it does.
    const bool titled = record_->lpstrTitle != nullptr && *record_->lpstrTitle != 0;
    const char* title = titled ? record_->lpstrTitle : (save_ ? "Save As" : "Open");
    // The explorer style builds its own frame even when there is a template, which then goes into
    // the child below. In the old style a template is the dialog itself, and the built frame
    // serves when there is none.
    if (explorer_ || bytes == nullptr) {
      ownTemplate = BuildDialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 420, 240,
                                        title, {});
      // The last argument comes back as WM_INITDIALOG's lParam. That message is handled inside
      // this call, so the standard items are made and filled before it returns.
      window_ = CreateDialogIndirectParam(record_->hInstance, ownTemplate.data(), ownTemplate.size(),
                                          record_->hwndOwner, &CommonDialogProc, LPARAM(this));
    } else {
      window_ = CreateDialogIndirectParam(record_->hInstance, bytes, size, record_->hwndOwner,
                                          &CommonDialogProc, LPARAM(this));
    }
    if (window_ != nullptr && explorer_) {
      // The caller's template (or an empty one) becomes a child dialog whose
      // procedure is the hook.
      std::vector<uint8_t> empty;
      if (bytes == nullptr) {
        empty = BuildDialogTemplate(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, "", {});
        bytes = empty.data();
        size = empty.size();
      }
      DLGPROC procedure = hook_ != nullptr ? hook_ : &EmptyChildProc;
      // The hook receives the caller's record as WM_INITDIALOG's lParam. child_ is set only once
      // this returns, and Notify sends nothing before then.
      child_ = CreateDialogIndirectParam(record_->hInstance, bytes, size, window_, procedure, LPARAM(record_));
      if (child_ != nullptr) {
        SetParent(child_, window_);
        // 240 is the height given to the frame's template, so the child starts beneath the
        // standard items. At the bottom of the window order it also comes last for the Tab key.
        SetWindowPos(child_, HWND_BOTTOM, 0, 240, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        // The dialog grows to show the child below its own items.
        RECT child{}, frame{};
        GetWindowRect(child_, &child);
        GetWindowRect(window_, &frame);
        SetWindowPos(window_, nullptr, 0, 0, int(frame.right - frame.left),
                     int(frame.bottom - frame.top + child.bottom - child.top), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    // Kept until here because the template's bytes serve either the main window or the child, and
    // both have now been made.
    if (loaded != nullptr) FreeResource(loaded);
    // Set again after creation, since a caller's template brings its own caption.
    if (window_ != nullptr) SetWindowText(window_, title);
    if (window_ == nullptr || (explorer_ && child_ == nullptr)) {
      if (window_ != nullptr) DestroyWindow(window_);
      window_ = nullptr;
      gExtendedError = CDERR_DIALOGFAILURE;
      return false;
    }
    // Sent last, when the child is in place and the dialog has its final size.
    if (explorer_) Notify(CDN_INITDONE);
    return true;
  }

  // Adds the standard items that the dialog does not have yet, first in the
  // order of the Tab key, and fills them.
  void AddStandardItems(HWND dialog) {
    // The creating call has not returned yet, so window_ is set here for the Fill methods, which
    // look up their lists through it. The entry in Sessions lets messages sent while the controls
    // are made, such as WM_MEASUREITEM, reach this Session.
    window_ = dialog;
    Sessions()[dialog] = this;
    struct Item {
      int id;
      const char* className;
      const char* text;
      int x, y, w, h;
      DWORD style;
    };
    // The combo boxes' heights include their dropped lists.
    const Item items[] = {
        {kFileDialogNameLabel, kStaticClassName, "File &name:", 8, 8, 200, 14, SS_LEFT},
        {kFileDialogNameField, kEditClassName, "", 8, 24, 200, 20, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {kFileDialogFileList, kListBoxClassName, "", 8, 48, 200, 120,
         WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT},
        {kFileDialogTypeLabel, kStaticClassName, "Files of &type:", 8, 176, 200, 14, SS_LEFT},
        {kFileDialogTypeList, kComboBoxClassName, "", 8, 192, 200, 120, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
        {kFileDialogFolderLabel, kStaticClassName, "&Folders:", 216, 8, 110, 14, SS_LEFT},
        {kFileDialogFolderList, kListBoxClassName, "", 216, 24, 110, 144,
         WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
             LBS_NOINTEGRALHEIGHT},
        {kFileDialogDriveLabel, kStaticClassName, "Dri&ves:", 330, 176, 80, 14, SS_LEFT},
        {kFileDialogDriveList, kComboBoxClassName, "", 330, 192, 80, 120, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
        {IDOK, kButtonClassName, save_ ? "&Save" : "&Open", 330, 24, 80, 23, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {IDCANCEL, kButtonClassName, "Cancel", 330, 54, 80, 23, WS_TABSTOP},
    };
    HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
    HWND previous = HWND_TOP;
    for (const Item& item : items) {
      // A control that the caller's template already has under this id is kept, with its place,
      // size and font; just the others are created.
      HWND control = GetDlgItem(dialog, item.id);
      if (control == nullptr) {
        control = CreateWindowEx(0, item.className, item.text, WS_CHILD | WS_VISIBLE | item.style, item.x, item.y,
                                 item.w, item.h, dialog, reinterpret_cast<HMENU>(uintptr_t(item.id)), nullptr,
                                 nullptr);
        // A control that could not be made is left out, and the order continues from the one
        // before it.
        if (control == nullptr) continue;
        SendMessage(control, WM_SETFONT, WPARAM(font), 0);
      }
      // Placing each control behind the previous one makes the Tab order follow the table, also
      // for controls from a template. Position and size are left alone.
      SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      previous = control;
    }
    HWND types = GetDlgItem(dialog, kFileDialogTypeList);
    for (const auto& [description, patterns] : filter_)
      SendMessage(types, CB_ADDSTRING, 0, LPARAM(description.c_str()));
    // The record counts types from 1, the combo box from 0: 2 selects entry 1. Zero or a number
    // past the filter selects the first type, and the record is set to match.
    int index = int(record_->nFilterIndex) - 1;
    if (index < 0 || index >= int(filter_.size())) index = 0;
    SendMessage(types, CB_SETCURSEL, WPARAM(index), 0);
    record_->nFilterIndex = DWORD(index + 1);
    SetDlgItemText(dialog, kFileDialogNameField, initialName_.c_str());
    FillFolderList();
    FillDriveList();
    // Needs the type's selection made above, because the patterns come from the chosen type.
    FillFileList();
  }

  // The folders of the path shown, then the subfolders of the last.
  void FillFolderList() {
    HWND list = GetDlgItem(window_, kFileDialogFolderList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // path_ is rebuilt together with the list so that the first path_.size() rows match its parts
    // one for one, which EnterChosenFolder relies on. "Q:\art\cats" gives "Q:\", "art" and "cats"
    // at depths 0, 1 and 2, and the subfolders of cats get depth 3.
    path_.clear();
    path_.push_back(folder_.substr(0, 2) + "\\");
    // Position 3 is just past "Q:\"; a root alone has no further parts and skips the loop.
    for (size_t start = 3; start < folder_.size();) {
      size_t end = folder_.find('\\', start);
      if (end == std::string::npos) end = folder_.size();
      path_.push_back(folder_.substr(start, end - start));
      start = end + 1;
    }
    ULONG_PTR depth = 0;
    for (const std::string& part : path_) {
      // The list is created without LBS_SORT, so the path stays on top in its own order, with the
      // subfolders after it as NamesIn sorted them.
      const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, LPARAM(part.c_str()));
      SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(kOpenFolder | depth++));
    }
    for (const std::string& name : NamesIn(folder_, true)) {
      const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
      SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(depth));
    }
    // Selects the last part of the path, which is the folder shown.
    SendMessage(list, LB_SETCURSEL, WPARAM(path_.size() - 1), 0);
  }

  // The drives there are, the folder's own chosen.
  void FillDriveList() {
    HWND list = GetDlgItem(window_, kFileDialogDriveList);
    SendMessage(list, CB_RESETCONTENT, 0, 0);
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
      // Bit 0 stands for drive A, bit 1 for B and so on, so bit 2 adds "c:" with the item data
      // 'C'.
      if (!(drives & (1u << letter))) continue;
      const char name[] = {char('a' + letter), ':', 0};
      const LRESULT at = SendMessage(list, CB_ADDSTRING, 0, LPARAM(name));
      SendMessage(list, CB_SETITEMDATA, WPARAM(at), LPARAM('A' + letter));
      // The folder keeps the letter's case as the caller wrote it, so it is raised before it is
      // compared.
      if (char('A' + letter) == std::toupper(static_cast<unsigned char>(folder_[0])))
        SendMessage(list, CB_SETCURSEL, WPARAM(at), 0);
    }
  }

  // The files of the folder that match the typed pattern, else the chosen
  // type's patterns.
  void FillFileList() {
    HWND files = GetDlgItem(window_, kFileDialogFileList);
    SendMessage(files, LB_RESETCONTENT, 0, 0);
    std::string patterns = pattern_;
    // A typed pattern goes before the chosen type, and stays in force across folder changes until
    // another type is chosen or another pattern typed.
    if (patterns.empty()) {
      const int type = TypeIndex();
      // With no type selected, as when the filter is empty, the list stays empty.
      if (type < 0 || type >= int(filter_.size())) return;
      patterns = filter_[type].second;
    }
    for (const std::string& name : NamesIn(folder_, false))
      if (MatchesAny(patterns, name.c_str())) SendMessage(files, LB_ADDSTRING, 0, LPARAM(name.c_str()));
  }

  // FileDialogSession
  bool IsSave() const override { return save_; }
  const OPENFILENAME& Record() const override { return *record_; }
  std::vector<std::pair<std::string, std::string>> FilterEntries() const override { return filter_; }
  // Counts from 0, with a negative answer when nothing is selected; the record's nFilterIndex is
  // this plus 1.
  int TypeIndex() const override { return int(SendDlgItemMessage(window_, kFileDialogTypeList, CB_GETCURSEL, 0, 0)); }
  std::string Folder() const override { return folder_; }
  std::string Name() const override { return TextOf(GetDlgItem(window_, kFileDialogNameField)); }
  HWND Window() const override { return window_; }
  // The window that the caller's hook belongs to: the child in the explorer style, the dialog
  // itself in the old style.
  HWND HookDialog() const override { return explorer_ ? child_ : window_; }
  void TypeName(const std::string& name) override {
    // Once the dialog has ended, the actions of a script change nothing.
    if (!Ended()) SetDlgItemText(window_, kFileDialogNameField, name.c_str());
  }
  void ChooseType(int index) override {
    if (Ended() || index < 0 || index >= int(filter_.size())) return;
    HWND types = GetDlgItem(window_, kFileDialogTypeList);
    SendMessage(types, CB_SETCURSEL, WPARAM(index), 0);
    // Setting the selection by message does not tell the parent, so the notice that a user's
    // choice would cause is sent here, and Command refills the files.
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(kFileDialogTypeList, CBN_SELCHANGE), LPARAM(types));
  }
  void SelectFile(const std::string& name) override {
    if (Ended()) return;
    HWND files = GetDlgItem(window_, kFileDialogFileList);
    LRESULT found = SendMessage(files, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
    // A name that the list does not show, perhaps because the type's patterns leave it out, is
    // added so that it can be selected. One of MAX_PATH characters or more is not, and found then
    // stays negative, which clears the selection.
    if (found < 0 && name.size() < MAX_PATH) found = SendMessage(files, LB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendMessage(files, LB_SETCURSEL, WPARAM(found), 0);
    // Command answers this by copying the selected name into the name field.
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(kFileDialogFileList, LBN_SELCHANGE), LPARAM(files));
  }
  void ChangeFolder(const std::string& folder) override {
    if (!Ended()) ShowFolder(folder);
  }
  void PressKey(int virtualKey) override {
    if (Ended()) return;
    SendMessage(window_, WM_KEYDOWN, WPARAM(virtualKey), 1);
  }
  bool PressOK() override {
    if (Ended()) return accepted_;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(window_, IDOK)));
    // False also when the dialog is still open, as after a bad name, a refused overwrite or a
    // refusal by the hook. The script can then type something else and press again.
    return Ended() && accepted_;
  }
  void PressCancel() override {
    if (Ended()) return;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(window_, IDCANCEL)));
  }
  bool Ended() const override { return ended_; }

  // Runs the dialog on the screen: by the script, by the display's input, or
  // cancelled when there is neither.
  BOOL Run() {
    HWND owner = record_->hwndOwner;
    // Remembered so that an owner which was already disabled is not enabled at the end.
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    if (gScript || DisplayDriverIsShown()) {
      ShowWindow(window_, SW_SHOW);
      UpdateWindow(window_);
    }
    if (gScript) {
      // Runs a copy, so the script may set or clear the stored one while it runs.
      FileDialogScript script = gScript;
      script(*this);
    } else if (DisplayDriverIsShown()) {
      MSG msg{};
      while (!ended_ && IsWindow(window_)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
          // WM_QUIT is meant for the program's own loop, so it is posted again before this loop is
          // left; the dialog then counts as cancelled.
          PostQuitMessage(int(msg.wParam));
          break;
        }
        // Message hooks see the message first, and one they take goes no further.
        if (CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
        if (!IsDialogMessage(window_, &msg)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
    }
    // Reached when the script returned without closing the dialog, on a quit, when the window was
    // destroyed, or with neither a script nor a display. accepted_ is then false.
    if (!ended_) End(false);
    // Enabled before the dialog goes away, so that the owner can become active again; a disabled
    // owner would let the activation pass to some other window.
    if (disableOwner) EnableWindow(owner, TRUE);
    // The Session still exists at this point, so the messages of the destruction find it in
    // Sessions.
    if (IsWindow(window_)) DestroyWindow(window_);
    if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
    return accepted_ ? TRUE : FALSE;
  }

  // The dialog's own procedure: the old-style hook sees every message first.
  INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      AddStandardItems(dialog);
      // The hook is called after the standard items exist, so it can change them, and it gets the
      // record where this procedure got the Session.
      if (!explorer_ && hook_ != nullptr) hook_(dialog, WM_INITDIALOG, wParam, LPARAM(record_));
      // The name field takes the keys first, its text selected.
      HWND field = GetDlgItem(dialog, kFileDialogNameField);
      SetFocus(field);
      SendMessage(field, EM_SETSEL, 0, -1);
      // FALSE tells the dialog manager that the focus has been set here; TRUE would let it choose
      // the control.
      return FALSE;
    }
    if (!explorer_ && hook_ != nullptr && message != WM_NCDESTROY) {
      const INT_PTR answer = hook_(dialog, message, wParam, lParam);
      // A nonzero answer from the hook ends the handling of a message, except for WM_DESTROY,
      // which goes on to the code below.
      if (answer != 0 && message != WM_DESTROY) return answer;
    }
    switch (message) {
      case WM_COMMAND: return Command(LOWORD(wParam), HIWORD(wParam));
      case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlID != UINT(kFileDialogFolderList)) return FALSE;
        measure->itemHeight = kFolderItemHeight;
        return TRUE;
      }
      case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlID != UINT(kFileDialogFolderList)) return FALSE;
        // path_.size() is the depth of the subfolders, the deepest rows in the list, so each row
        // is indented by the same step.
        DrawFolderItem(*draw, ListText(draw->hwndItem, int(draw->itemID)), int(path_.size()));
        return TRUE;
      }
      // The hook asks for the present name, path or folder with these messages, the buffer's size
      // in wParam and the buffer in lParam.
      case CDM_GETSPEC: return CopyOut(Name(), wParam, lParam);
      case CDM_GETFILEPATH: return CopyOut(FullPath(Name()), wParam, lParam);
      case CDM_GETFOLDERPATH: return CopyOut(folder_, wParam, lParam);
      default: return FALSE;
    }
  }

 private:
  INT_PTR Command(int id, int code) {
    switch (id) {
      case IDOK: Accept(); return TRUE;
      case IDCANCEL: End(false); return TRUE;
      case kFileDialogTypeList:
        if (code != CBN_SELCHANGE) return FALSE;
        record_->nFilterIndex = DWORD(TypeIndex() + 1);
        // Dropped before the refill; otherwise the typed pattern would go on hiding the type just
        // chosen.
        pattern_.clear();
        FillFileList();
        if (explorer_) Notify(CDN_TYPECHANGE);
        return TRUE;
      case kFileDialogFileList: {
        if (code == LBN_DBLCLK) {
          // The first click of the two has already put the name in the field, so this accepts it
          // as the OK button would.
          PressOK();
          return TRUE;
        }
        if (code != LBN_SELCHANGE) return FALSE;
        HWND files = GetDlgItem(window_, kFileDialogFileList);
        const LRESULT selected = SendMessage(files, LB_GETCURSEL, 0, 0);
        if (selected >= 0) SetDlgItemText(window_, kFileDialogNameField, ListText(files, int(selected)).c_str());
        // Sent after the field has changed, so a hook that asks for the name gets the new one.
        if (explorer_) Notify(CDN_SELCHANGE);
        return TRUE;
      }
      case kFileDialogFolderList:
        if (code != LBN_DBLCLK) return FALSE;
        EnterChosenFolder();
        return TRUE;
      case kFileDialogDriveList: {
        if (code != CBN_SELCHANGE) return FALSE;
        HWND drives = GetDlgItem(window_, kFileDialogDriveList);
        const LRESULT selected = SendMessage(drives, CB_GETCURSEL, 0, 0);
        // The item's data is the capital letter stored by FillDriveList; 0 stands for no selection
        // and does nothing.
        const char letter = selected >= 0 ? char(SendMessage(drives, CB_GETITEMDATA, WPARAM(selected), 0)) : 0;
        if (letter != 0 && !ShowFolder(std::string(1, letter) + ":\\")) {
          Complain(std::string(1, letter) + ":\\\nThe drive cannot be read.");
          // The folder did not change, so refilling puts the selection back on its drive.
          FillDriveList();
        }
        return TRUE;
      }
      default: return FALSE;
    }
  }

  // Shows another folder; false when it is not a folder.
  bool ShowFolder(const std::string& folder) {
    const std::optional<std::string> normal = NormalizeProgramPath(folder);
    // Checked before anything is changed, so after a refusal the old folder and its lists still
    // stand.
    if (!normal || !IsFolder(*normal)) return false;
    folder_ = FolderForm(*normal);
    FillFolderList();
    FillDriveList();
    FillFileList();
    if (explorer_) Notify(CDN_FOLDERCHANGE);
    return true;
  }

  // The folder chosen in the folder list: one of the path, or a subfolder.
  void EnterChosenFolder() {
    HWND list = GetDlgItem(window_, kFileDialogFolderList);
    const LRESULT chosen = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (chosen < 0) return;
    std::string folder;
    // Rows below path_.size() are parts of the path and the rest are subfolders of the folder
    // shown.
    if (size_t(chosen) < path_.size()) {
      // path_[0] already ends in a backslash, so separators begin with the third part: row 2 of
      // "Q:\", "art", "cats" gives "Q:\art\cats".
      for (size_t i = 0; i <= size_t(chosen); ++i) folder += i <= 1 ? path_[i] : "\\" + path_[i];
    } else {
      folder = InFolder(folder_, ListText(list, int(chosen)));
    }
    if (!ShowFolder(folder)) Complain(folder + "\nPath does not exist.\nCheck the path and try again.");
  }

  void Complain(const std::string& text) {
    // The box carries the dialog's own caption, whatever title the caller chose.
    MessageBox(window_, text.c_str(), TextOf(window_).c_str(), MB_OK | MB_ICONEXCLAMATION);
  }

  // Answers the size the whole text needs with its terminator, whether or not it fitted, so a
  // caller can ask with size 0 first. "a.bmp" answers 6; into a buffer of 4 it copies "a.b" and a
  // zero.
  static INT_PTR CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
    if (buffer != 0 && size > 0) {
      const size_t n = std::min(text.size(), size_t(size) - 1);
      std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
      reinterpret_cast<char*>(buffer)[n] = 0;
    }
    return INT_PTR(text.size() + 1);
  }

  // A typed name as a path: full, from the drive's root, or in the folder shown.
  std::string FullPath(const std::string& name) const {
    if (IsAbsolute(name)) return name;
    // In the folder "Q:\art", the name "\b.bmp" becomes "Q:\b.bmp". Names with two leading
    // backslashes were already returned above.
    if (!name.empty() && name[0] == '\\') return folder_.substr(0, 2) + name;
    return InFolder(folder_, name);
  }

  // Sends a notification to the explorer hook; answers its DWLP_MSGRESULT.
  LONG_PTR Notify(UINT code) {
    if (child_ == nullptr || hook_ == nullptr) return 0;
    OFNOTIFY notify;
    notify.hdr.hwndFrom = window_;
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lpOFN = record_;
    notify.pszFile = record_->lpstrFile;
    // Cleared so that a hook which sets no result is read as 0 and not as its previous answer.
    SetWindowLongPtr(child_, DWLP_MSGRESULT, 0);
    SendMessage(child_, WM_NOTIFY, 0, LPARAM(&notify));
    // The hook may have destroyed the child while handling the notice.
    return IsWindow(child_) ? GetWindowLongPtr(child_, DWLP_MSGRESULT) : 0;
  }

  // A typed pattern lists the files it matches, in the folder it names.
  void ApplyPattern(const std::string& name) {
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos) {
      // The backslash is kept when the folder is a root: "\*.bmp" gives "\" and "Q:\*.bmp" gives
      // "Q:\", while "art\*.bmp" gives "art".
      const std::string folder = slash == 0 || (slash == 2 && name[1] == ':') ? name.substr(0, slash + 1)
                                                                               : name.substr(0, slash);
      if (!ShowFolder(FullPath(folder))) {
        Complain(FullPath(folder) + "\nPath does not exist.\nCheck the path and try again.");
        return;
      }
    }
    // Stored only after the folder was accepted, so a wrong path leaves the earlier pattern in
    // force. ShowFolder listed the files by the old pattern, hence the second fill.
    pattern_ = name.substr(slash == std::string::npos ? 0 : slash + 1);
    FillFileList();
    SetDlgItemText(window_, kFileDialogNameField, pattern_.c_str());
    SendDlgItemMessage(window_, kFileDialogNameField, EM_SETSEL, 0, -1);
  }

  // Decides what OK means. A pattern or a folder's name changes what is listed, and a name that
  // fails a check brings a message; in both cases the dialog stays open. End is reached only with
  // a name that passed the checks and the hook, as accepted when the buffer can hold it and as not
  // accepted when it cannot.
  void Accept() {
    // Enter in the folder list opens the folder chosen there.
    if (GetFocus() == GetDlgItem(window_, kFileDialogFolderList)) {
      EnterChosenFolder();
      return;
    }
    // A name is typed as it is on disk: a colon or a bar is part of it.
    std::string name = TypedPathToProgram(Name());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    size_t start = 0;
    while (start < name.size() && name[start] == ' ') ++start;
    name.erase(0, start);
    // Nothing typed, or only spaces, leaves the dialog as it is without a message.
    if (name.empty()) return;
    if (HasWildcards(name)) {
      ApplyPattern(name);
      return;
    }
    const std::optional<std::string> normal = NormalizeProgramPath(FullPath(name));
    if (!normal) {
      Complain(name + "\nThis file name is not valid.\nCheck the name and try again.");
      return;
    }
    // A folder's name, relative or full, shows that folder.
    if (IsFolder(*normal)) {
      ShowFolder(*normal);
      SetDlgItemText(window_, kFileDialogNameField, "");
      return;
    }
    std::string path = *normal;
    const size_t slash = path.find_last_of('\\');
    // Where the file's name starts: in "Q:\art\a.bmp" the last backslash is at 6, so the offset is
    // 7.
    const size_t offset = slash == std::string::npos ? 0 : slash + 1;
    // Looks for a dot only from the name on, so one in a folder does not count: "Q:\v1.2\cat" with
    // the default "bmp" becomes "Q:\v1.2\cat.bmp". The checks below use the completed name.
    if (path.find('.', offset) == std::string::npos && record_->lpstrDefExt != nullptr && *record_->lpstrDefExt)
      path += std::string(".") + record_->lpstrDefExt;
    // Leaves out the backslash; a file in a root gives "Q:", which IsFolder takes as the root.
    const std::string folder = offset > 0 ? path.substr(0, offset - 1) : folder_;
    if ((record_->Flags & OFN_PATHMUSTEXIST) && !IsFolder(folder)) {
      Complain(path + "\nPath does not exist.\nCheck the path and try again.");
      return;
    }
    if ((record_->Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
      Complain(path + "\nFile not found.\nCheck the file name and try again.");
      return;
    }
    // The question is asked only for a save over an existing file, and any answer but yes goes
    // back to the open dialog.
    if (save_ && (record_->Flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
        MessageBox(window_, (path + " already exists.\nDo you want to replace it?").c_str(),
                   TextOf(window_).c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return;
    // The hook has the last word: a nonzero result keeps the dialog open. The result has not been
    // written to the record yet.
    if (explorer_ && Notify(CDN_FILEOK) != 0) return;
    if (record_->lpstrFile == nullptr || path.size() + 1 > record_->nMaxFile) {
      // The buffer's first two bytes tell the size needed.
      if (record_->lpstrFile != nullptr && record_->nMaxFile >= 2) {
        // Low byte first and capped at what two bytes hold: a need of 300, 0x12C, is stored as
        // 0x2C and 0x01.
        const size_t needed = std::min<size_t>(path.size() + 1, 0xFFFF);
        record_->lpstrFile[0] = char(needed & 0xFF);
        record_->lpstrFile[1] = char(needed >> 8);
      }
      // Sets this FALSE answer apart from a cancel, which leaves the error at 0.
      gExtendedError = FNERR_BUFFERTOOSMALL;
      End(false);
      return;
    }
    std::memcpy(record_->lpstrFile, path.c_str(), path.size() + 1);
    record_->nFileOffset = WORD(offset);
    const size_t dot = path.find_last_of('.');
    // Position just after the last dot, 9 for "Q:\art\a.bmp", or 0 when the name has no dot; a dot
    // before offset belongs to a folder.
    record_->nFileExtension = WORD(dot != std::string::npos && dot >= offset ? dot + 1 : 0);
    record_->nFilterIndex = DWORD(TypeIndex() + 1);
    if (record_->lpstrFileTitle != nullptr && record_->nMaxFileTitle > 0) {
      const std::string title = path.substr(offset);
      // A title too long for its buffer is cut, with one place kept for the terminator, and is not
      // treated as an error.
      const size_t n = std::min<size_t>(title.size(), record_->nMaxFileTitle - 1);
      std::memcpy(record_->lpstrFileTitle, title.data(), n);
      record_->lpstrFileTitle[n] = 0;
    }
    End(true);
  }

  // Only hides the window, because this runs inside one of its own messages. Run sees ended_,
  // leaves its loop and destroys the window afterwards.
  void End(bool accepted) {
    accepted_ = accepted;
    ended_ = true;
    if (IsWindow(window_)) ShowWindow(window_, SW_HIDE);
  }

  // The caller's own record, read and written throughout the run, so it must outlive the Session.
  OPENFILENAME* record_;
  bool save_;
  bool explorer_ = false;
  LPOFNHOOKPROC hook_ = nullptr;
  std::vector<std::pair<std::string, std::string>> filter_;
  // The folder whose contents the lists show; ShowFolder changes it and refills the three lists to
  // match.
  std::string folder_;
  std::vector<std::string> path_;  // the folder's parts, the drive's root first
  std::string pattern_;            // a typed pattern that lists the files
  // Used once, to fill the name field when the dialog is made.
  std::string initialName_;
  HWND window_ = nullptr;
  // The hook's child dialog in the explorer style; null in the old style.
  HWND child_ = nullptr;
  bool ended_ = false;
  // Has a meaning only once ended_ is true.
  bool accepted_ = false;
};

Session* SessionOf(HWND window) {
  auto it = Sessions().find(window);
  return it != Sessions().end() ? it->second : nullptr;
}

INT_PTR CommonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_INITDIALOG brings the Session along and has it entered in Sessions. A message that comes
  // before it finds no Session and gets the default handling.
  Session* session = message == WM_INITDIALOG ? reinterpret_cast<Session*>(lParam) : SessionOf(dialog);
  if (session == nullptr) return FALSE;
  return session->Procedure(dialog, message, wParam, lParam);
}

BOOL RunFileDialog(OPENFILENAME* record, bool save) {
  gExtendedError = 0;
  // Checked before the other fields are read, since a record of another size may be laid out
  // differently.
  if (record == nullptr || record->lStructSize != 76) {
    gExtendedError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  auto session = std::make_unique<Session>(record, save);
  if (!session->Create()) return FALSE;
  return session->Run();
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* record) { return RunFileDialog(record, false); }
BOOL GetSaveFileName(OPENFILENAME* record) { return RunFileDialog(record, true); }
DWORD CommDlgExtendedError() { return gExtendedError; }
// An empty function takes the script away, and the dialogs go back to the display's input or are
// cancelled.
void SetFileDialogScript(FileDialogScript script) { gScript = std::move(script); }
