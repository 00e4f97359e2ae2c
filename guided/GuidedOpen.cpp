/*
 * Opens a list of files one at a time for a running activity, and installs the hooks through which
 * the application frame reaches this code. Each file either brings its already open document
 * forward or goes through making, reading, the template check and conforming before it is shown. A
 * refused template ends with an alert and the next file follows; other failures go on to the
 * caller and end the loop.
 */
#include "guided/GuidedOpen.h"

#include <memory>
#include <string>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/DocumentFileList.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/views/Window.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/DocumentConforming.h"
#include "guided/GuidedFace.h"
#include "guided/PostedCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imageviews/RasterView.h"
#include "appframe/Alerts.h"
#include "appframe/DocumentOpening.h"
#include "appframe/EditorApplication.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

namespace {

constexpr MessageNumber kOpenFailedMessage = MakeMessage(130, 6);

// Selects the first window EachWindow visits; a document without windows is left as it is.
void BringToFront(TBaseDocument& document) {
  TWindow* first = nullptr;
  document.EachWindow([&](TWindow* window) {
    if (first == nullptr) first = window;
  });
  if (first != nullptr) first->Select();
}

// Takes ownership of the file. At each moment either file or document is the one to release, and
// the failure branch relies on that.
void OpenOneFile(TFileObject* file) {
  std::string name;
  file->GetNameCopy(name);
  TBaseDocument* document = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (TBaseDocument* open = gApplication->FindDocumentForFile(*file)) {
          BringToFront(*open);
          delete file;
          file = nullptr;
          return;
        }
        if (!gApplication->CanOpenFile(kOpenCommand, file)) RaiseFailure(kNoDocumentForFileError, 0);
        // A negative format index means the format was not identified, so the document is made
        // with the Open As command instead.
        const CommandNumber command = IdentifyOpenFileFormat(*file) >= 0 ? kOpenCommand : kOpenAsCommand;
        document = gApplication->MakeDocument(command, file);
        if (document == nullptr) RaiseFailure(kMemFullErr, 0);
        // The document answers for the file from here on; clearing the pointer keeps the failure
        // branch from deleting it as well.
        file = nullptr;
        document->ReadDocument(0);
        document->MakeWindows(0);
        auto* image = dynamic_cast<TImageDocument*>(document);
        if (image != nullptr && HasTemplateGuideLayer(*image)) RaiseFailure(kTemplateDocumentRefused, 0);
        document->SetName(CountedString(name));
        // A document the activity refuses has been closed and freed.
        TBaseDocument* opened = ConformOpenedDocument(document, name) ? document : nullptr;
        // Cleared before showing, so that a failure in ShowDocument does not free a document that
        // is already conformed or closed.
        document = nullptr;
        if (opened != nullptr) opened->ShowDocument(false);
      })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    if (error != kTemplateDocumentRefused && message == 0) SetFailureContextText(name);
    if (document != nullptr)
      document->Free();
    else
      delete file;
    // Raised after the frame is popped, so it reaches the caller's handler; files still in the
    // list are not opened.
    if (error != kTemplateDocumentRefused) RaiseFailureWithFallbackMessage(error, message, kOpenFailedMessage);
    const CountedString blah("blahness"), empty;
    SetAlertParameters(&blah, &empty, &empty, &empty);
    ShowAlertIgnoreResult(kRefusedDocumentAlert);
    return;
  }
  frame.Pop();
}

}  // namespace

void TGuidedOpenFilesCommand::DoIt() {
  auto* files = dynamic_cast<TFileObjectList*>(GetList());
  if (files == nullptr || gApplication == nullptr) return;
  while (TFileObject* file = files->TakeFirst()) OpenOneFile(file);
  gApplication->ShowPendingStepClueCard();
}

TGuidedOpenFilesCommand* NewGuidedOpenFilesCommand(TFileObjectList* files) {
  auto* command = new TGuidedOpenFilesCommand;
  command->InitOpenFilesCommand(kOpenCommand, files);
  return command;
}

bool GuidedOpenMode() {
  const TGuideShell* shell = GetGuideShell();
  const TActivityPanelHandler* activity = shell != nullptr ? shell->Activity() : nullptr;
  return activity != nullptr && activity->IsPastStep3();
}

bool FindDocumentToPrint(const std::string& path) {
  if (gApplication == nullptr) return false;
  std::unique_ptr<TFileObject> file(NewOpenedFileObject(kOpenPathCommand, path));
  const bool found = gApplication->FindDocumentForFile(*file) != nullptr;
  // The file object is released before the wait, and the answer is already settled: commands
  // performed during the wait do not change it.
  file.reset();
  if (TRasterView* view = ActiveImageView()) WaitForPostedCommands(view);
  return found;
}

void InstallGuidedOpen() {
  GuidedOpenHooks& hooks = GetGuidedOpenHooks();
  hooks.guidedOpenMode = GuidedOpenMode;
  hooks.newGuidedOpenFilesCommand = [](TFileObjectList* files) -> TCommandBase* {
    return NewGuidedOpenFilesCommand(files);
  };
  // A path to print handed over while a photo is active prints only when
  // it is open already.
  GetApplicationServices().printOpenDocument = FindDocumentToPrint;
}
