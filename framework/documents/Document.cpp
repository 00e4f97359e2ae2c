/*
 * Keeps a document's windows, views, name and change count, and turns its menu commands into
 * saves, closes and reverts. Windows and views reach their document through callbacks that the
 * first document's constructor installs, and the lists they join exist only after InitDocument.
 * The file-based document adds a file handler, to which it passes its reads and saves. Cancelling
 * a close or a revert raises a silent failure, which leaves the function before the document is
 * altered. Closing through CloseAndFree, or a revert that fails, frees the document, so callers
 * must not use it afterwards.
 */
#include "framework/documents/Document.h"

#include <algorithm>
#include <array>

#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/MenuServices.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "framework/views/View.h"
#include "framework/views/ViewPrintBehaviour.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/user/MessageBox.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/StringList.h"
#include "toolbox/UniqueName.h"

namespace {

// Shared by all documents: MakeUntitledName steps it up and ReleaseUntitledNumber steps it down.
uint16_t gUntitledCounter = 0;
constexpr FourCharCode kBlankFileType = 0x00202020;

// The list may be null: before InitDocument, or once the destructor has freed it.
void RemoveFromDeque(TObjectDeque* deque, const TBaseObject* value) {
  if (deque != nullptr) deque->Delete(value);
}

}  // namespace

void ResetUntitledCounter() { gUntitledCounter = 0; }

void ReleaseUntitledNumber() {
  // Without the test, stepping down from 0 would wrap the unsigned counter to 65535.
  if (gUntitledCounter > 0) --gUntitledCounter;
}

// Cuts after the last backslash, slash or colon: "C:\art\cat.psd" gives "cat.psd". A path without
// any of them comes back whole, and one that ends in a separator gives an empty string.
std::string StripPathToFileName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void InstallDocumentWindowServices() {
  WindowServices& services = GetWindowServices();
  services.documentHandler = [](TBaseDocument* document) -> THandlerNode* { return document; };
  services.addView = [](TBaseDocument* document, TView* view) {
    if (document != nullptr) document->AddView(view);
  };
  services.removeView = [](TBaseDocument* document, TView* view) {
    if (document != nullptr) document->RemoveView(view);
  };
  services.addWindow = [](TBaseDocument* document, TWindow* window) {
    if (document != nullptr) document->AddWindow(window);
  };
  services.removeWindow = [](TBaseDocument* document, TWindow* window) {
    if (document != nullptr) document->RemoveWindow(window);
  };
  // A window that belongs to no document has nobody to ask, so it closes itself.
  services.closeWindow = [](TBaseDocument* document, TWindow* window) {
    if (document != nullptr)
      document->CloseWindow(window);
    else if (window != nullptr)
      window->CloseAndFree();
  };
  services.freeDocument = [](TBaseDocument* document) {
    if (document != nullptr) document->Free();
  };
}

// ---------------------------------------------------------------------------
// TBaseDocument

TBaseDocument::TBaseDocument() {
  // A filled addView callback marks the whole set as installed, so later documents leave it alone.
  if (!GetWindowServices().addView) InstallDocumentWindowServices();
}

TBaseDocument::~TBaseDocument() {
  // Leaves the application's list first, so the application no longer lists a document that is
  // being taken apart.
  if (TApplicationHandler* app = TheApplication()) app->RemoveDocument(this);
  if (windows_ != nullptr) {
    // Each window leaves the list as it is freed; one that stays is taken out.
    while (windows_->GetSize() > 0) {
      // The list counts from 1, and the first entry is taken each time because the others move
      // down as windows leave.
      TBaseObject* window = windows_->At(1);
      window->Free();
      // The freed window's pointer is only compared, not followed. Without this removal an entry
      // that stayed would be freed again on the next pass.
      if (windows_->GetSize() > 0 && windows_->At(1) == window) windows_->DeleteAt(1);
    }
    windows_->Free();
    windows_ = nullptr;
  }
  if (views_ != nullptr) {
    // Freeing one view may take others off the list, so the size is tested again on each pass as
    // well as counted down.
    for (int32_t n = views_->GetSize(); n > 0 && views_->GetSize() > 0; --n) {
      TBaseObject* view = views_->At(1);
      view->Free();
      if (views_->GetSize() > 0 && views_->At(1) == view) views_->DeleteAt(1);
    }
    views_->Free();
    views_ = nullptr;
  }
  if (printRecord_ != nullptr) DisposeMemoryHandle(printRecord_);
  printRecord_ = nullptr;
}

