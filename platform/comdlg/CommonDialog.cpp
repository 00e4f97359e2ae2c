#include "platform/comdlg/CommonDialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Button.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Hook.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/RectPainting.h"
#include "platform/user/Static.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Window.h"
#include "platform/user/WindowPaint.h"

namespace {

DWORD gExtendedError = 0;
FileDialogScript gScript;

constexpr const char* kListClassName = "CommonDialogList";

std::string TextOf(HWND window);

// The type list and the file list: texts and a selection, answering the
// combo-box and list-box messages alike.
struct ListState {
  std::vector<std::string> items;
  int selection = -1;
};
std::map<HWND, ListState>& Lists() {
  static std::map<HWND, ListState> lists;
  return lists;
}

// The list and the name field paint alike: a white field with a black frame,
// text in the dialog face over it.
HDC BeginFieldPaint(HWND window, PAINTSTRUCT& paint, RECT& client) {
  HDC dc = BeginPaint(window, &paint);
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  return dc;
}

LRESULT ListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState& list = Lists()[window];
  switch (message) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
    case CB_SETCURSEL:
    case LB_SETCURSEL: InvalidateRect(window, nullptr, TRUE); break;
    default: break;
  }
  switch (message) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
      list.items.emplace_back(reinterpret_cast<const char*>(lParam));
      return LRESULT(list.items.size() - 1);
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
      list.items.clear();
      list.selection = -1;
      return 0;
    case CB_GETCOUNT:
    case LB_GETCOUNT: return LRESULT(list.items.size());
    case CB_GETCURSEL:
    case LB_GETCURSEL: return list.selection;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
      if (int(wParam) < 0 || size_t(wParam) >= list.items.size()) {
        list.selection = -1;
        return -1;
      }
      list.selection = int(wParam);
      return list.selection;
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
      if (size_t(wParam) >= list.items.size()) return -1;
      const std::string& text = list.items[wParam];
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return LRESULT(text.size());
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click picks the row under it (the type list goes on to its next item);
      // a double click in the file list is OK.
      SetFocus(window);
      const bool combo = GetDlgCtrlID(window) == kFileDialogTypeList || GetDlgCtrlID(window) == kFileDialogDriveList;
      if (list.items.empty()) return 0;
      const int row = combo ? (list.selection + 1) % int(list.items.size()) : (GET_Y_LPARAM(lParam) - 2) / 14;
      if (row < 0 || size_t(row) >= list.items.size()) return 0;
      list.selection = row;
      InvalidateRect(window, nullptr, TRUE);
      SendMessage(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), CBN_SELCHANGE), LPARAM(window));
      if (message == WM_LBUTTONDBLCLK && !combo)
        SendMessage(GetParent(window), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return 0;
    }
    case WM_KEYDOWN: {
      const int step = wParam == WPARAM(VK_DOWN) ? 1 : wParam == WPARAM(VK_UP) ? -1 : 0;
      const int next = list.selection + step;
      if (step == 0 || next < 0 || size_t(next) >= list.items.size()) return 0;
      list.selection = next;
      InvalidateRect(window, nullptr, TRUE);
      // The notification of a user's choice (the same code for both kinds).
      SendMessage(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), CBN_SELCHANGE), LPARAM(window));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      RECT client{};
      HDC dc = BeginFieldPaint(window, paint, client);
      const bool combo = GetDlgCtrlID(window) == kFileDialogTypeList || GetDlgCtrlID(window) == kFileDialogDriveList;
      if (combo) {
        if (list.selection >= 0) TextOut(dc, 3, 2, list.items[list.selection].c_str(), int(list.items[list.selection].size()));
      } else {
        int y = 2;
        for (size_t i = 0; i < list.items.size() && y < client.bottom; ++i, y += 14)
          TextOut(dc, 3, y, list.items[i].c_str(), int(list.items[i].size()));
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_NCDESTROY: Lists().erase(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

// The name field: a line of text the keyboard types into.
constexpr const char* kFieldClassName = "CommonDialogField";

LRESULT FieldWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_CHAR: {
      const int length = GetWindowTextLength(window);
      std::string text(size_t(length) + 1, '\0');
      GetWindowText(window, text.data(), length + 1);
      text.resize(size_t(length));
      if (wParam == WPARAM(VK_BACK)) {
        if (!text.empty()) text.pop_back();
      } else if (wParam >= 0x20 && wParam < 0x100 && text.size() < MAX_PATH) {
        text += char(wParam);
      } else {
        return 0;
      }
      SetWindowText(window, text.c_str());
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      RECT client{};
      HDC dc = BeginFieldPaint(window, paint, client);
      std::string text = TextOf(window);
      if (GetFocus() == window) text += "|";
      TextOut(dc, 3, 2, text.c_str(), int(text.size()));
      EndPaint(window, &paint);
      return 0;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

void RegisterListClass() {
  WNDCLASS field{};
  if (!GetClassInfo(nullptr, kFieldClassName, &field)) {
    WNDCLASS c{};
    c.style = CS_GLOBALCLASS;
    c.lpfnWndProc = &FieldWindowProc;
    c.lpszClassName = kFieldClassName;
    RegisterClass(&c);
  }
  WNDCLASS info{};
  if (GetClassInfo(nullptr, kListClassName, &info)) return;
  WNDCLASS c{};
  c.style = CS_GLOBALCLASS | CS_DBLCLKS;
  c.lpfnWndProc = &ListWindowProc;
  c.lpszClassName = kListClassName;
  RegisterClass(&c);
}

std::string TextOf(HWND window) {
  const int length = GetWindowTextLength(window);
  std::string text(size_t(length) + 1, '\0');
  GetWindowText(window, text.data(), length + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
std::string CurrentDirectory() {
  char buffer[MAX_PATH] = {};
  GetCurrentDirectory(sizeof buffer, buffer);
  return buffer;
}
bool IsAbsolute(const std::string& name) {
  return (name.size() >= 2 && name[1] == ':') || (name.size() >= 2 && name[0] == '\\' && name[1] == '\\');
}

// "*" and "?" patterns, without regard to case.
bool Matches(const char* pattern, const char* name) {
  if (*pattern == 0) return *name == 0;
  if (*pattern == '*') return Matches(pattern + 1, name) || (*name != 0 && Matches(pattern, name + 1));
  if (*name == 0) return false;
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                             std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return Matches(pattern + 1, name + 1);
}

bool MatchesAny(const std::string& patterns, const char* name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string one = patterns.substr(start, end - start);
    if (!one.empty() && Matches(one.c_str(), name)) return true;
    start = end + 1;
  }
  return false;
}

class Session;
std::map<HWND, Session*>& Sessions() {
  static std::map<HWND, Session*> sessions;
  return sessions;
}
Session* SessionOf(HWND window);

INT_PTR CommonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR EmptyChildProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One running dialog.
class Session : public FileDialogSession {
 public:
  Session(OPENFILENAME* record, bool save) : record_(record), save_(save) {
    for (const char* p = record->lpstrFilter; p != nullptr && *p;) {
      std::string description = p;
      p += description.size() + 1;
      std::string patterns = p;
      p += patterns.size() + 1;
      filter_.emplace_back(description, patterns);
    }
    explorer_ = (record->Flags & OFN_EXPLORER) != 0;
    hook_ = (record->Flags & OFN_ENABLEHOOK) ? record->lpfnHook : nullptr;
    // The folder shown: a folder in the file buffer, the initial folder, the
    // current directory.
    std::string initialName = record->lpstrFile != nullptr ? record->lpstrFile : "";
    const size_t slash = initialName.find_last_of('\\');
    if (slash != std::string::npos && IsAbsolute(initialName)) {
      folder_ = initialName.substr(0, slash);
      initialName_ = initialName.substr(slash + 1);
    } else {
      initialName_ = initialName;
      if (record->lpstrInitialDir != nullptr && *record->lpstrInitialDir && IsFolder(record->lpstrInitialDir))
        folder_ = record->lpstrInitialDir;
    }
    if (folder_.empty()) folder_ = CurrentDirectory();
  }
  ~Session() override { Sessions().erase(window_); }

  // Makes the dialog; false (with the extended error) when it cannot be made.
  bool Create() {
    RegisterDialogClasses();
    RegisterListClass();
    std::vector<uint8_t> ownTemplate;
    const void* bytes = nullptr;
    size_t size = 0;
    HGLOBAL loaded = nullptr;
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
    const char* title = record_->lpstrTitle != nullptr ? record_->lpstrTitle : (save_ ? "Save As" : "Open");
    if (explorer_ || bytes == nullptr) {
      ownTemplate = BuildDialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 420, 240,
                                        title, {});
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
      child_ = CreateDialogIndirectParam(record_->hInstance, bytes, size, window_, procedure, LPARAM(record_));
      if (child_ != nullptr) {
        SetParent(child_, window_);
        SetWindowPos(child_, nullptr, 0, 240, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The dialog grows to show the child below its own items.
        RECT child{}, frame{};
        GetWindowRect(child_, &child);
        GetWindowRect(window_, &frame);
        SetWindowPos(window_, nullptr, 0, 0, int(frame.right - frame.left),
                     int(frame.bottom - frame.top + child.bottom - child.top), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    if (loaded != nullptr) FreeResource(loaded);
    if (window_ == nullptr || (explorer_ && child_ == nullptr)) {
      if (window_ != nullptr) DestroyWindow(window_);
      window_ = nullptr;
      gExtendedError = CDERR_DIALOGFAILURE;
      return false;
    }
    if (explorer_) Notify(CDN_INITDONE);
    return true;
  }

  // Adds the standard items that the dialog does not have yet and fills them.
  void AddStandardItems(HWND dialog) {
    window_ = dialog;
    Sessions()[dialog] = this;
    struct Item {
      int id;
      const char* className;
      const char* text;
      int x, y, w, h;
      DWORD style;
    };
    const Item items[] = {
        {kFileDialogNameLabel, kStaticClassName, "File &name:", 8, 8, 200, 14, 0},
        {kFileDialogNameField, kFieldClassName, "", 8, 24, 200, 18, WS_TABSTOP},
        {kFileDialogFileList, kListClassName, "", 8, 48, 200, 120, WS_TABSTOP},
        {kFileDialogTypeLabel, kStaticClassName, "Files of &type:", 8, 176, 200, 14, 0},
        {kFileDialogTypeList, kListClassName, "", 8, 192, 200, 18, WS_TABSTOP},
        {kFileDialogFolderList, kListClassName, "", 216, 48, 100, 120, WS_TABSTOP},
        {kFileDialogDriveList, kListClassName, "", 216, 192, 100, 18, WS_TABSTOP},
        {IDOK, kButtonClassName, save_ ? "&Save" : "&Open", 330, 24, 80, 23, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {IDCANCEL, kButtonClassName, "Cancel", 330, 54, 80, 23, WS_TABSTOP},
    };
    for (const Item& item : items) {
      if (GetDlgItem(dialog, item.id) != nullptr) continue;
      HWND control = CreateWindowEx(0, item.className, item.text, WS_CHILD | WS_VISIBLE | item.style, item.x,
                                    item.y, item.w, item.h, dialog, reinterpret_cast<HMENU>(uintptr_t(item.id)),
                                    nullptr, nullptr);
      if (control != nullptr) SendMessage(control, WM_SETFONT, WPARAM(GetStockObject(ANSI_VAR_FONT)), 0);
    }
    HWND types = GetDlgItem(dialog, kFileDialogTypeList);
    for (const auto& [description, patterns] : filter_)
      SendMessage(types, CB_ADDSTRING, 0, LPARAM(description.c_str()));
    int index = int(record_->nFilterIndex) - 1;
    if (index < 0 || index >= int(filter_.size())) index = 0;
    SendMessage(types, CB_SETCURSEL, WPARAM(index), 0);
    record_->nFilterIndex = DWORD(index + 1);
    SetDlgItemText(dialog, kFileDialogNameField, initialName_.c_str());
    SendDlgItemMessage(dialog, kFileDialogDriveList, CB_ADDSTRING, 0, LPARAM(folder_.substr(0, 2).c_str()));
    SendDlgItemMessage(dialog, kFileDialogDriveList, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, kFileDialogFolderList, LB_ADDSTRING, 0, LPARAM(folder_.c_str()));
    FillFileList();
  }

  // The files of the folder that match the chosen type's patterns.
  void FillFileList() {
    HWND files = GetDlgItem(window_, kFileDialogFileList);
    SendMessage(files, LB_RESETCONTENT, 0, 0);
    const int type = TypeIndex();
    if (type < 0 || type >= int(filter_.size())) return;
    std::string pattern = folder_;
    if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((pattern + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    int listed = 0;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && MatchesAny(filter_[type].second, data.cFileName))
        SendMessage(files, LB_ADDSTRING, 0, LPARAM(data.cFileName));
    } while (++listed < 1000 && FindNextFile(find, &data));
    FindClose(find);
  }

  // FileDialogSession
  bool IsSave() const override { return save_; }
  const OPENFILENAME& Record() const override { return *record_; }
  std::vector<std::pair<std::string, std::string>> FilterEntries() const override { return filter_; }
  int TypeIndex() const override { return int(SendDlgItemMessage(window_, kFileDialogTypeList, CB_GETCURSEL, 0, 0)); }
  std::string Folder() const override { return folder_; }
  std::string Name() const override { return TextOf(GetDlgItem(window_, kFileDialogNameField)); }
  HWND Window() const override { return window_; }
  HWND HookDialog() const override { return explorer_ ? child_ : window_; }
  void TypeName(const std::string& name) override {
    if (!Ended()) SetDlgItemText(window_, kFileDialogNameField, name.c_str());
  }
  void ChooseType(int index) override {
    if (Ended() || index < 0 || index >= int(filter_.size())) return;
    HWND types = GetDlgItem(window_, kFileDialogTypeList);
    SendMessage(types, CB_SETCURSEL, WPARAM(index), 0);
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(kFileDialogTypeList, CBN_SELCHANGE), LPARAM(types));
  }
  void SelectFile(const std::string& name) override {
    if (Ended()) return;
    HWND files = GetDlgItem(window_, kFileDialogFileList);
    const int count = int(SendMessage(files, LB_GETCOUNT, 0, 0));
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
      char text[MAX_PATH] = {};
      if (SendMessage(files, LB_GETTEXT, WPARAM(i), LPARAM(text)) >= 0 && name == text) found = i;
    }
    if (found < 0 && name.size() < MAX_PATH) found = int(SendMessage(files, LB_ADDSTRING, 0, LPARAM(name.c_str())));
    SendMessage(files, LB_SETCURSEL, WPARAM(found), 0);
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(kFileDialogFileList, LBN_SELCHANGE), LPARAM(files));
  }
  void ChangeFolder(const std::string& folder) override {
    if (Ended() || !IsFolder(folder)) return;
    folder_ = folder;
    FillFileList();
    if (explorer_) Notify(CDN_FOLDERCHANGE);
  }
  void PressKey(int virtualKey) override {
    if (Ended()) return;
    SendMessage(window_, WM_KEYDOWN, WPARAM(virtualKey), 1);
  }
  bool PressOK() override {
    if (Ended()) return accepted_;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(window_, IDOK)));
    return Ended() && accepted_;
  }
  void PressCancel() override {
    if (Ended()) return;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(window_, IDCANCEL)));
  }
  bool Ended() const override { return ended_; }

  // Runs the dialog: by the script, by the display's input, or cancelled.
  BOOL Run() {
    HWND owner = record_->hwndOwner;
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    if (gScript) {
      FileDialogScript script = gScript;
      script(*this);
    } else if (DisplayDriverIsShown()) {
      ShowWindow(window_, SW_SHOW);
      MSG msg{};
      while (!ended_ && IsWindow(window_)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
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
    if (!ended_) End(false);
    if (disableOwner) EnableWindow(owner, TRUE);
    if (IsWindow(window_)) DestroyWindow(window_);
    if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
    return accepted_ ? TRUE : FALSE;
  }

  // The dialog's own procedure: the old-style hook sees every message first.
  INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      AddStandardItems(dialog);
      if (!explorer_ && hook_ != nullptr) hook_(dialog, WM_INITDIALOG, wParam, LPARAM(record_));
      return TRUE;
    }
    if (!explorer_ && hook_ != nullptr && message != WM_NCDESTROY) {
      const INT_PTR answer = hook_(dialog, message, wParam, lParam);
      if (answer != 0 && message != WM_DESTROY) return answer;
    }
    switch (message) {
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
          Accept();
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          End(false);
          return TRUE;
        }
        if (LOWORD(wParam) == kFileDialogTypeList && HIWORD(wParam) == CBN_SELCHANGE) {
          record_->nFilterIndex = DWORD(TypeIndex() + 1);
          FillFileList();
          if (explorer_) Notify(CDN_TYPECHANGE);
          return TRUE;
        }
        if (LOWORD(wParam) == kFileDialogFileList && HIWORD(wParam) == LBN_SELCHANGE) {
          HWND files = GetDlgItem(window_, kFileDialogFileList);
          const LRESULT selected = SendMessage(files, LB_GETCURSEL, 0, 0);
          char text[MAX_PATH] = {};
          if (selected >= 0 && SendMessage(files, LB_GETTEXT, WPARAM(selected), LPARAM(text)) >= 0)
            SetDlgItemText(window_, kFileDialogNameField, text);
          if (explorer_) Notify(CDN_SELCHANGE);
          return TRUE;
        }
        return FALSE;
      case CDM_GETSPEC: return CopyOut(Name(), wParam, lParam);
      case CDM_GETFILEPATH: return CopyOut(FullPath(Name()), wParam, lParam);
      case CDM_GETFOLDERPATH: return CopyOut(folder_, wParam, lParam);
      default: return FALSE;
    }
  }


 private:
  static INT_PTR CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
    if (buffer != 0 && size > 0) {
      const size_t n = std::min(text.size(), size_t(size) - 1);
      std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
      reinterpret_cast<char*>(buffer)[n] = 0;
    }
    return INT_PTR(text.size() + 1);
  }

  std::string FullPath(const std::string& name) const {
    if (IsAbsolute(name)) return name;
    if (!name.empty() && name[0] == '\\') return folder_.substr(0, 2) + name;
    std::string path = folder_;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + name;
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
    SetWindowLongPtr(child_, DWLP_MSGRESULT, 0);
    SendMessage(child_, WM_NOTIFY, 0, LPARAM(&notify));
    return IsWindow(child_) ? GetWindowLongPtr(child_, DWLP_MSGRESULT) : 0;
  }

  void Accept() {
    std::string name = Name();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    size_t start = 0;
    while (start < name.size() && name[start] == ' ') ++start;
    name.erase(0, start);
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return;
    std::string path = FullPath(name);
    const size_t slash = path.find_last_of('\\');
    const size_t offset = slash == std::string::npos ? 0 : slash + 1;
    if (path.find('.', offset) == std::string::npos && record_->lpstrDefExt != nullptr && *record_->lpstrDefExt)
      path += std::string(".") + record_->lpstrDefExt;
    const std::string folder = offset > 0 ? path.substr(0, offset - 1) : folder_;
    if ((record_->Flags & OFN_PATHMUSTEXIST) && !IsFolder(folder.size() == 2 ? folder + "\\" : folder)) {
      MessageBox(window_, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(),
                 TextOf(window_).c_str(), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    if ((record_->Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
      MessageBox(window_, (path + "\nFile not found.\nCheck the file name and try again.").c_str(),
                 TextOf(window_).c_str(), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    if (save_ && (record_->Flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
        MessageBox(window_, (path + " already exists.\nDo you want to replace it?").c_str(),
                   TextOf(window_).c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return;
    if (explorer_ && Notify(CDN_FILEOK) != 0) return;
    if (record_->lpstrFile == nullptr || path.size() + 1 > record_->nMaxFile) {
      // The buffer's first two bytes tell the size needed.
      if (record_->lpstrFile != nullptr && record_->nMaxFile >= 2) {
        const size_t needed = std::min<size_t>(path.size() + 1, 0xFFFF);
        record_->lpstrFile[0] = char(needed & 0xFF);
        record_->lpstrFile[1] = char(needed >> 8);
      }
      gExtendedError = FNERR_BUFFERTOOSMALL;
      End(false);
      return;
    }
    std::memcpy(record_->lpstrFile, path.c_str(), path.size() + 1);
    record_->nFileOffset = WORD(offset);
    const size_t dot = path.find_last_of('.');
    record_->nFileExtension = WORD(dot != std::string::npos && dot >= offset ? dot + 1 : 0);
    record_->nFilterIndex = DWORD(TypeIndex() + 1);
    if (record_->lpstrFileTitle != nullptr && record_->nMaxFileTitle > 0) {
      const std::string title = path.substr(offset);
      const size_t n = std::min<size_t>(title.size(), record_->nMaxFileTitle - 1);
      std::memcpy(record_->lpstrFileTitle, title.data(), n);
      record_->lpstrFileTitle[n] = 0;
    }
    End(true);
  }

  void End(bool accepted) {
    accepted_ = accepted;
    ended_ = true;
    if (IsWindow(window_)) ShowWindow(window_, SW_HIDE);
  }

  OPENFILENAME* record_;
  bool save_;
  bool explorer_ = false;
  LPOFNHOOKPROC hook_ = nullptr;
  std::vector<std::pair<std::string, std::string>> filter_;
  std::string folder_;
  std::string initialName_;
  HWND window_ = nullptr;
  HWND child_ = nullptr;
  bool ended_ = false;
  bool accepted_ = false;
};

Session* SessionOf(HWND window) {
  auto it = Sessions().find(window);
  return it != Sessions().end() ? it->second : nullptr;
}

INT_PTR CommonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Session* session = message == WM_INITDIALOG ? reinterpret_cast<Session*>(lParam) : SessionOf(dialog);
  if (session == nullptr) return FALSE;
  return session->Procedure(dialog, message, wParam, lParam);
}

BOOL RunFileDialog(OPENFILENAME* record, bool save) {
  gExtendedError = 0;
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
void SetFileDialogScript(FileDialogScript script) { gScript = std::move(script); }
