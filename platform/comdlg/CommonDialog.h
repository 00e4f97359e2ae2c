#pragma once
// The common file dialogs: GetOpenFileName and GetSaveFileName with their
// record, flags, hook notifications and extended errors.
//
// The dialog is a real dialog window of the screen: the name field 1152 (an
// edit field), the file list 1120, the type list 1136, the folder list 1121
// (the folders of the path shown and the subfolders of the last; a double
// click or Enter opens one), the drive list 1137, their labels, OK and
// Cancel, plus the items of the caller's template (added to the dialog for
// old-style dialogs, a child dialog run by the hook for explorer dialogs).
// The name field takes the keys first. OK with a folder's name (relative or
// full) shows that folder, with a pattern lists the files it matches, and
// with a file's name chooses it; what is wrong is said in a message box.
// A person works the dialog at the display; tests install a script that
// sees the dialog and acts on it as a user would (typing a name, choosing a
// type, a file or a folder, pressing keys, OK or Cancel), and the hooks are
// called as the real dialog calls them. With neither, the dialog is
// cancelled.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/ComboBox.h"
#include "platform/user/Dialog.h"
#include "platform/user/ListBox.h"
#include "platform/user/WindowTypes.h"

using LPOFNHOOKPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct OPENFILENAME {
  DWORD lStructSize = 76;
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  // Pairs of zero-terminated texts (description, patterns), ended by an
  // empty text.
  LPCSTR lpstrFilter = nullptr;
  LPSTR lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  // 1-based; 0 takes the first
  LPSTR lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  LPSTR lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  LPCSTR lpstrInitialDir = nullptr;
  LPCSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  LPCSTR lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
  LPOFNHOOKPROC lpfnHook = nullptr;
  LPCSTR lpTemplateName = nullptr;
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;

// Controls of the dialog.
constexpr int kFileDialogNameField = 1152;  // edt1
constexpr int kFileDialogFileList = 1120;   // lst1
constexpr int kFileDialogFolderList = 1121; // lst2
constexpr int kFileDialogTypeList = 1136;   // cmb1
constexpr int kFileDialogDriveList = 1137;  // cmb2
constexpr int kFileDialogNameLabel = 1088;  // stc1
constexpr int kFileDialogTypeLabel = 1089;  // stc2
constexpr int kFileDialogFolderLabel = 1090;  // stc3
constexpr int kFileDialogDriveLabel = 1091;   // stc4


// Notifications (WM_NOTIFY) of explorer dialogs to the hook's child dialog.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
struct OFNOTIFY {
  NMHDR hdr;
  OPENFILENAME* lpOFN = nullptr;
  LPSTR pszFile = nullptr;
};
constexpr UINT CDN_INITDONE = UINT(-601);
constexpr UINT CDN_SELCHANGE = UINT(-602);
constexpr UINT CDN_FOLDERCHANGE = UINT(-603);
constexpr UINT CDN_FILEOK = UINT(-606);
constexpr UINT CDN_TYPECHANGE = UINT(-607);

// Messages an explorer hook sends to its parent, the dialog: the typed name,
// the full path of the typed name, the folder shown. wParam is the buffer's
// size, lParam the buffer; the answer is the text's length + 1.
constexpr UINT CDM_GETSPEC = WM_USER + 100;
constexpr UINT CDM_GETFILEPATH = WM_USER + 101;
constexpr UINT CDM_GETFOLDERPATH = WM_USER + 102;

// Extended errors: 0 after a cancel or success.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE when a file was chosen: lpstrFile holds its full path, nFileOffset
// and nFileExtension point into it, nFilterIndex is the type chosen. FALSE
// on cancel or error (CommDlgExtendedError tells which).
BOOL GetOpenFileName(OPENFILENAME* record);
BOOL GetSaveFileName(OPENFILENAME* record);
DWORD CommDlgExtendedError();

// What a script sees of a running file dialog and does with it.
class FileDialogSession {
 public:
  virtual ~FileDialogSession() = default;
  virtual bool IsSave() const = 0;
  virtual const OPENFILENAME& Record() const = 0;
  // The filter's entries, description and patterns.
  virtual std::vector<std::pair<std::string, std::string>> FilterEntries() const = 0;
  virtual int TypeIndex() const = 0;  // 0-based
  virtual std::string Folder() const = 0;
  virtual std::string Name() const = 0;  // the name field
  virtual HWND Window() const = 0;
  // The explorer hook's child dialog, or the dialog itself.
  virtual HWND HookDialog() const = 0;
  virtual void TypeName(const std::string& name) = 0;
  virtual void ChooseType(int index) = 0;
  // Selects a file of the folder shown: its name goes into the name field.
  virtual void SelectFile(const std::string& name) = 0;
  virtual void ChangeFolder(const std::string& folder) = 0;
  virtual void PressKey(int virtualKey) = 0;
  // True when the dialog closed with the file chosen.
  virtual bool PressOK() = 0;
  virtual void PressCancel() = 0;
  virtual bool Ended() const = 0;
};
// Runs for every file dialog opened; a dialog the script leaves open is
// cancelled. Message boxes of the dialog (replacing a file, missing files)
// go to the message-box script.
using FileDialogScript = std::function<void(FileDialogSession& session)>;
void SetFileDialogScript(FileDialogScript script);
