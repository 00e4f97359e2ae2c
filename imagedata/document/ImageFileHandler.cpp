/*
 * Wraps the framework's read and save with the steps an image document needs. A save first settles
 * on a format index in the shared prefs unit (chosenFormat), which the save dialog may replace.
 * PrepareSave turns that index into a format object, formatInUse, and the size estimate, the
 * companion files and FinishWrite all work through that object. EndSave then drops it and leaves
 * the flat and colour-only modes. Because the prefs outlive a save, each save sets its flags anew
 * at the start.
 */
#include "imagedata/document/ImageFileHandler.h"

#include <algorithm>
#include <optional>

#include "framework/documents/Document.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/application/CommitAllCommands.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/HSxDocument.h"
#include "imagedata/document/ImageDocPrefs.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileObject.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/ProgressPolling.h"

// Scales so that the longer side is exactly kPreviewSide: 2000 high by 3000 wide gives 2000 * 128
// / 3000 = 85 by 128. Smaller pictures are enlarged, 5 by 10 becoming 64 by 128. The lower bound
// of 1 matters for thin strips: 20 by 10000 would otherwise round down to 0. The product is taken
// in 64 bits because a side above 16777215 times 128 overflows 32.
void PreviewSizeFor(int32_t height, int32_t width, int32_t& previewHeight, int32_t& previewWidth) {
  previewHeight = previewWidth = 0;
  if (height <= 0 || width <= 0) return;
  const int32_t longer = std::max(height, width);
  auto scaled = [longer](int32_t side) {
    return side == longer ? kPreviewSide : std::max<int32_t>(1, int32_t(int64_t(side) * kPreviewSide / longer));
  };
  previewHeight = scaled(height);
  previewWidth = scaled(width);
}

// The cast is unchecked, so this handler must be attached to a TImageDocument only.
TImageDocument* TImageFileHandler::ImageDocument() const { return static_cast<TImageDocument*>(GetDocument()); }

// The framework's read comes first, since the later steps work on the document it has filled. The
// format finishes its own reading before the conversion to RGB.
void TImageFileHandler::ReadFromFile(int16_t mode) {
  TDocumentFileHandler::ReadFromFile(mode);
  ImageDocument()->SetFileUnreadable(false);
  if (DocumentFormat* format = ImageDocument()->OwnFormat()) format->AfterRead();
  ConvertHSxDocumentToRGB(*ImageDocument());
}

void TImageFileHandler::ChooseFileForSave(CommandNumber command, bool copy, TFileObject* f) {
  // Nothing may delete the file while the dialog runs.
  auto* image = dynamic_cast<TImageFileObject*>(f);
  if (image != nullptr) image->SetKeep(true);
  FailureFrame frame;
  frame.Try([&] { TDocumentFileHandler::ChooseFileForSave(command, copy, f); });
  // Placed between Try and Pop so that the file can be deleted again even when the dialog failed.
  if (image != nullptr) image->SetKeep(false);
  frame.Pop();
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  const int16_t chosen = GetFileFormatState().currentSaveFormat;
  // A negative index means no choice, and the format SaveToFile proposed stays in force.
  if (chosen >= 0) prefs.chosenFormat = chosen;
  // The option boxes of the dialog ask for a flattened or colour-only save.
  const SaveDialogOptions& options = GetSaveDialogOptions();
  if (options.showOptions) {
    prefs.dialogChecks = options.checks;
    // The boxes can add flattening or colour-only but cannot take back what a guided save has
    // already set.
    prefs.flatten = prefs.flatten || options.flatten;
    prefs.colorOnly = prefs.colorOnly || options.colorOnly;
  }
}

