#pragma once
// The open and save dialogs of documents: the file-type menu (5001) filled
// from the file-format registry, the title and the selection, then the
// standard file dialog.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/user/Menu.h"

class TBaseDocument;

// Dialog kinds.
constexpr int16_t kOpenDialogKind = 1;
constexpr int16_t kOpenAsDialogKind = 2;
constexpr int16_t kSaveDialogKind = 4;
constexpr int16_t kSaveAsDialogKind = 5;
constexpr int16_t kSaveCopyDialogKind = 8;
constexpr int16_t kAlternativeSaveDialogKind = 15;
// Plain strings of the first resource library: the dialog titles (9 and 12
// hold other texts, so Open As and Save As have ids of their own).
constexpr uint16_t kOpenTitleString = 8;
constexpr uint16_t kOpenAsTitleString = 21;
constexpr uint16_t kSaveTitleString = 11;
constexpr uint16_t kSaveAsTitleString = 22;
constexpr uint16_t kAlternativeSaveTitleString = 56;
constexpr uint16_t kSaveCopyTitleString = 74;
constexpr size_t kDocumentPathBufferSize = 4096;

// The dialog routine the two choosers run: the type, the file-type menu, the
// 0-based selected item in and out, the title and the path buffer; answers
// the number of files chosen (0: cancelled).
using StandardFileDialogRunner =
    std::function<int(int16_t type, HMENU menu, int16_t* position, const char* title, char* path, size_t size)>;
// Replaces the dialog routine (tests); null goes back to RunStandardFileDialog.
void SetStandardFileDialogRunner(StandardFileDialogRunner runner);

// The open dialog (kind 1 Open, 2 Open As): the number of files chosen, their
// paths one after the other in `path`, each ended by a zero byte, and the
// format of the chosen file type.
int ChooseFileToOpen(int16_t kind, char* path, size_t pathSize, int16_t& format);
// The save dialog of a document (kind 4 Save, 5 Save As, 8 Save a Copy):
// false when cancelled.
bool ChooseFileToSave(TBaseDocument* document, int16_t kind, std::string& path, int16_t& format);

// Documents ask for their save dialog through this.
void RegisterDocumentFileDialogs();
