#pragma once
// The one routine behind every open and save dialog of the program, over the
// platform's common dialogs, and the small helpers around it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/user/Menu.h"
#include "toolbox/CountedString.h"
#include "toolbox/FourCharCode.h"

class TFileObject;

// Dialog types: 0, 1, 2, 3 open; 4, 5, 8, 15 (and any other) save.
// `fileTypeMenu` holds one item per file type, "Name (*.ext;*.ex2)".
// `position` is the 0-based item of the menu in and out; `path` (of
// `pathSize` bytes, 4,096 for documents) holds the initial path and receives
// the chosen one. Answers the number of files chosen (0 when cancelled);
// several paths follow each other in `path`, each ended by a zero byte.
int RunStandardFileDialog(int16_t type, HMENU fileTypeMenu, int16_t* position, const char* title,
                          char* path, size_t pathSize);

// What the settings-file dialogs fill in.
struct FileReply {
  bool chosen = false;
  FourCharCode fileType = 0;  // set by RunOpenFileDialog only
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
  int16_t nameLength = 0;
  char name[256] = {};  // the full path, zero-terminated
};
// An open dialog for settings files of the given types (the callback is not
// called). The reply's type is the one at the chosen item.
void RunOpenFileDialog(void* callback, int count, const FourCharCode* types, FileReply* reply);
// A save dialog with one file type (a menu text) and a default name.
void RunSaveFileDialog(const CountedString& itemText, const CountedString& defaultName, FileReply* reply);
// Asks for a colour-table file to save ('8BCT' or 'PAL ', set in `fileType`)
// and creates it; the caller writes to the file object. Cancel raises failure 0.
std::unique_ptr<TFileObject> ChooseColorTableFile(const CountedString& defaultName, FourCharCode* fileType);
// The plug-in folder dialog: the folder chosen, written to PLUGINDIRECTORY,
// or empty. Installed as the toolbox's plug-in folder chooser by
// RegisterFileDialogServices.
std::string RunPlugInFolderDialog();
void RegisterFileDialogServices();

// The two option boxes of the Save a Copy dialog (type 8). The document save
// code sets the mode and what the boxes ask about the document and the
// chosen format (a type-list position) before it runs the dialog, and reads
// the results after it.
struct SaveCopyOptionQueries {
  std::function<bool()> documentIsFlat;
  // The document has more channels than colour channels.
  std::function<bool()> documentHasExtraChannels;
  // The format keeps layers (registry format 0 or 1).
  std::function<bool(int listPosition)> formatKeepsLayers;
  std::function<bool(int listPosition)> formatWritesFewerChannels;
};
void SetSaveCopyOptionsMode(bool on, SaveCopyOptionQueries queries = {});
struct SaveCopyOptions {
  bool flatten = false;
  bool leaveOutExtraChannels = false;
};
// What the boxes held when OK was pressed (both false outside options mode).
SaveCopyOptions SaveCopyOptionResults();

// The boxes' remembered states (flatten, leave out extra channels), which
// the document's settings keep between runs.
void RememberOptionBoxes(const std::array<uint8_t, 2>& states);
std::array<uint8_t, 2> RememberedOptionBoxes();

// The template of the next save dialog (old-style dialogs; 0: the one of
// the dialog's type). The run takes it and clears it.
void SetSaveDialogTemplate(int templateId);

// The guided activities' use-the-current-folder flags: one while an activity
// runs, one for the next dialog only.
void SetUseCurrentFolderWhileActivity(bool on);
void SetUseCurrentFolderOnce(bool on);
bool UseCurrentFolderOnce();

// The selected file's size as the dialogs show it ("1.4MB", "12K", "99 bytes").
std::string FileSizeText(int32_t size);
// The help context of F1 in a file dialog of this type.
int32_t FileDialogHelpContext(int type);
// Forgets what the dialogs remembered in memory (tests).
void ResetFileDialogState();