void TImageFileHandler::SaveToFile(CommandNumber command, bool ask, bool replace, bool copy,
                                   const std::string* path, TFileObject* out) {
  TImageDocument* document = ImageDocument();
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  const bool mail = command == kSendMailCommand;
  // Mail is handled as an export from here on, so the document keeps its changes and its own
  // format. The mail flag survives only to avoid forcing a file name below.
  if (mail) command = kExportCommand;
  const DocumentServices& services = GetDocumentServices();
  // A guided save flattens and keeps the colour channels only; otherwise
  // the save dialog may ask for either.
  const bool guided = services.guidedSaveRunning && services.guidedSaveRunning();
  // Resets what an earlier save left in the prefs; ChooseFileForSave only ORs into these flags and
  // would otherwise carry them over.
  prefs.flatten = prefs.colorOnly = guided;
  FailureFrame frame;
  frame.Try([&] {
    const bool asDocument = command != kExportCommand;
    bool askName = ask;
    DocumentFormat* own = document->OwnFormat();
    // The document's own format is preferred when it can write the present contents. A name is
    // then asked for only if the caller wants it or the format has a warning to give.
    if (own != nullptr && own->CanWriteDocument(document, asDocument)) {
      prefs.chosenFormat = own->RegistryIndex();
      askName = ask || own->WarnsBeforeWrite(document);
    } else {
      const int16_t proposed = asDocument ? prefs.saveAsFormat : prefs.exportFormat;
      const std::unique_ptr<DocumentFormat> format = DuplicateRegisteredFormat(proposed);
      // The format last used for this kind of save is only a proposal. If it is not registered or
      // cannot write this document, index 0 is taken.
      prefs.chosenFormat = format != nullptr && format->CanWriteDocument(document, asDocument) ? proposed : 0;
      askName = mail ? ask : true;
    }
    // A plain save that has to ask for a name becomes a Save As, so PrepareSave also asks for
    // write options and the framework gets replace as true. Exports keep their command.
    if (askName && command != kExportCommand) command = kSaveAsCommand;
    // Create Pagerly File writes a copy, as an export does: the document
    // keeps its name, its file, its format and its changes.
    const bool writesCopy = copy || prefs.saveACopy;
    // The framework's save marks the document saved: whether it had changes
    // is taken before.
    const bool hadChanges = document->GetChangeCount() != 0;
    TDocumentFileHandler::SaveToFile(command, askName, replace || (askName && command == kSaveAsCommand),
                                     writesCopy, path, out);
    // A saved copy is reported as an export, which keeps FinishWrite from clearing the change
    // count.
    FinishWrite(prefs.saveACopy ? kExportCommand : command, hadChanges);
    // The file is now of the format that wrote it: a revert reads it back
    // with that format, when the format can read.
    if (command != kExportCommand && !prefs.saveACopy && prefs.formatInUse != nullptr) {
      // Must happen before EndSave, which destroys formatInUse; the document therefore gets a
      // duplicate of its own.
      document->SetOwnFormat(prefs.formatInUse->Duplicate());
      document->SetFileUnreadable(exportOnly_);
    }
  });
  // From here to Pop the clean-up runs after a failed save too, so the next save does not inherit
  // this one's format or copy flag.
  EndSave();
  prefs.chosenFormat = 0;
  prefs.saveACopy = false;
  prefs.saveAsFormat = 0;
  prefs.exportVariant = false;
  GetFileFormatState().pdfExportMode = false;
  frame.Pop();
  // The container of an embedding shows the saved picture.
  if (TDocumentOleLink* link = document->GetOleLink()) link->DocumentSaved();
}

void TImageFileHandler::SaveToOleStream(CommandNumber command, bool ask, bool replace, bool copy, void* stream) {
  TImageDocument* document = ImageDocument();
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  // An embedded save keeps layers and extra channels: neither mode is entered, and EndSave has
  // none to leave.
  prefs.flatten = prefs.colorOnly = false;
  FailureFrame frame;
  frame.Try([&] {
    bool askName = ask;
    DocumentFormat* own = document->OwnFormat();
    if (own != nullptr && own->CanWriteDocument(document, command != kExportCommand)) {
      prefs.chosenFormat = own->RegistryIndex();
      askName = ask || own->WarnsBeforeWrite(document);
    } else {
      // The first format writes what the document's own cannot.
      if (const std::unique_ptr<DocumentFormat> first = DuplicateRegisteredFormat(0))
        first->CanWriteDocument(document, command != kExportCommand);
      prefs.chosenFormat = 0;
    }
    const bool hadChanges = document->GetChangeCount() != 0;
    TDocumentFileHandler::SaveToOleStream(command, askName, replace, copy, stream);
    FinishWrite(command, hadChanges);
  });
  EndSave();
  frame.Pop();
}

void TImageFileHandler::FinishWrite(CommandNumber command, bool hadChanges) {
  TImageDocument* document = ImageDocument();
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  if (prefs.formatInUse != nullptr) {
    // PrepareSave marks the save as safe to cancel. If that mark is gone by now, the blocker
    // covers AfterWrite and ends with this block.
    std::optional<TCancelBlocker> noCancel;
    if (!document->CancelSafe()) noCancel.emplace();
    prefs.formatInUse->AfterWrite();
  }
  if (command != kExportCommand) {
    // Sticky: with 3 pending changes the flag becomes true and the count 0, and a later save
    // without changes leaves the flag true.
    document->SetModifiedSinceOpen(document->ModifiedSinceOpen() || hadChanges);
    document->SetChangeCount(0);
  }
}