// Has to run before windows or views are added, because AddWindow and AddView ignore them while
// the lists are null.
void TBaseDocument::InitDocument() {
  SetNextHandler(TheApplication());
  views_ = NewObjectDeque();
  windows_ = NewObjectDeque();
  changeCount_ = 0;
  printRecord_ = nullptr;
  if (TApplicationHandler* app = TheApplication()) app->AddDocument(this);
  // The program has no default document name: a document is named when it
  // is read, or made untitled.
  name_ = CountedString();
}

// Only a change with status 0 is counted. The count goes below 0 when changes from before the last
// save are undone, and a new change then jumps to 1: from -1, plain adding would give 0 and the
// document would pass for unchanged.
int32_t TBaseDocument::Changed(int32_t change, TBaseObject* source, void* data, int32_t status) {
  if (status == 0) {
    if (change == kUndoCommand)
      --changeCount_;
    else
      changeCount_ = std::max(changeCount_ + 1, 1);
  }
  return TBaseObject::Changed(change, source, data, status);
}

int32_t TBaseDocument::DoMenuCommand(CommandNumber command) {
  switch (command) {
    case kSaveCommand:
    case kSaveAsCommand:
    case kSaveCopyCommand: {
      // Saving is posted as a command object and not done here; the return value 1 says the
      // command was taken, not that the file was written.
      auto* save = new TDocumentCommand;
      save->InitDocumentCommand(command, this);
      PostCommand(save);
      return 1;
    }
    case kCloseDocumentCommand:
      // The document is freed by this call, so no member may be touched after it.
      CloseAndFree();
      return 1;
    case kRevertCommand:
      Revert();
      return 1;
    case kUpdateContainerCommand: {
      auto* update = new TDocumentOleCommand;
      update->InitDocumentOleCommand(command, this);
      PostCommand(update);
      return 1;
    }
    default:
      return TCommandHandler::DoMenuCommand(command);
  }
}

void TBaseDocument::DoSetupMenus() {
  TCommandHandler::DoSetupMenus();
  const MenuServices& menus = GetMenuServices();
  for (CommandNumber command : {kSaveAsCommand, kCloseDocumentCommand, kSaveCopyCommand})
    menus.SetCommandEnabled(command, true);
  // A negative count also means changed, hence the test against 0 and not for more than 0.
  if (GetChangeCount() != 0) {
    menus.SetCommandEnabled(kSaveCommand, true);
    menus.SetCommandEnabled(kRevertCommand, true);
  }
}

bool TBaseDocument::IsFileOfDocument(const TFileObject&) const { return false; }

void TBaseDocument::MakeWindows(int16_t) {}

bool TBaseDocument::ShowDocument(bool keepHidden) {
  if (!keepHidden) ShowWindows(true);
  return keepHidden;
}

void TBaseDocument::ShowAgain(CommandNumber) {}

// CloseDocument calls this whenever the change count is not 0, so a document type that can be
// changed has to override it.
int16_t TBaseDocument::AskSaveChanges() { RaiseFailure(kUnimplemented, 0); }

void TBaseDocument::ReadDocument(int16_t) {}
void TBaseDocument::ReadFromOleStream(int16_t) {}
void TBaseDocument::ReadAlternate() {}

void TBaseDocument::ShowWindows(bool shown) {
  EachWindow([shown](TWindow* window) { window->SetShown(shown, false); });
}

