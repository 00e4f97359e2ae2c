// The hook procedures of the file dialogs: the old-style hook, the explorer
// hooks A to D, the ".kqd" check of type 15 and the plug-in folder hook,
// with the default extension, the size text, the option boxes and help.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/CommandEntry.h"
#include "appframe/CommandEntryHelp.h"
#include "appframe/FileTypeMenus.h"
#include "appframe/MessageFilterHook.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFramePaths.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StandardFileDialogState.h"
#include "toolbox/CountedStringServices.h"

namespace {

constexpr int32_t kPlugInFolderHelpContext = 1219;

std::string DialogItemText(HWND dialog, int id) {
  char text[4096] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// The dialog holding the name field and the type list: the dialog itself
// for old-style dialogs, the explorer hook's parent otherwise.
HWND CommonDialogOf(HWND dialog) {
  return GetDlgItem(dialog, kFileDialogNameField) != nullptr ? dialog : GetParent(dialog);
}

// Answers an empty string when the list is missing, nothing is selected or the list reports an
// error; SetDefaultExtensionFromType then falls back to its built-in extension.
std::string TypeListItem(HWND dialog, int selection) {
  HWND list = GetDlgItem(CommonDialogOf(dialog), kFileDialogTypeList);
  char text[256] = {};
  if (list == nullptr || selection < 0 || SendMessage(list, CB_GETLBTEXT, WPARAM(selection), LPARAM(text)) < 0)
    return "";
  return text;
}

// Both overloads record the 0-based selection in the shared state, where the OK handling of the
// explorer hooks and RunStandardFileDialog pick it up later. This one asks the list itself and
// stores -1 when nothing is selected.
int ReadTypeSelection(HWND dialog) {
  const LRESULT selection = SendDlgItemMessage(CommonDialogOf(dialog), kFileDialogTypeList, CB_GETCURSEL, 0, 0);
  GetFileDialogState().currentSelection = int(selection);
  return int(selection);
}

// Explorer notifications carry the record, whose filter index starts at 1: index 3 is list item 2.
int ReadTypeSelection(const OFNOTIFY* notify) {
  GetFileDialogState().currentSelection = int(notify->lpOFN->nFilterIndex) - 1;
  return GetFileDialogState().currentSelection;
}

// The property exists from WM_INITDIALOG to WM_DESTROY in old-style dialogs. Outside that span the
// answer is 0, which can't be told from a real type 0.
int DialogType(HWND dialog) { return int(reinterpret_cast<intptr_t>(GetProp(dialog, kDialogTypeProperty))); }

void ShowHelpContext(int32_t context) {
  if (GetAppFrameServices().showHelp) GetAppFrameServices().showHelp(kHelpContext, uintptr_t(context));
}

// The size of the named file in the dialog's folder, in `field` of `target`.
void ShowSizeText(HWND target, int field, HWND commonDialog, const std::string& name) {
  // Templates without a size field skip the folder query and the file access.
  if (GetDlgItem(target, field) == nullptr) return;
  char folder[260] = {};
  SendMessage(commonDialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
  std::string path = folder;
  // A root folder such as "C:\" already ends in a backslash, the others need one before the name.
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
  // No name and a file whose size can't be read both end as a negative size, which clears the
  // field so that the previous file's size doesn't stay on show.
  const int32_t size = name.empty() ? -1 : GetFileSizeByName(path.c_str());
  SetDlgItemText(target, field, size < 0 ? "" : FileSizeText(size).c_str());
}

// The option boxes of Save a Copy, in `dialog`.
void ApplyOptionRules(HWND dialog, int selection) {
  FileDialogState& state = GetFileDialogState();
  const SaveCopyOptionQueries& queries = state.optionQueries;
  if (HWND box = GetDlgItem(dialog, kFlattenBox)) {
    if (queries.documentIsFlat && queries.documentIsFlat()) {
      CheckDlgButton(dialog, kFlattenBox, BST_UNCHECKED);
      EnableWindow(box, FALSE);
    } else if (queries.formatKeepsLayers && !queries.formatKeepsLayers(selection)) {
      CheckDlgButton(dialog, kFlattenBox, BST_CHECKED);
      EnableWindow(box, FALSE);
    } else {
      EnableWindow(box, TRUE);
      CheckDlgButton(dialog, kFlattenBox, state.notedFlatten ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  if (HWND box = GetDlgItem(dialog, kLeaveOutChannelsBox)) {
    if (!queries.documentHasExtraChannels || !queries.documentHasExtraChannels()) {
      CheckDlgButton(dialog, kLeaveOutChannelsBox, BST_UNCHECKED);
      EnableWindow(box, FALSE);
    } else if (queries.formatWritesFewerChannels && queries.formatWritesFewerChannels(selection)) {
      CheckDlgButton(dialog, kLeaveOutChannelsBox, BST_CHECKED);
      EnableWindow(box, FALSE);
    } else {
      EnableWindow(box, TRUE);
      CheckDlgButton(dialog, kLeaveOutChannelsBox, state.notedLeaveOut ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

// The noted states must be loaded first, because ApplyOptionRules reads them for the boxes it
// leaves enabled. Noted states belong to one dialog, remembered ones carry over to the next.
void SetBoxesFromRemembered(HWND dialog, int selection) {
  FileDialogState& state = GetFileDialogState();
  state.notedFlatten = state.rememberedFlatten;
  state.notedLeaveOut = state.rememberedLeaveOut;
  CheckDlgButton(dialog, kFlattenBox, state.notedFlatten ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kLeaveOutChannelsBox, state.notedLeaveOut ? BST_CHECKED : BST_UNCHECKED);
  ApplyOptionRules(dialog, selection);
}

// Reads the boxes as they stand, so a tick forced by the format counts even though its box is
// disabled. A dialog without the boxes gives false for both.
void StoreOptionResults(HWND dialog) {
  FileDialogState& state = GetFileDialogState();
  if (!state.optionsMode) {
    state.results = {};
    return;
  }
  state.results.flatten = IsDlgButtonChecked(dialog, kFlattenBox) == BST_CHECKED;
  state.results.leaveOutExtraChannels = IsDlgButtonChecked(dialog, kLeaveOutChannelsBox) == BST_CHECKED;
}

void SetLabel(HWND dialog, unsigned stringId, const char* fallback) {
  SetDlgItemText(dialog, kFileDialogTypeLabel, LibraryText(stringId, 255, fallback).c_str());
}

// Explorer hooks C and D: type 5 or type 8 rules.
INT_PTR SaveExplorerHook(HWND dialog, UINT message, LPARAM lParam, int type) {
  if (message != WM_NOTIFY) return 0;
  const auto* notify = reinterpret_cast<const OFNOTIFY*>(lParam);
  FileDialogState& state = GetFileDialogState();
  // Three characters and a zero, the most SetDefaultExtensionFromType writes. The text is dropped
  // here, since these dialogs have no default extension in their record and the name field itself
  // is corrected.
  char extension[4] = {};
  switch (notify->hdr.code) {
    case CDN_TYPECHANGE: {
      const int selection = ReadTypeSelection(notify);
      SetDefaultExtensionFromType(extension, selection, dialog, false, type);
      if (type == 8 && state.optionsMode) ApplyOptionRules(dialog, selection);
      return 0;
    }
    case CDN_FILEOK:
      // The boxes are read before the name check. If the name is then corrected the dialog stays
      // open, and the next OK stores them afresh.
      if (type == 8) StoreOptionResults(dialog);
      if (SetDefaultExtensionFromType(extension, state.currentSelection, dialog, true, type) != 0) {
        // The user sees the corrected name before the dialog closes.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 1);
        return 1;
      }
      return 0;
    // Sent once the common dialog has arranged its controls; the initial type is read here because
    // no type change is reported for it.
    case CDN_INITDONE: {
      SetLabel(GetParent(dialog), 12, "Save as &type:");
      const int selection = ReadTypeSelection(notify);
      if (type == 8 && state.optionsMode) SetBoxesFromRemembered(dialog, selection);
      return 0;
    }
    default: return 0;
  }
}

// A "." among the last five characters of the name (trailing blanks aside)
// starts its extension.
bool HasTypedExtension(std::string name) {
  TrimTrailingBlanks(name);
  const size_t from = name.size() < 6 ? 0 : name.size() - 5;
  const size_t last = name.find_last_of('.');
  return last != std::string::npos && last >= from && !name.empty() && name[0] != '*';
}

// Works for explorer hooks only, whose parent is the dialog that answers CDM_GETSPEC.
std::string SpecOf(HWND dialog) {
  char name[4096] = {};
  SendMessage(GetParent(dialog), CDM_GETSPEC, sizeof name, LPARAM(name));
  return name;
}

}  // namespace

// One object for the whole program, built on first use. RunStandardFileDialog and the hooks work
// on the same fields, so two file dialogs at once would overwrite each other's selection and
// default extension.
FileDialogState& GetFileDialogState() {
  static FileDialogState state;
  return state;
}

std::string FileSizeText(int32_t size) {
  // The unit words are split at each occurrence of the text's first character.
  const std::string units = LibraryText(100, 255, "|MB|K|bytes");
  std::string words[3];
  if (!units.empty()) {
    const char separator = units[0];
    size_t start = 1;
    for (std::string& word : words) {
      const size_t end = units.find(separator, start);
      word = units.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  char text[64] = {};
  if (size >= 1048576) {
    // The tenths come from the kilobytes left over, 0 to 1023, divided by 104, which can't exceed
    // 9; dividing by 102 could give 10. For 1,500,000 bytes: 1464 K, 440 left over, 440 / 104 = 4,
    // so "1.4MB".
    std::snprintf(text, sizeof text, "%ld.%ld%s", long(size / 1048576), long(((size / 1024) % 1024) / 104),
                  words[0].c_str());
  } else if (size >= 1024) {
    // Bit 9 is the half kilobyte, so this rounds to the nearest: 12,800 bytes are 12 K and 512
    // bytes, shown as "13K".
    std::snprintf(text, sizeof text, "%ld%s", long(size / 1024 + ((size >> 9) & 1)), words[1].c_str());
  } else {
    std::snprintf(text, sizeof text, "%ld %s", long(size), words[2].c_str());
  }
  return text;
}

// Types 0 and 4 serve several commands, so for them the running command decides first, then the
// modal dialog underneath, then a general context for opening or saving. The other types have a
// fixed answer that ignores the command.
int32_t FileDialogHelpContext(int type) {
  if (type == 3) return 0;
  if (type == 5 || type == 8) return 1620;
  if (type != 0 && type != 4) return 1610;
  const int32_t command = CurrentCommandNumber();
  switch (command) {
    case 1045: return 3217;
    case 176: return 3401;
    case 1050:
    case 1051:
    case 1076: return 2207;
    case 1073:
    case 1074:
    case 1075: return 2006;
    case 1117:
    case 1118: return 2210;
    case 1125:
    case 1126:
    case 1127: return 1236;
    case 2307:
    case 2308:
    case 5026: return 0;
    default: break;
  }
  if (const int16_t context = ModalDialogHelpContext(); context != 0) return context;
  return type == 4 ? 1620 : 1610;
}

// Takes the type's first extension from its list text and, for types 5 and 8, brings the name
// field in line with it. Extension must have room for 4 bytes. With "PNG (*.png)" selected and
// "cat.gif" typed, a type change (fixNow false) gives "cat.png", while OK (fixNow true) gives
// "cat.gif.png". Answers 1 when the name changed, which callers handling OK use to keep the dialog
// open.
int SetDefaultExtensionFromType(char* extension, int selection, HWND dialog, bool fixNow, int type) {
  const std::string item = TypeListItem(dialog, selection);
  std::string wanted;
  // The last parenthesis is searched for, so one inside the format's name does no harm. Reading
  // stops at ";", ")" or three characters: "(*.jpg;*.jpe)" gives "jpg" and "(*.tiff)" gives "tif".
  const size_t open = item.find_last_of('(');
  const size_t dot = open != std::string::npos ? item.find('.', open) : std::string::npos;
  if (dot != std::string::npos) {
    for (size_t i = dot + 1; i < item.size() && wanted.size() < 3; ++i) {
      if (item[i] == ';' || item[i] == ')') break;
      wanted += item[i];
    }
  }
  if (wanted.empty()) wanted = "TGD";
  std::memcpy(extension, wanted.c_str(), wanted.size() + 1);
  // The other types need only the extension; their name field is left as the user typed it.
  if (type != 5 && type != 8) return 0;

  HWND common = CommonDialogOf(dialog);
  // In an old-style dialog the name field belongs to the dialog itself, in an explorer dialog to
  // its parent.
  const bool explorer = common != dialog;
  std::string name = explorer ? SpecOf(dialog) : DialogItemText(dialog, kFileDialogNameField);
  TrimTrailingBlanks(name);
  if (!name.empty() && name[0] == '*') return 0;
  const std::string before = name;
  // Same rule as HasTypedExtension: a dot further back than the last five characters belongs to
  // the name, so "v1.2 final" gets a whole extension added.
  const size_t from = name.size() < 6 ? 0 : name.size() - 5;
  const size_t last = name.find_last_of('.');
  if (last == std::string::npos || last < from) {
    name += "." + wanted;
  } else {
    const std::string typed = name.substr(last + 1);
    if (!ExtensionInTypeList(typed.c_str(), typed.size(), item)) {
      if (fixNow) {
        name += "." + wanted;
      } else if (!fixNow && !typed.empty()) {
        name = name.substr(0, last + 1) + wanted;
      }
    }
  }
  SetDlgItemText(common, kFileDialogNameField, SkipSpaces(name.c_str()));
  // The comparison uses the name after trailing blanks were trimmed and before leading ones are
  // skipped, so blanks alone never keep the dialog open.
  return name != before ? 1 : 0;
}

// Acts on OK only. A missing extension is added and another one replaced: "a.txt" becomes "a.kqd",
// while "a.KQD" passes because the comparison ignores case. The corrected name passes on the next
// OK, which then closes the dialog.
INT_PTR EnsureKqdExtension(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
  std::string name = DialogItemText(dialog, kFileDialogNameField);
  TrimTrailingBlanks(name);
  const std::string before = name;
  const size_t from = name.size() < 6 ? 0 : name.size() - 5;
  const size_t last = name.find_last_of('.');
  if (last == std::string::npos || last < from) {
    if (name.size() > 255) name.resize(255);
    name += ".kqd";
  } else {
    std::string typed = name.substr(last);
    for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (typed != ".kqd") name = name.substr(0, last) + ".kqd";
  }
  SetDlgItemText(dialog, kFileDialogNameField, SkipSpaces(name.c_str()));
  // A changed name keeps the dialog open, so that the user sees it.
  return name != before ? 1 : 0;
}

// Serves all old-style dialogs except type 15 on Windows 95, and tells them apart by the type
// stored with the window. Answering 1 to the OK command stops the common dialog from handling it,
// so the dialog stays open.
INT_PTR ClassicFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FileDialogState& state = GetFileDialogState();
  switch (message) {
    case WM_INITDIALOG: {
      const auto* record = reinterpret_cast<const OPENFILENAME*>(lParam);
      const int type = int(record->lCustData);
      if (IsDoubleByteSystem()) {
        HGDIOBJ font = GetStockObject(SYSTEM_FONT);
        for (int id : {kFileDialogNameField, kFileDialogFileList, kFileDialogNameLabel, kFileDialogFolderList,
                       kFileDialogTypeList, kFileDialogDriveList})
          SendDlgItemMessage(dialog, id, WM_SETFONT, WPARAM(font), 0);
      }
      if (type == 2) SetLabel(dialog, 5, "List files of &type:");
      if (type == 5 || type == 8) SetLabel(dialog, 6, "Save file as &type:");
      // Later messages don't carry the record, so the type is kept with the window. It must be set
      // before any command is handled.
      SetProp(dialog, kDialogTypeProperty, reinterpret_cast<HANDLE>(intptr_t(type)));
      const int selection = ReadTypeSelection(dialog);
      // Fills the buffer that the record's default extension points to for most types, so the
      // extension is right even if the user never touches the type list.
      SetDefaultExtensionFromType(state.defaultExtension, selection, dialog, true, type);
      if (state.optionsMode) {
        SetBoxesFromRemembered(dialog, selection);
      } else {
        // A template with the option boxes shows them only when asked.
        for (int box : {kFlattenBox, kLeaveOutChannelsBox})
          if (HWND item = GetDlgItem(dialog, box)) ShowWindow(item, SW_HIDE);
      }
      // -32767 means that no position has been remembered yet, and the dialog stays where the
      // platform put it.
      if (state.rememberedLeft != -32767)
        SetWindowPos(dialog, nullptr, state.rememberedLeft, state.rememberedTop, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 1;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      const int type = DialogType(dialog);
      if (id == kFileDialogTypeList && code == CBN_SELCHANGE) {
        const int selection = ReadTypeSelection(dialog);
        SetDefaultExtensionFromType(state.defaultExtension, selection, dialog, false, type);
        if (state.optionsMode) ApplyOptionRules(dialog, selection);
      } else if (id == kFileDialogFileList && code == LBN_SELCHANGE) {
        // Without a selection the index is negative and the name stays empty, which clears the
        // size field.
        const LRESULT selected = SendDlgItemMessage(dialog, kFileDialogFileList, LB_GETCURSEL, 0, 0);
        char name[260] = {};
        if (selected >= 0) SendDlgItemMessage(dialog, kFileDialogFileList, LB_GETTEXT, WPARAM(selected), LPARAM(name));
        ShowSizeText(dialog, kSizeTextField, dialog, name);
      } else if ((id == kFlattenBox || id == kLeaveOutChannelsBox) && code == BN_CLICKED && state.optionsMode) {
        // Notes the user's choice so that ApplyOptionRules can bring it back after a format that
        // had forced the box.
        state.notedFlatten = IsDlgButtonChecked(dialog, kFlattenBox) == BST_CHECKED;
        state.notedLeaveOut = IsDlgButtonChecked(dialog, kLeaveOutChannelsBox) == BST_CHECKED;
      } else if (id == IDOK) {
        // Stored before the name check, so the results are in place whichever way the OK ends.
        StoreOptionResults(dialog);
        // A typed extension of another format would receive this type's
        // bytes: the chosen type's extension goes after it and the dialog
        // stays, so that the user sees the name the file will have.
        if ((type == 5 || type == 8) && HasTypedExtension(DialogItemText(dialog, kFileDialogNameField)) &&
            SetDefaultExtensionFromType(state.defaultExtension, ReadTypeSelection(dialog), dialog, true, type) != 0)
          return 1;
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam != WPARAM(VK_F1)) return 0;
      ShowHelpContext(FileDialogHelpContext(DialogType(dialog)));
      return 1;
    case WM_ACTIVATE:
      // Tells the message filter which window is active, so that it works on this dialog.
      if (LOWORD(wParam) != WA_INACTIVE) SetHookedDialogWindow(dialog);
      return 0;
    case WM_DESTROY: {
      RECT frame{};
      GetWindowRect(dialog, &frame);
      state.rememberedLeft = int(frame.left);
      state.rememberedTop = int(frame.top);
      RemoveProp(dialog, kDialogTypeProperty);
      // A disabled box shows what the document or format forced and not what the user wants, so
      // only enabled boxes update the remembered state. The controls can still be read here,
      // because a window gets WM_DESTROY before its children are destroyed. Cancelling passes here
      // too, so choices are remembered without an OK.
      if (HWND box = GetDlgItem(dialog, kFlattenBox); box != nullptr && IsWindowEnabled(box))
        state.rememberedFlatten = IsDlgButtonChecked(dialog, kFlattenBox) == BST_CHECKED;
      if (HWND box = GetDlgItem(dialog, kLeaveOutChannelsBox); box != nullptr && IsWindowEnabled(box))
        state.rememberedLeaveOut = IsDlgButtonChecked(dialog, kLeaveOutChannelsBox) == BST_CHECKED;
      return 0;
    }
    default: return 0;
  }
}

INT_PTR FileDialogHookA(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  const auto* notify = reinterpret_cast<const OFNOTIFY*>(lParam);
  switch (notify->hdr.code) {
    case CDN_INITDONE:
    case CDN_TYPECHANGE: ReadTypeSelection(notify); break;
    // The size goes into a control of the hook's own child dialog. The same number in the parent
    // is the type list's label, so passing the parent as target would overwrite that label.
    case CDN_SELCHANGE: ShowSizeText(dialog, kFileDialogTypeLabel, GetParent(dialog), SpecOf(dialog)); break;
    default: break;
  }
  return 0;
}

INT_PTR FileDialogHookB(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  const auto* notify = reinterpret_cast<const OFNOTIFY*>(lParam);
  switch (notify->hdr.code) {
    case CDN_SELCHANGE: ShowSizeText(dialog, kFileDialogTypeLabel, GetParent(dialog), SpecOf(dialog)); break;
    // Here the parent's control of that number is meant, the label beside the type list, unlike
    // the size field in the selection case.
    case CDN_INITDONE:
      SetLabel(GetParent(dialog), 9, "Files of &type:");
      ReadTypeSelection(notify);
      break;
    case CDN_TYPECHANGE: ReadTypeSelection(notify); break;
    default: break;
  }
  return 0;
}

// Passes 5 for every type that SetupForType sends to its default row, type 4 included, so the name
// correction in SetDefaultExtensionFromType applies to all of them.
INT_PTR FileDialogHookC(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  return SaveExplorerHook(dialog, message, lParam, 5);
}

// Type 8 adds the option boxes to the rules of hook C; they stay untouched unless
// SetSaveCopyOptionsMode switched the mode on.
INT_PTR FileDialogHookD(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  return SaveExplorerHook(dialog, message, lParam, 8);
}

// Activation is noted and then passed on with 0, so the common dialog still handles it. Answering
// 1 to WM_INITDIALOG lets the platform choose the first focus.
INT_PTR PlugInFolderDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) SetHookedDialogWindow(dialog);
  if (message == WM_KEYDOWN && wParam == WPARAM(VK_F1)) {
    ShowHelpContext(kPlugInFolderHelpContext);
    return 1;
  }
  return message == WM_INITDIALOG ? 1 : 0;
}
