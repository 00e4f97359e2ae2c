#pragma once
// The program-wide state of the file dialogs and their hooks, shared by the
// dialog routine and the hook procedures.
#include <cstdint>

#include "platform/comdlg/CommonDialog.h"
#include "appframe/StandardFileDialog.h"

struct FileDialogState {
  // The default extension the old-style hook keeps in step with the type.
  char defaultExtension[4] = {'x', 'x', 'x', 0};
  // Type 1: the filter entry chosen last; -1 selects the all-types entry.
  int rememberedType = -1;
  // The type list's current item (0-based), kept by every hook.
  int currentSelection = 0;
  // Where the last old-style dialog stood (-32767: nowhere yet).
  int rememberedLeft = -32767;
  int rememberedTop = -32767;
  // The option boxes of type 8.
  bool optionsMode = false;
  SaveCopyOptionQueries optionQueries;
  bool rememberedFlatten = false, rememberedLeaveOut = false;
  bool notedFlatten = false, notedLeaveOut = false;
  SaveCopyOptions results;
  // The template a document chose for its next save dialog (0: the type's).
  int saveTemplate = 0;
  bool useCurrentFolderWhileActivity = false;
  bool useCurrentFolderOnce = false;
};
FileDialogState& GetFileDialogState();

// Labels, fields and boxes of the dialog templates.
constexpr int kSizeTextField = 4097;
constexpr int kFlattenBox = 2000;
constexpr int kLeaveOutChannelsBox = 2001;
constexpr const char* kDialogTypeProperty = "DlgID";

// Puts the extension of the type list's item at `selection` into `extension`
// (4 bytes) and, for types 5 and 8, fits the typed name to it; 1 when the
// name was changed.
int SetDefaultExtensionFromType(char* extension, int selection, HWND dialog, bool fixNow, int type);
// Type 15 on Windows 95: the typed name must end in ".kqd".
INT_PTR EnsureKqdExtension(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ClassicFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FileDialogHookA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FileDialogHookB(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FileDialogHookC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FileDialogHookD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PlugInFolderDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