void TBaseDocument::MakeUntitledName(CountedString& name) {
  // Stepped up before use, so the first name after a reset gets number 1.
  ++gUntitledCounter;
  // The text may mark the number's place; without marks it goes at the end.
  name = ListString(kDocumentNameList, kUntitledNameItem);
  RenumberName(name, gUntitledCounter);
}

void TBaseDocument::SaveByCommand(CommandNumber) {}
void TBaseDocument::SaveDocumentToOleStream(CommandNumber, void*) {}

int16_t TBaseDocument::SetUpSaveDialog(CommandNumber, SaveDialogOptions& options) {
  // The checks are carried over the reset; every other option returns to its default.
  const std::array<uint8_t, 2> checks = options.checks;
  options = SaveDialogOptions{};
  options.checks = checks;
  return 0;
}

// A null document raises too, since it is not this one, so call it only when another document has
// been found.
void TBaseDocument::CheckSameDocument(CommandNumber, TBaseDocument* other) {
  if (other != this) RaiseFailure(kFileOpenInOtherDocumentErr, 0);
}

// The question comes first, so that Cancel leaves the document open with nothing announced,
// committed or saved. The count is read once, and the later save rests on the same count as the
// question.
void TBaseDocument::CloseDocument() {
  const int32_t changes = GetChangeCount();
  int16_t answer = 0;
  if (changes != 0) {
    answer = AskSaveChanges();
    if (answer == kSaveChangesCancel) RaiseFailure(kNoErr, kCancelMessage);
  }
  // Calls the base class's version directly, because the document's own Changed would count the
  // closing notice as a change.
  TBaseObject::Changed(kDocumentClosingChange, this, nullptr, 0);
  CommitLastCommand();
  if (changes != 0 && answer == kSaveChangesYes) SaveByCommand(kCloseDocumentCommand);
  // The number of passes is fixed at the start, so a window that stays in the list cannot keep the
  // loop going.
  for (int32_t n = WindowCount(); n > 0; --n)
    if (TWindow* window = FirstWindow()) window->CloseWindow();
}

void TBaseDocument::CloseAndFree() {
  CloseDocument();
  // Not reached when the user cancels, because CloseDocument raises.
  Free();
}

void TBaseDocument::Revert() { RaiseFailure(kUnimplemented, 0); }

void TBaseDocument::AdjustAllWindows() {
  for (int32_t i = 1; i <= WindowCount(); ++i)
    static_cast<TWindow*>(windows_->At(i))->AdjustAndRedrawTree();
}

// The stored name may be a whole path; only its last part is given out.
void TBaseDocument::GetName(CountedString& name) const {
  name = CountedString(StripPathToFileName(name_.ToString()));
}

void TBaseDocument::SetName(const CountedString& name) {
  name_ = name;
  EachWindow([&name](TWindow* window) { window->ReplaceTitleRange(name); });
}

void TBaseDocument::AddWindow(TWindow* window) {
  if (windows_ != nullptr && window != nullptr) windows_->Append(window);
}

// Ignores a window of another document. Closing the last window closes the whole document, with
// its question about changes; with two or more, only the given window goes.
void TBaseDocument::CloseWindow(TWindow* window) {
  if (window == nullptr || window->GetDocument() != this) return;
  if (WindowCount() < 2)
    DoMenuCommand(kCloseDocumentCommand);
  else
    window->CloseAndFree();
}

void TBaseDocument::AddView(TView* view) {
  if (views_ != nullptr && view != nullptr) views_->Append(view);
}

void TBaseDocument::RemoveView(TView* view) { RemoveFromDeque(views_, view); }
void TBaseDocument::RemoveWindow(TWindow* window) { RemoveFromDeque(windows_, window); }

void TBaseDocument::EachView(const std::function<void(TView*)>& procedure) const {
  if (views_ != nullptr) views_->Each([&](TBaseObject* o) { procedure(static_cast<TView*>(o)); });
}