void TImageFileHandler::PutCompanionFilesInPlace() {
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  if (prefs.formatInUse != nullptr) prefs.formatInUse->PutCompanionFilesInPlace();
}

// prefs.flatten and prefs.colorOnly must still hold the values PrepareSave acted on, since they
// decide which modes are left here.
void TImageFileHandler::EndSave() {
  TImageDocument* document = ImageDocument();
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  prefs.formatInUse.reset();
  if (prefs.flatten) document->LeaveFlatMode();
  if (prefs.colorOnly) document->ClearColorOnly();
}

void TImageFileHandler::PrepareSave(CommandNumber command, TFileObject* f) {
  TImageDocument* document = ImageDocument();
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  NotifyAllDocumentsAndWindows();
  // Both modes are set before the options, preview and size estimate, so those steps see the
  // document in the form in which it will be written.
  if (prefs.flatten && !document->IsFlat()) document->EnterFlatMode();
  if (prefs.colorOnly) document->SetColorOnly();

  DocumentFormat* own = document->OwnFormat();
  // When the chosen format is the document's own, that object is duplicated rather than the
  // registered one. Either way formatInUse owns a separate object that EndSave can destroy.
  prefs.formatInUse = own != nullptr && own->RegistryIndex() == prefs.chosenFormat
                          ? own->Duplicate()
                          : DuplicateRegisteredFormat(prefs.chosenFormat);
  if (prefs.formatInUse == nullptr) RaiseFailure(kParamErr, 0);
  DocumentFormat& format = *prefs.formatInUse;
  exportOnly_ = !format.CanRead();
  writtenType_ = format.FileType();

  // Only these two commands ask for options; a plain save goes on with those the document has. The
  // index is remembered as the next proposal, though SaveToFile sets saveAsFormat back to 0 when
  // it ends.
  if (command == kSaveAsCommand || command == kExportCommand) {
    prefs.saveOptions = document->GetSaveOptions();
    format.AskWriteOptions(document, f);
    (command == kExportCommand ? prefs.exportFormat : prefs.saveAsFormat) = prefs.chosenFormat;
  }
  // A guided activity's own kind of save brings its own options.
  const DocumentServices& services = GetDocumentServices();
  // Applied after AskWriteOptions, so guided options win over those and also decide whether a
  // preview is made.
  SaveOptions guided{};
  if (services.guidedSaveOptions && services.guidedSaveOptions(guided)) document->SetSaveOptions(guided);

  if (document->GetSaveOptions()[kPreviewSaveOption] != 0 && command != kEmbeddedSaveCommand) {
    const LongRect& bounds = document->BoundsRef();
    int32_t height = 0, width = 0;
    PreviewSizeFor(bounds.bottom - bounds.top, bounds.right - bounds.left, height, width);
    // RenderRGB takes the width first, whereas PreviewSizeFor returns the height first.
    document->RenderRGB(width, height);
  }

  // The saved version is stale now; an export or a copy keeps the snapshot.
  document->FreeAuxObject();
  if (command != kExportCommand && !prefs.saveACopy) document->ReleaseSavedPlanes();

  VMCleanUp(true);
  // EstimateSize later asks this same format object for its figures, so the estimate has to be
  // made here.
  format.EstimateWriteSize(document);
  format.PrepareWrite(f, int16_t(command), exportOnly_);
  // A format that reports using neither side still gets a data side, so the file is never set up
  // with none.
  const uint8_t resourceUse = format.UsesResourceSide() ? kResourceOptional : kResourceUnused;
  f->Init(format.FileType(), format.Creator(), format.UsesDataSide() || resourceUse == kResourceUnused,
          resourceUse, false, false);
  f->SetPermissions(kPermissionExclusive, kPermissionExclusive);

  // The room check that follows saves through a temporary file, and offers
  // to write over the old file only when nothing else fits.
  document->SetCancelSafe(true);
  SetSaveMode(kSaveAskBeforeInPlace);
  if (command == kEmbeddedSaveCommand) f->SetName(kEmbeddedSaveName);
}

void TImageFileHandler::EstimateSize(CommandNumber command, int32_t& dataSize, int32_t& resourceSize) {
  // Without a format in use, that is before PrepareSave or after EndSave, the framework's own
  // estimate serves.
  if (const DocumentFormat* format = ImageDocPrefs().formatInUse.get()) {
    format->GetSizeEstimates(dataSize, resourceSize);
    return;
  }
  TDocumentFileHandler::EstimateSize(command, dataSize, resourceSize);
}
