// The image document's menu commands: their set-up, Revert to Last Saved,
// New Window, Send Mail and the variants of Save As and Export, and the
// close of a document its format cannot keep whole.
#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/MenuServices.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "imagedata/document/RevertCommand.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

namespace {

constexpr CommandNumber kNewWindowCommand = 1001;
constexpr CommandNumber kDocumentCommand1137 = 1137;
// The File menu's Export item, which holds the Export submenu.
constexpr CommandNumber kExportMenuCommand = 1600;
constexpr int16_t kNewWindowAlert = 3001;
constexpr int16_t kConfirmRevertAlert = 3008;
// A saved file shorter than this cannot hold a picture to go back to.
constexpr int32_t kShortestRevertableFile = 10;

bool MailAvailable() {
  const DocumentServices& services = GetDocumentServices();
  return services.mailAvailable && services.mailAvailable();
}

}  // namespace

void TImageDocument::DoSetupMenus() {
  TFileBasedDocument::DoSetupMenus();
  const MenuServices& menus = GetMenuServices();
  const bool embedded = GetOleLink() != nullptr;
  menus.SetCommandEnabled(kSaveAsCommand, !embedded);
  menus.SetCommandEnabled(kSendMailCommand, MailAvailable());
  // The submenu's fixed items (File Formats, Send Mail) serve every
  // document, so the item that holds them is on whenever one is open.
  menus.SetCommandEnabled(kExportMenuCommand, true);
  DocumentFormat* format = OwnFormat();
  if (modifiedSinceOpen_ || (format != nullptr && !format->CanWriteDocument(this, true)))
    menus.SetCommandEnabled(kSaveCommand, true);
  menus.SetCommandEnabled(kDocumentCommand1137, true);
  menus.SetCommandEnabled(kNewWindowCommand, true);

  bool revertable = false;
  const TDocumentFileHandler* handler = GetFileHandler();
  if (handler != nullptr && handler->HasFile() && !embedded && (GetChangeCount() != 0 || modifiedSinceOpen_)) {
    // A missing file counts as long enough: the revert then says it is gone.
    int32_t dataSize = 0, resourceSize = 0;
    const TFileObject* file = handler->GetFileObject();
    revertable = file == nullptr || file->GetForkSizes(dataSize, resourceSize) != 0 ||
                 dataSize >= kShortestRevertableFile;
  }
  menus.SetCommandEnabled(kRevertCommand, revertable);
}

int32_t TImageDocument::DoMenuCommand(CommandNumber command) {
  switch (command) {
    case kRevertCommand:
      ConfirmRevert();
      return 1;
    case kNewWindowCommand:
      OpenNewWindow(kNewWindowCommand);
      return 1;
    case kSendMailCommand: {
      auto* mail = new TDocumentCommand;
      mail->InitDocumentCommand(kSendMailCommand, this);
      PostCommand(mail);
      return 1;
    }
    case kSaveACopyCommand:
      // Create Pagerly File: the save dialog offers the PDF export alone.
      ImageDocPrefs().saveACopy = true;
      GetFileFormatState().pdfExportMode = true;
      return TFileBasedDocument::DoMenuCommand(kSaveAsCommand);
    case kExportVariantCommand:
      ImageDocPrefs().exportVariant = true;
      return TFileBasedDocument::DoMenuCommand(kExportCommand);
    default:
      return TFileBasedDocument::DoMenuCommand(command);
  }
}

void TImageDocument::ConfirmRevert() {
  CountedString title;
  GetName(title);
  const std::array<std::string, 4> parameters = {title.ToString(), {}, {}, {}};
  if (RunDocumentAlert(kConfirmRevertAlert, parameters) != 1) return;
  auto* revert = new TRevertCommand;
  FailureCleanup freeIt([&] { revert->Free(); });
  revert->InitRevertCommand(this);
  if (gApplication == nullptr) RaiseFailure(kUnimplemented, 0);
  gApplication->PostCommand(revert);
  freeIt.Unregister();
}

void TImageDocument::OpenNewWindow(CommandNumber command) {
  if (command != kNewWindowCommand && RunDocumentAlert(kNewWindowAlert, {}) != 1) RaiseFailure(kNoErr, 0);
  const ImageViewServices& services = GetImageViewServices();
  if (services.makeViews) services.makeViews(this, false);
  ShowWindows(true);
  RaiseFailure(kNoErr, 0);
}

void TImageDocument::CloseDocument() {
  if (TDocumentOleLink* link = GetOleLink()) {
    // The container saves a changed document before it closes.
    if (!link->LoadedFromFile()) {
      link->DocumentClosing(this);
      SetChangeCount(0);
    }
    TFileBasedDocument::CloseDocument();
    return;
  }
  DocumentFormat* format = OwnFormat();
  if (format == nullptr || format->CanWriteDocument(this, true)) {
    TFileBasedDocument::CloseDocument();
    return;
  }
  // The format would lose part of the document: the close asks to save it
  // even without changes.
  const int32_t changes = GetChangeCount();
  SetChangeCount(std::max(changes + 1, 1));
  FailureCleanup putBack([&] { SetChangeCount(changes); });
  TFileBasedDocument::CloseDocument();
  putBack.Unregister();
}