void TBaseDocument::EachWindow(const std::function<void(TWindow*)>& procedure) const {
  if (windows_ != nullptr) windows_->Each([&](TBaseObject* o) { procedure(static_cast<TWindow*>(o)); });
}

TWindow* TBaseDocument::FirstWindow() const {
  return WindowCount() > 0 ? static_cast<TWindow*>(windows_->At(1)) : nullptr;
}

// ---------------------------------------------------------------------------
// TFileBasedDocument

TFileBasedDocument::~TFileBasedDocument() {
  // This runs before the base destructor, so the handler is already gone when the windows and
  // views are freed.
  if (fileHandler_ != nullptr) fileHandler_->Free();
  fileHandler_ = nullptr;
}

// If the setup fails the document frees itself, so the caller must not free it again.
void TFileBasedDocument::InitFileBasedDocument(TFileObject* file) {
  InitDocument();
  TFileObject* made = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (file == nullptr) {
          made = new TFileObject;
          made->Init(kBlankFileType, 0, true, kResourceUnused, false, false);
          file = made;
        }
        fileHandler_ = MakeFileHandler(file);
      })) {
    // Stays null when the caller passed a file, so a caller's file is not deleted here.
    delete made;
    Free();
  }
  frame.Pop();
}

bool TFileBasedDocument::IsFileOfDocument(const TFileObject& file) const {
  return fileHandler_ != nullptr && fileHandler_->IsFileOfDocument(file);
}

// These three use the handler without a test, so InitFileBasedDocument must have succeeded first.
void TFileBasedDocument::ReadDocument(int16_t mode) { fileHandler_->ReadFromFile(mode); }
void TFileBasedDocument::ReadFromOleStream(int16_t mode) { fileHandler_->ReadFromOleStream(mode); }
void TFileBasedDocument::ReadAlternate() { fileHandler_->ReadAlternate(); }

void TFileBasedDocument::SaveByCommand(CommandNumber command) {
  switch (command) {
    case kSaveCommand:
      // Until the document has a file, the second argument is true, as it is for Save As and Save
      // a Copy.
      fileHandler_->SaveToFile(command, !fileHandler_->HasFile(), false, false);
      return;
    case kSaveAsCommand:
      fileHandler_->SaveToFile(command, true, true, false);
      return;
    case kSaveCopyCommand:
      fileHandler_->SaveToFile(command, true, false, true);
      return;
    default:
      RaiseFailure(kUnimplemented, 0);
  }
}

void TFileBasedDocument::SaveDocumentToOleStream(CommandNumber command, void*) {
  MessageBox(nullptr, "TFileBasedDocument :: SaveDocumentToOleStream()", "X", MB_OK);
  switch (command) {
    case kSaveAsCommand:
    case kSaveCopyCommand:
      SaveByCommand(command);
      return;
    case kUpdateContainerCommand:
      fileHandler_->SaveToFile(command, false, false, false);
      return;
    default:
      RaiseFailure(kUnimplemented, 0);
  }
}

void TFileBasedDocument::Revert() {
  // Asks only when the file has changed on disk. Cancel, or any other error of the check, raises
  // here while the contents are still untouched.
  ConfirmFileAction(kDocumentNameList, kRevertCheckItem, true);
  CommitLastCommand();
  FailureFrame frame;
  if (!frame.Try([&] {
        BeforeRevert();
        if (fileHandler_->HasFile()) {
          fileHandler_->ReadFromFile(0);
        } else {
          EachView([](TView* view) {
            if (TPrintBehaviour* print = view->FindPrintHandler()) print->ResetPages();
          });
          ResetToEmpty();
        }
        // Follows the reading, so that changes counted during it are cleared as well.
        SetChangeCount(0);
      })) {
    // The contents may be half replaced by now, so the document is given up. Error, message and
    // name are copied first, because the failure raised at the end needs them after the document
    // is freed.
    ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    const std::string name = FullName().ToString();
    Free();
    if (error == kFileNotFoundErr) error = kRevertFileMissingErr;
    // The name is supplied only when the failure brought no message of its own and the fallback is
    // used.
    if (message == 0) SetFailureContextText(name);
    RaiseFailureWithFallbackMessage(error, message, kRevertFailedMessage);
  }
  frame.Pop();
}

