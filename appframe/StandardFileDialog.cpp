/*
 * Runs the open, save and folder-choosing dialogs by filling an OPENFILENAME record and passing it
 * to the platform's common dialogs. RunStandardFileDialog prepares the folder, name, filter and
 * hook, reruns the dialog until a name is accepted or the user gives up, and then writes the
 * results back. The settings-file and colour-table routines build a menu of types, call it and
 * translate its answer. The hooks exchange the current selection, default extension and option
 * boxes with this code through the single FileDialogState, so modes, templates and folder flags
 * must be set before a dialog is run.
 */
#include "appframe/StandardFileDialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/documents/Document.h"
#include "platform/comdlg/CommonDialog.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Message.h"
#include "appframe/Alerts.h"
#include "appframe/FileTypeMenus.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/MessageFilterHook.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFramePaths.h"
#include "appframe/StandardFileDialogState.h"
#include "appframe/Win32Services.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/IniFile.h"
#include "toolbox/RecentFiles.h"

namespace {

// Holds a full path during a run, terminating zero included; the names accepted from it are far
// shorter, see kLongestName.
constexpr size_t kFileBufferSize = 4096;
constexpr size_t kFolderBufferSize = 260;
constexpr int16_t kNameTooLongAlert = 10040;
constexpr int16_t kNoTypeForNameAlert = 1000;
constexpr int16_t kExtensionCorrectedAlert = 1004;
// A path of 255 characters and its zero just fill the 256 bytes of FileReply::name, so the loop in
// RunStandardFileDialog turns longer ones back.
constexpr size_t kLongestName = 255;

// The failure value has all bits set, the directory bit among them, so it must be ruled out before
// the bit is tested; otherwise a missing path would pass as a folder.
bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The key's name comes from the string library, with LASTDIRECTORY as the fallback.
// RememberedFolder reads and RunStandardFileDialog writes through this function, so both use the
// same entry.
std::string RememberedFolderKey() { return LibraryText(20, 255, "LASTDIRECTORY"); }

// Decides between GetSaveFileName and GetOpenFileName, so a new open type numbered 4 or above
// would bring up a save dialog.
bool IsSaveType(int type) { return type >= 4; }

// Flags, template, hook and default extension of a dialog type.
struct DialogSetup {
  DWORD flags = 0;
  int templateId = 0;  // 0: none
  LPOFNHOOKPROC hook = nullptr;
  const char* defaultExtension = nullptr;
};

// Explorer-style dialogs take hooks that handle WM_NOTIFY, the others take hooks that handle
// WM_COMMAND, so the flags and the hook of a row must change together. Type 15 has no OFN_EXPLORER
// even on Windows 95, because EnsureKqdExtension waits for the OK button's WM_COMMAND. Types 4, 5
// and unlisted ones share the default row.
DialogSetup SetupForType(int type, bool windows95) {
  constexpr DWORD kOpen = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST |
                          OFN_FILEMUSTEXIST;
  constexpr DWORD kSave = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
                          OFN_PATHMUSTEXIST;
  // The record gets a pointer into the shared state and not a copy: ClassicFileDialogHook rewrites
  // this buffer when the type changes, and the common dialog then appends the new extension to a
  // name typed without one.
  char* shared = GetFileDialogState().defaultExtension;
  switch (type) {
    case 0:
    case 1:
    case 3:
      if (windows95) return {kOpen | OFN_EXPLORER, 12, &FileDialogHookA, shared};
      return {kOpen, 1, &ClassicFileDialogHook, shared};
    case 2:
      if (windows95) return {kOpen | OFN_EXPLORER, 11, &FileDialogHookB, nullptr};
      return {kOpen, 2, &ClassicFileDialogHook, nullptr};
    case 8:
      if (windows95) return {kSave | OFN_EXPLORER | OFN_LONGNAMES, 13, &FileDialogHookD, nullptr};
      return {kSave, 8, &ClassicFileDialogHook, shared};
    case 15:
      if (windows95) return {kSave | OFN_LONGNAMES, 15, &EnsureKqdExtension, "kqd"};
      return {kSave, 15, &ClassicFileDialogHook, "kqd"};
    // Without OFN_ENABLETEMPLATE the template number 0 is never looked up, and the explorer dialog
    // appears in its standard layout.
    default:
      if (windows95)
        return {OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                    OFN_LONGNAMES,
                0, &FileDialogHookC, nullptr};
      return {kSave, 2, &ClassicFileDialogHook, shared};
  }
}

// The initial folder when the caller gives none: the remembered one, unless
// it is a network path on Win32s or Windows 95, the guided activities ask
// for the current folder, or it no longer exists.
std::string RememberedFolder() {
  // Each test below may empty the string, and an empty string moves on to the next source: the
  // remembered folder, then HOME, then the current folder.
  std::string folder = GetIniString(RememberedFolderKey().c_str(), "", kFolderBufferSize);
  if ((IsWin32s() || IsWindows95()) && folder.size() >= 2 && (folder[0] == '\\' || folder[0] == '/') &&
      (folder[1] == '\\' || folder[1] == '/'))
    folder.clear();
  const FileDialogState& state = GetFileDialogState();
  const bool current = state.useCurrentFolderWhileActivity || state.useCurrentFolderOnce;
  // This also keeps HOME out below, so that the current folder is the one that wins.
  if (current) folder.clear();
  if (!folder.empty() && !IsFolder(folder)) folder.clear();
  // Before any folder is remembered the dialogs start in the user's home.
  if (folder.empty() && !current) {
    char home[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariable("HOME", home, sizeof home);
    // A value that doesn't fit makes the call answer the size it needs, which is at least the
    // buffer size; the upper bound therefore rejects a buffer that was not filled.
    if (n > 0 && n < sizeof home && IsFolder(home)) folder = home;
  }
  if (folder.empty()) folder = GetCurrentFolder();
  return folder.substr(0, kFolderBufferSize - 1);
}

// Cuts the text to size - 1 bytes and always ends it with a zero; a null or zero-sized target is
// left alone. The memcpy means that text must not lie inside out.
void CopyBounded(char* out, size_t size, const std::string& text) {
  if (out == nullptr || size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The offset points just past the dot, so the result has no dot: "a.gif" with offset 2 gives
// "gif". Offset 0 stands for a name without an extension.
std::string ExtensionOf(const char* path, WORD extensionOffset) {
  if (extensionOffset == 0) return "";
  return std::string(path + extensionOffset).substr(0, 255);
}

// Answers the number of the button pressed; both callers take 1 as consent and anything else as
// giving up. The texts are cut to 255 characters, the most a counted string's length byte can
// express.
int RunAlertWithTexts(int16_t alert, const std::string& p0, const std::string& p1) {
  CountedString zero(p0.substr(0, 255)), one(p1.substr(0, 255)), empty;
  SetAlertParameters(&zero, &one, &empty, &empty);
  return ShowAlert(alert);
}

// Disables the floating windows and installs the message filter for as
// long as a dialog runs, also when a failure passes.
class FileDialogBracket {
 public:
  FileDialogBracket() : floatingWasDisabled_(EnableFloatingWindows(false)) {
    hookInstalled_ = InstallMessageFilterHook();
  }
  ~FileDialogBracket() {
    if (hookInstalled_) RemoveMessageFilterHook();
    EnableFloatingWindows(!floatingWasDisabled_);
  }
  FileDialogBracket(const FileDialogBracket&) = delete;
  FileDialogBracket& operator=(const FileDialogBracket&) = delete;

 private:
  bool floatingWasDisabled_;
  bool hookInstalled_ = false;
};

// Runs the common dialog with the modal-state flag set.
BOOL RunCommonDialog(OPENFILENAME& record, bool save) {
  // Puts back the earlier flag instead of clearing it, so a dialog run inside another leaves the
  // outer one's flag set. The destructor runs after the return value has been computed.
  struct Restore {
    bool was = SetFileDialogOpen(true);
    ~Restore() { SetFileDialogOpen(was); }
  } restore;
  return save ? GetSaveFileName(&record) : GetOpenFileName(&record);
}

}  // namespace

// Answers 1 with path, position and the remembered folder updated, or 0 with the caller's path and
// position untouched. The local buffers must outlive the loop, because the record only points to
// them.
int RunStandardFileDialog(int16_t type, HMENU fileTypeMenu, int16_t* position, const char* title, char* path,
                          size_t pathSize) {
  FileDialogState& state = GetFileDialogState();
  const bool windows95 = IsWindows95();
  const bool save = IsSaveType(type);
  const int menuPosition = position != nullptr ? *position : 0;

  // The initial folder and name; the caller's buffer stays as it is until
  // a file is chosen.
  std::vector<char> file(kFileBufferSize, 0);
  std::string initialFolder;
  if (path != nullptr && *path != 0) {
    // The length is bounded by pathSize, so a path that fills the buffer without a zero is not
    // read past its end. TidyFileName edits in place and needs a terminated array, hence the added
    // zero and the resize to the length it leaves.
    std::string tidy(path, strnlen(path, std::min(pathSize, kFileBufferSize - 1)));
    tidy.push_back(0);
    TidyFileName(tidy.data());
    tidy.resize(std::strlen(tidy.c_str()));
    std::string name;
    // A path that ends in a backslash names only a folder: the name stays empty and the dialog
    // opens there without a suggestion.
    if (!tidy.empty() && tidy.back() != '\\') GetPathPart(tidy.c_str(), name, 5, nullptr);
    GetPathPart(tidy.c_str(), initialFolder, tidy.back() == '\\' ? 4 : 3, nullptr);
    if (!IsDoubleByteSystem()) FitExtensionToMenuItem(name, fileTypeMenu, menuPosition);
    CopyBounded(file.data(), file.size(), name);
  }
  if (initialFolder.empty()) initialFolder = RememberedFolder();
  std::string folderBuffer = initialFolder.substr(0, kFolderBufferSize - 1);

  std::vector<char> filter(kFilterBufferSize, 0);
  BuildFilterFromMenu(fileTypeMenu, filter.data(), type, LibraryText(86, 255, "All Formats"), state.rememberedType);
  char titleBuffer[260] = {};
  CopyBounded(titleBuffer, sizeof titleBuffer, title != nullptr ? title : "");

  DialogSetup setup = SetupForType(type, windows95);
  // A template set by SetSaveDialogTemplate applies to old-style save dialogs other than type 15.
  // It is cleared whether or not it was used, so it can't leak into a later dialog.
  if (save && type != 15 && !windows95 && state.saveTemplate != 0) setup.templateId = state.saveTemplate;
  state.saveTemplate = 0;
  OPENFILENAME record;
  // A modal dialog that is already up must be the owner; with the frame as owner it would stay
  // enabled beneath the file dialog.
  record.hwndOwner = GetModalDialogWindow() != nullptr ? GetModalDialogWindow() : GetFrameWindow();
  record.hInstance = GetResourceLibrary1();
  record.lpstrFilter = filter.data();
  // Filter indexes start at 1. Type 1 returns to the list entry chosen last time; the other types
  // count the menu's enabled items, since a menu position and a filter position differ once an
  // item is disabled.
  record.nFilterIndex = DWORD(type == 1 ? state.rememberedType + 1 : CountEnabledMenuItems(fileTypeMenu, menuPosition) + 1);
  record.lpstrFile = file.data();
  record.nMaxFile = DWORD(file.size());
  record.lpstrInitialDir = folderBuffer.c_str();
  record.lpstrTitle = titleBuffer;
  record.Flags = setup.flags;
  record.lpstrDefExt = setup.defaultExtension;
  // The old-style hook reads the type from here in WM_INITDIALOG, the message that hands it the
  // record.
  record.lCustData = type;
  record.lpfnHook = setup.hook;
  record.lpTemplateName = setup.templateId != 0 ? MAKEINTRESOURCE(uint16_t(setup.templateId)) : nullptr;

  BOOL chosen = FALSE;
  int16_t chosenType = -1;
  {
    // The bracket spans the whole loop, so the floating windows also stay disabled during the
    // alerts between two runs.
    FileDialogBracket bracket;
    // A continue shows the dialog again with the same record and whatever the file buffer now
    // holds; a break leaves with chosen telling whether the name was accepted.
    for (;;) {
      chosen = RunCommonDialog(record, save);
      if (!chosen) break;
      if (std::strlen(file.data()) > kLongestName) {
        ShowAlert(kNameTooLongAlert);
        continue;
      }
      if (type == 1) {
        chosenType = int16_t(FindFileTypeForName(file.data(), record.nFileExtension, fileTypeMenu, windows95));
        if (chosenType == -2) {
          if (RunAlertWithTexts(kNoTypeForNameAlert, ExtensionOf(file.data(), record.nFileExtension), "") == 1) {
            // Again, in the chosen folder with the chosen name.
            folderBuffer.assign(file.data(), record.nFileOffset > 0 ? record.nFileOffset - 1 : 0);
            if (folderBuffer.size() == 2) folderBuffer += '\\';
            // The assignment may have moved the string's storage, so the pointer in the record has
            // to be fetched again.
            record.lpstrInitialDir = folderBuffer.c_str();
            // A separate copy is needed because the name lies in the buffer it is about to be
            // copied to the front of.
            const std::string name = file.data() + record.nFileOffset;
            CopyBounded(file.data(), file.size(), name);
            continue;
          }
          chosen = FALSE;
        }
        break;
      }
      // Runs only when the record has a default extension, which for type 4 means the old-style
      // dialogs; the explorer hook corrects the name itself while its dialog is still open.
      if (type == 4 && FindFileTypeForName(file.data(), record.nFileExtension, fileTypeMenu, windows95) == -2 &&
          record.lpstrDefExt != nullptr && *record.lpstrDefExt != 0) {
        std::string corrected = file.data();
        const std::string old = ExtensionOf(file.data(), record.nFileExtension);
        // The extension offset lies after the dot, so the resize keeps the dot: "C:\a.txt" has
        // offset 5, becomes "C:\a." and, with "act" as default, "C:\a.act". Offset 0 means there
        // is no dot to keep.
        if (record.nFileExtension != 0)
          corrected.resize(record.nFileExtension);
        else
          corrected += '.';
        corrected += record.lpstrDefExt;
        if (RunAlertWithTexts(kExtensionCorrectedAlert, old, AbbreviatePath(corrected)) == 1) {
          CopyBounded(file.data(), file.size(), corrected);
          continue;
        }
        chosen = FALSE;
      }
      break;
    }
  }
  if (!chosen) return 0;

  const std::string chosenPath = file.data();
  // A path that would not fit with its zero counts as no choice, and nothing has been stored up to
  // here.
  if (path == nullptr || chosenPath.size() + 1 > pathSize) return 0;
  if (type == 1) {
    // For type 1 the list entry and the file's type are separate answers: the entry is remembered
    // for the next run, while position receives the type found from the name.
    state.rememberedType = state.currentSelection;
    if (position != nullptr) *position = chosenType;
  } else if (type != 15 && position != nullptr) {
    *position = int16_t(MenuPositionFromFilterIndex(fileTypeMenu, int(record.nFilterIndex) - 1, false));
  }
  std::memcpy(path, chosenPath.c_str(), chosenPath.size() + 1);
  if (save) TidyFileName(path);
  std::string folder;
  GetPathPart(path, folder, 3, nullptr);
  PutIniString(RememberedFolderKey().c_str(), folder.c_str());
  state.useCurrentFolderOnce = false;
  return 1;
}

// The menu's items follow the order of types, so the returned position indexes that array
// directly. A list starting with EPSF is cut to that one type and gets its own title and dialog
// type.
void RunOpenFileDialog(void*, int count, const FourCharCode* types, FileReply* reply) {
  const bool eps = count > 0 && types[0] == FourCC("EPSF");
  CountedString title;
  HMENU menu = MakeFileTypeMenu(eps ? 1 : count, types, &title);
  if (title.IsEmpty()) title = CountedString(LibraryText(eps ? 10 : 7, 255, eps ? "Open EPS File" : "Load"));
  int16_t position = 0;
  char path[kFileBufferSize] = {};
  const int chosen = RunStandardFileDialog(eps ? 3 : 0, menu, &position, title.Text(), path, sizeof path);
  reply->chosen = chosen != 0;
  if (chosen != 0) {
    CopyBounded(reply->name, sizeof reply->name, path);
    reply->nameLength = int16_t(std::strlen(reply->name));
    // With one type, or a position outside the list, the first type is answered; with no types the
    // array is not read at all.
    reply->fileType = count <= 0 ? 0 : types[count > 1 && position >= 0 && position < count ? position : 0];
    reply->reserved1 = 0;
    reply->reserved2 = 0;
  }
  if (menu != nullptr) DestroyMenu(menu);
}

namespace {

// The default name reduced to a file name that fits the menu's type.
std::string DefaultSaveName(const CountedString& defaultName, HMENU menu) {
  std::string name = StripPathToFileName(defaultName.ToString());
  FitNameToFileType(menu, name);
  return name;
}

// The path buffer serves both ways: it goes in with the suggested name and comes back with the
// chosen path. Type 4 brings in the check of the extension against the menu.
int RunSettingsSaveDialog(HMENU menu, const CountedString& defaultName, int16_t* position, char* path,
                          size_t pathSize) {
  CopyBounded(path, pathSize, DefaultSaveName(defaultName, menu));
  const std::string title = LibraryText(11, 255, "Save");
  return RunStandardFileDialog(4, menu, position, title.c_str(), path, pathSize);
}

}  // namespace

void RunSaveFileDialog(const CountedString& itemText, const CountedString& defaultName, FileReply* reply) {
  HMENU menu = MakeSingleItemMenu(itemText.Text());
  int16_t position = 0;
  char path[kFileBufferSize] = {};
  const int chosen = RunSettingsSaveDialog(menu, defaultName, &position, path, sizeof path);
  reply->chosen = chosen != 0;
  if (chosen != 0) {
    CopyBounded(reply->name, sizeof reply->name, path);
    reply->nameLength = int16_t(std::strlen(reply->name));
    reply->reserved1 = 0;
    reply->reserved2 = 0;
  }
  if (menu != nullptr) DestroyMenu(menu);
}

// The menu is destroyed before the cancel failure is raised, since nothing after that call would
// run. The position follows the types array: 1 is 'PAL ', anything else '8BCT'. Create and
// CloseAll leave an existing but closed file behind the returned object.
std::unique_ptr<TFileObject> ChooseColorTableFile(const CountedString& defaultName, FourCharCode* fileType) {
  const FourCharCode types[] = {FourCC("8BCT"), FourCC("PAL ")};
  HMENU menu = MakeFileTypeMenu(2, types, nullptr);
  int16_t position = 0;
  char path[kFileBufferSize] = {};
  const int chosen = RunSettingsSaveDialog(menu, defaultName, &position, path, sizeof path);
  if (menu != nullptr) DestroyMenu(menu);
  if (chosen == 0) RaiseFailure(kNoErr, 0);
  const FourCharCode type = position == 1 ? FourCC("PAL ") : FourCC("8BCT");
  if (fileType != nullptr) *fileType = type;
  std::unique_ptr<TFileObject> file =
      NewOpenFileObject(type, FourCC("8RUZ"), true, kResourceUnused, false, false);
  file->SetName(path);
  FailIfErrorCode(file->Create());
  FailIfErrorCode(file->CloseAll());
  return file;
}

std::string RunPlugInFolderDialog() {
  // The dialog can only return files, so it starts with a dummy name that makes OK work without a
  // selection. The name need not exist, because OFN_FILEMUSTEXIST is not set, and it is cut off
  // again below.
  char file[260] = "a";
  std::string folder;
  GetPlugInFolder(folder);
  OPENFILENAME record;
  record.hwndOwner = GetModalDialogWindow() != nullptr ? GetModalDialogWindow() : GetFrameWindow();
  record.hInstance = GetResourceLibrary1();
  record.lpstrFile = file;
  record.nMaxFile = sizeof file;
  record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  record.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
                 OFN_NOTESTFILECREATE | OFN_NONETWORKBUTTON;
  record.lpfnHook = &PlugInFolderDialogHook;
  record.lpTemplateName = MAKEINTRESOURCE(9);
  BOOL chosen = FALSE;
  {
    FileDialogBracket bracket;
    chosen = RunCommonDialog(record, false);
  }
  if (!chosen) return "";
  // Cut at the name; "C:\" keeps its backslash.
  const size_t offset = record.nFileOffset;
  // "C:\plug\a" has name offset 8, so 7 characters remain: "C:\plug". "C:\a" has offset 3 and
  // keeps all 3.
  std::string chosenFolder(file, std::min(std::strlen(file), offset > 3 ? offset - 1 : offset));
  PutIniString("PLUGINDIRECTORY", chosenFolder.c_str());
  return chosenFolder;
}

void RegisterFileDialogServices() { SetPlugInFolderChooser(&RunPlugInFolderDialog); }

// Call this before the dialog runs: it also empties the results, so that answers from an earlier
// dialog can't be taken for new ones. Switching the mode off with the default argument drops the
// old callbacks and what they captured.
void SetSaveCopyOptionsMode(bool on, SaveCopyOptionQueries queries) {
  FileDialogState& state = GetFileDialogState();
  state.optionsMode = on;
  state.optionQueries = std::move(queries);
  state.results = {};
}

SaveCopyOptions SaveCopyOptionResults() { return GetFileDialogState().results; }
void SetSaveDialogTemplate(int templateId) { GetFileDialogState().saveTemplate = templateId; }

// Index 0 is flatten and index 1 leave out extra channels, here and in RememberedOptionBoxes;
// settings already saved depend on this order.
void RememberOptionBoxes(const std::array<uint8_t, 2>& states) {
  FileDialogState& state = GetFileDialogState();
  state.rememberedFlatten = states[0] != 0;
  state.rememberedLeaveOut = states[1] != 0;
}

std::array<uint8_t, 2> RememberedOptionBoxes() {
  const FileDialogState& state = GetFileDialogState();
  return {uint8_t(state.rememberedFlatten), uint8_t(state.rememberedLeaveOut)};
}
void SetUseCurrentFolderWhileActivity(bool on) { GetFileDialogState().useCurrentFolderWhileActivity = on; }
void SetUseCurrentFolderOnce(bool on) { GetFileDialogState().useCurrentFolderOnce = on; }
bool UseCurrentFolderOnce() { return GetFileDialogState().useCurrentFolderOnce; }
// Assigns into the existing object, so references and the default-extension pointer held elsewhere
// stay valid, though their contents are reset.
void ResetFileDialogState() { GetFileDialogState() = FileDialogState(); }
