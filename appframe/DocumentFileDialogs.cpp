/*
 * Runs the choosers for opening and saving documents. Both refill the same file-type menu, grey
 * the formats that do not fit, hand a 0-based selection to the dialog routine and turn the
 * position that comes back into a registry format index. Menu positions and list positions count
 * from 1, so the code adds or subtracts one at each crossing. The save side also passes option
 * boxes and a dialog template through shared state, which it sets before the dialog and reads or
 * resets after it.
 */
#include "appframe/DocumentFileDialogs.h"

#include <cstring>
#include <vector>

#include "framework/documents/Document.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "appframe/MenuManager.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StandardFileDialog.h"
#include "toolbox/FileObject.h"

namespace {

constexpr size_t kTitleLimit = 100;

StandardFileDialogRunner& Runner() {
  static StandardFileDialogRunner runner;
  return runner;
}

// An installed runner takes precedence; an empty one falls through to the standard dialog.
int RunDialog(int16_t type, HMENU menu, int16_t* position, const char* title, char* path, size_t size) {
  if (Runner()) return Runner()(type, menu, position, title, path, size);
  return RunStandardFileDialog(type, menu, position, title, path, size);
}

// Menu 5001, emptied.
MenuRecord* EmptyFileTypeMenu() {
  // The menu may not exist yet, so it is made on demand. Emptying takes the last item each time,
  // so no remaining item changes its position.
  MenuRecord* menu = MenuById(kFileTypesMenuId);
  if (menu == nullptr) menu = NewMenuRecord(kFileTypesMenuId, nullptr);
  while (MenuItemCount(menu) > 0) MenuRemoveItem(menu, MenuItemCount(menu));
  return menu;
}

void AppendItems(MenuRecord* menu, const std::vector<std::string>& items) {
  for (const std::string& item : items) MenuAppendItem(menu, CountedString(item));
}

// Only a file-based document that already has a file gives a name; any other starts the dialog
// with an empty one.
std::string DefaultSaveName(TBaseDocument* document) {
  auto* fileBased = dynamic_cast<TFileBasedDocument*>(document);
  if (fileBased == nullptr || fileBased->GetFileHandler() == nullptr) return {};
  const TFileObject* file = fileBased->GetFileHandler()->GetFileObject();
  return file != nullptr ? file->GetSpec().name : std::string();
}

// Cuts the first occurrence of the part and leaves the text alone when there is none: "X
// (*.AB;*.QZ)" without ";*.QZ" reads "X (*.AB)".
void RemoveTextFromItem(MenuRecord* menu, int position, const std::string& part) {
  CountedString text;
  MenuGetItemText(menu, position, text);
  std::string s = text.ToString();
  const size_t at = s.find(part);
  if (at == std::string::npos) return;
  s.erase(at, part.size());
  MenuSetItemText(menu, position, CountedString(s));
}

// The option boxes' rules: the document's answers, and layers kept only by
// the first two formats of the registry.
SaveCopyOptionQueries OptionQueries(const SaveDialogOptions& options) {
  SaveCopyOptionQueries queries;
  queries.documentIsFlat = options.documentIsFlat;
  queries.documentHasExtraChannels = options.documentHasExtraChannels;
  // The queries get 0-based positions while the registry lookup counts from 1, so list position 0
  // asks for position 1.
  queries.formatKeepsLayers = [](int listPosition) {
    const int16_t format = FileFormatIndexFromListPosition(listPosition + 1, true);
    return format == 0 || format == 1;
  };
  // The function is copied into the lambda, so the query does not depend on the options object
  // staying alive. Without a function the answer is false.
  queries.formatWritesFewerChannels = [fewer = options.formatWritesFewerChannels](int listPosition) {
    return fewer && fewer(FileFormatIndexFromListPosition(listPosition + 1, true));
  };
  return queries;
}

}  // namespace

void SetStandardFileDialogRunner(StandardFileDialogRunner runner) { Runner() = std::move(runner); }

// The caller's format is written only when a file was chosen; after a cancel it keeps its earlier
// value.
int ChooseFileToOpen(int16_t kind, char* path, size_t pathSize, int16_t& format) {
  SetSaveCopyOptionsMode(false);
  MenuRecord* menu = EmptyFileTypeMenu();
  AppendItems(menu, BuildFileFormatFilter(false, true));
  const int16_t last = GetFileFormatState().openFormat;
  int16_t selection = 0;
  bool listed = false;
  // The last format used is a registry index, so its menu position has to be searched for. Formats
  // that cannot be read stay in the menu, greyed, which keeps positions in step with the
  // registry's list.
  for (int i = 1; i <= MenuItemCount(menu); ++i) {
    const int16_t each = FileFormatIndexFromListPosition(i, false);
    if (each == last && last >= 0) {
      selection = int16_t(i - 1);
      listed = true;
    }
    if (!FileFormatCanRead(each)) MenuDisableItem(menu, i);
  }
  std::string title;
  if (kind == kOpenDialogKind) {
    title = LibraryText(kOpenTitleString, kTitleLimit, "");
    // Open passes -1 when the last format is not in the list, while Open As falls back to the
    // first item.
    if (!listed) selection = -1;
  } else {
    title = LibraryText(kOpenAsTitleString, kTitleLimit, "");
  }
  const int count = RunDialog(kind, MenuWin32Handle(menu), &selection, title.c_str(), path, pathSize);
  if (count > 0) format = FileFormatIndexFromListPosition(selection + 1, false);
  RemoveMenuFromBar(kFileTypesMenuId);
  return count;
}