void TFileBasedDocument::SetName(const CountedString& name) {
  TBaseDocument::SetName(name);
  // A name can be set before there is a handler or a file object; then only the document and its
  // windows take it.
  if (fileHandler_ != nullptr && fileHandler_->GetFileObject() != nullptr)
    fileHandler_->GetFileObject()->SetName(name.ToString());
}

TFileObject* TFileBasedDocument::MakeFileObject(CommandNumber command) {
  if (TApplicationHandler* app = TheApplication()) return app->NewFileObject(command);
  auto* file = new TFileObject;
  file->Init(kNoFourCC, 0, true, kResourceUnused, false, false);
  return file;
}

TDocumentFileHandler* TFileBasedDocument::MakeFileHandler(TFileObject* file) {
  // The handler made here is kept by InitFileBasedDocument and freed by the destructor.
  auto* handler = new TDocumentFileHandler;
  handler->InitDocumentFileHandler(this, file);
  return handler;
}

void TFileBasedDocument::EstimateSize(TFileObject*, int32_t& dataSize, int32_t& resourceSize) {
  dataSize = 0;
  resourceSize = 0;
}

void TFileBasedDocument::ReadFromFile(TFileObject*, int16_t) {}
void TFileBasedDocument::ReadFromOleStreamHook(int16_t) {}
void TFileBasedDocument::ReadAlternateFile(TFileObject*) {}
// Reading does nothing by default, but writing raises, so a document type without its own writing
// cannot seem to have saved.
void TFileBasedDocument::WriteToFile(TFileObject*, bool) { RaiseFailure(kUnimplemented, 0); }
void TFileBasedDocument::WriteToOleStream(TFileObject*, void*) { RaiseFailure(kUnimplemented, 0); }

void TFileBasedDocument::MarkSaved(const CountedString& name) {
  SetChangeCount(0);
  // From now on a plain Save passes false as its second argument.
  fileHandler_->SetHasFile(true);
  SetName(name);
}

// Returns 0 when the file is unchanged, the error when the check fails and raiseErrors is false,
// and otherwise the alert's answer. Answer 2 is Cancel and raises silently, so it is not returned.
int32_t TFileBasedDocument::ConfirmFileAction(uint16_t list, uint16_t item, bool raiseErrors) {
  const ErrorCode error = fileHandler_->CheckFileChanged();
  if (error != kFileChangedOnDiskErr) {
    if (error != 0 && raiseErrors) RaiseFailure(error, 0);
    return error;
  }
  const std::array<std::string, 4> parameters = {AbbreviatePath(FullName().ToString()),
                                                 IndexedString(list, item), std::string(), std::string()};
  const int answer = RunDocumentAlert(kFileChangedAlert, parameters);
  if (answer == 2) RaiseFailure(kNoErr, kCancelMessage);
  return answer;
}

// ---------------------------------------------------------------------------
// Services

SaveDialogOptions& GetSaveDialogOptions() {
  static SaveDialogOptions options;
  return options;
}

DocumentServices& GetDocumentServices() {
  static DocumentServices services;
  return services;
}

int RunDocumentAlert(int16_t alert, const std::array<std::string, 4>& parameters) {
  const DocumentServices& services = GetDocumentServices();
  // With no alert installed the answer is 1, which ConfirmFileAction takes as leave to go on.
  return services.runAlert ? services.runAlert(alert, parameters) : 1;
}

bool ConformOpenedDocument(TBaseDocument* document, const std::string& path) {
  const DocumentServices& services = GetDocumentServices();
  // With no callback installed every opened document is accepted.
  return !services.conformOpenedDocument || services.conformOpenedDocument(document, path);
}