// On success the path, the format and the flatten and colour-only answers are filled in. A cancel
// leaves path and format untouched, though the shared format state may already have changed.
bool ChooseFileToSave(TBaseDocument* document, int16_t kind, std::string& path, int16_t& format) {
  FileFormatState& state = GetFileFormatState();
  MenuRecord* menu = EmptyFileTypeMenu();
  // An export mode offers a single format; when both modes are set, PDF wins.
  const bool exporting = state.pdfExportMode || state.jpegExportMode;
  if (state.pdfExportMode)
    AppendItems(menu, {"Velna Pagerly (*.PDF)"});
  else if (state.jpegExportMode)
    AppendItems(menu, {"JPEG (*.jpg)"});
  else
    AppendItems(menu, BuildFileFormatFilter(true, true));

  // What the document asked for when it set the dialog up.
  SaveDialogOptions& options = GetSaveDialogOptions();
  std::vector<char> buffer(kDocumentPathBufferSize, 0);
  const std::string defaultName = options.proposedName.empty() ? DefaultSaveName(document) : options.proposedName;
  // The copy stops one byte short of the zero-filled buffer, so the name is always ended by a zero
  // even when it is cut.
  std::memcpy(buffer.data(), defaultName.data(), std::min(defaultName.size(), buffer.size() - 1));

  int16_t dialogKind = kind;
  uint16_t titleId = kSaveTitleString;
  bool saveAs = false;
  if (exporting) {
    // The export menu has one fixed line, so the format is looked up by name here and the dialog's
    // selection is not consulted afterwards.
    state.currentSaveFormat = FindFileFormatByName(state.pdfExportMode ? "Velna Pagerly" : "JPEG");
    dialogKind = kSaveDialogKind;
  } else if (state.alternativeSaveMode) {
    dialogKind = kAlternativeSaveDialogKind;
    titleId = kAlternativeSaveTitleString;
  } else if (kind == kSaveAsDialogKind) {
    titleId = kSaveAsTitleString;
    saveAs = true;
  } else if (kind == kSaveCopyDialogKind) {
    titleId = kSaveCopyTitleString;
  }
  // Save a Copy always shows the option boxes, other kinds only when the document asked for them,
  // and an export never does.
  const bool withOptions = !exporting && (kind == kSaveCopyDialogKind || options.showOptions);
  SetSaveCopyOptionsMode(withOptions, OptionQueries(options));
  if (withOptions) RememberOptionBoxes(options.checks);
  if (!exporting && dialogKind != kAlternativeSaveDialogKind) SetSaveDialogTemplate(options.dialogId);
  const std::string title = LibraryText(titleId, kTitleLimit, "");

  int16_t selection = 0;
  if (!exporting) {
    const DocumentServices& services = GetDocumentServices();
    if (services.guidedSaveRunning && services.guidedSaveRunning()) {
      // A guided save starts with no current format, and its menu keeps every item enabled and the
      // first one selected.
      state.currentSaveFormat = -1;
    } else {
      for (int i = 1; i <= MenuItemCount(menu); ++i) {
        const int16_t each = FileFormatIndexFromListPosition(i, true);
        // These two formats are greyed for every kind of save except Save a Copy.
        if (kind != kSaveCopyDialogKind) {
          const FourCharCode extension = FileFormatExtension(each);
          if (extension == FourCC("PDF ") || extension == FourCC("TGD ")) MenuDisableItem(menu, i);
        }
        // A writable format that matches the current one becomes the selection: found at position
        // 3, it gives 2. If the current format cannot be written it is forgotten, and the
        // selection stays at the first item.
        if (FileFormatCanWrite(each, document, saveAs)) {
          if (each == state.currentSaveFormat) selection = int16_t(i - 1);
          RemoveTextFromItem(menu, i, ";*.QZ");
        } else {
          MenuDisableItem(menu, i);
          if (each == state.currentSaveFormat) state.currentSaveFormat = -1;
        }
      }
    }
  }

  const int count = RunDialog(dialogKind, MenuWin32Handle(menu), &selection, title.c_str(), buffer.data(), buffer.size());
  // The template is shared state, so it goes back to 0 or the next dialog would inherit it.
  SetSaveDialogTemplate(0);
  // Copied back before the test for a cancel, so the boxes are kept even when the person cancels.
  if (withOptions) options.checks = RememberedOptionBoxes();
  if (count < 1) {
    RemoveMenuFromBar(kFileTypesMenuId);
    return false;
  }
  const SaveCopyOptions answers = SaveCopyOptionResults();
  // Without option boxes both answers are forced to false, so results left from an earlier dialog
  // have no effect.
  options.flatten = withOptions && answers.flatten;
  options.colorOnly = withOptions && answers.leaveOutExtraChannels;
  if (exporting) {
    format = state.currentSaveFormat;
    state.exportSave = true;
    state.exportNamed = true;
  } else {
    format = FileFormatIndexFromListPosition(selection + 1, true);
  }
  RemoveMenuFromBar(kFileTypesMenuId);
  path.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return true;
}

void RegisterDocumentFileDialogs() {
  GetDocumentServices().chooseFileToSave = [](TBaseDocument* document, int16_t kind, std::string& path,
                                              int16_t& format) {
    return ChooseFileToSave(document, kind, path, format);
  };
}
