/*
 * Connects the frame's commands, menus and titles with documents served to a container. Commands
 * enter through HandleServerCommand, which turns Save into Update for an embedded document,
 * handles the server's own commands and passes the rest to FrameCommand. CallMakeOLEDocument makes
 * a document and ties it to its server object in both directions; closing undoes both ties and the
 * reference taken. The File menu's ordinary texts are kept in shared state, so that they can
 * return when the front document is not a served one.
 */
#include "appframe/ServerGlue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/views/Window.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/CommandEntry.h"
#include "appframe/EmbeddedDataObject.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/MainFrame.h"
#include "appframe/MenuManager.h"
#include "appframe/ServerClassFactory.h"
#include "appframe/ServerDocumentLink.h"
#include "appframe/ServerObject.h"
#include "appframe/ServerOleObject.h"
#include "appframe/ServerPersistence.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

namespace {

// The file type and name of the file object an embedded document is read
// through (nothing is read from a file of that name).
constexpr FourCharCode kServedFileType = 0x00202020;
constexpr const char* kServedFileName = "CONTENT.KQD";
constexpr CommandNumber kMakeServedDocumentCommand = kOpenRecentFileCommand;  // 31567
constexpr MessageNumber kServedOpenFailedMessage = 0x00820006;
constexpr MessageNumber kServedNewFailedMessage = 0x00820005;
constexpr int32_t kSaveCommandNumber = 30;
constexpr int32_t kCloseCommandNumber = 31;
constexpr int32_t kExitCommandNumber = 36;
constexpr size_t kMenuTextLength = 255;
constexpr UINT kSysMinimize = 0xF020;

// The three texts are the File menu's ordinary wording; menuTextsSaved turns true only when none
// of them came back empty.
struct ServerGlueState {
  bool hiddenServer = false;
  bool menuTextsSaved = false;
  std::string saveText, closeText, exitText;
};

ServerGlueState& State() {
  static ServerGlueState state;
  return state;
}

// A missing item leaves the buffer empty, which UpdateServerMenus takes as a sign that the menu is
// not ready.
std::string MenuText(HWND frame, int32_t command) {
  char text[kMenuTextLength + 1] = {};
  GetMenuString(GetMenu(frame), UINT(command), text, sizeof text, MF_BYCOMMAND);
  return text;
}

// The "%s" of a resource string filled with a name (the text is taken as it
// stands otherwise).
std::string Formatted(unsigned id, const char* fallback, const char* name) {
  std::string text = LibraryText(id, kMenuTextLength, fallback);
  // Only the first "%s" is replaced, and the name goes in as plain text, so a percent sign in it
  // has no effect. "&Close and Return to %s" with "Report" gives "&Close and Return to Report".
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  return text.substr(0, kMenuTextLength);
}

HWND FrameWindowOf(const CLumicrafter* object) {
  return object != nullptr ? object->frame : GetFrameWindow();
}

}  // namespace

ServerDocumentServices& GetServerDocumentServices() {
  static ServerDocumentServices services;
  return services;
}

bool HiddenServer() { return State().hiddenServer; }
void SetHiddenServer(bool hidden) { State().hiddenServer = hidden; }

void InstallServerGlue() {
  // The state is reset first, which also makes the menu texts be read anew.
  State() = ServerGlueState{};
  State().hiddenServer = IsEmbedded();
  GetApplicationServices().updateEmbeddedDocumentTitle = [] { UpdateEmbeddedDocumentTitle(FrontDocument()); };
  GetPreferencesServices().mainWindowVisible = [] { return IsMainWindowVisible(); };
}

CLumicrafter* ServerObjectOf(const TBaseDocument* document) {
  // The cast gives null both for a document without a link and for a link of another class.
  return document != nullptr ? dynamic_cast<CLumicrafter*>(document->GetOleLink()) : nullptr;
}

TBaseDocument* FrontDocument() {
  TWindow* window = FrontDocumentWindow();
  return window != nullptr ? window->GetDocument() : nullptr;
}

LRESULT HandleServerCommand(MainFrame* frame, WPARAM wParam, LPARAM lParam) {
  // The high word of a WM_COMMAND wParam tells menu from accelerator, so only the low word is
  // compared; FrameCommand still receives the whole value.
  int32_t command = LOWORD(wParam);
  // Save (its key) on a document served to a container is the container's
  // Update: the document has no file of its own to be saved into.
  if (command == kSaveCommandNumber) {
    const CLumicrafter* object = ServerObjectOf(FrontDocument());
    if (object != nullptr && !object->loadedFromFile) command = kUpdateCommand;
  }
  // A minimise request counts as no command while it is handled.
  SetCurrentCommandNumber(command == int32_t(kSysMinimize) ? 0 : command);
  LRESULT result = 0;
  FailureFrame failure;
  const bool ended = failure.Try([&] {
    switch (command) {
      case kReadServedDocumentCommand: {
        // A frame of its own lets a read failure be shown here, without the wider recovery below.
        FailureFrame reading;
        // The lParam must be a CLumicrafter pointer, as CLumicrafterDocument::Open sends it.
        if (!reading.Try([&] { CallMakeOLEDocument(false, reinterpret_cast<CLumicrafter*>(lParam), true); })) {
          const ErrorCode error = reading.Error();
          const MessageNumber message = reading.Message();
          if (error != 0) {
            if (gApplication != nullptr) gApplication->ShowError(error, message);
            reading.Catch();
          }
        }
        reading.Pop();
        result = 0;
        break;
      }
      case kUpdateCommand:
        SaveFrontEmbeddedDocument();
        result = 0;
        break;
      case kCloseAndReturnCommand:
        // A document given in lParam is closed without asking the container to save it here; with
        // zero the front document is closed, after a save if it has changed.
        if (lParam != 0)
          CloseServedDocument(reinterpret_cast<TBaseDocument*>(lParam));
        else
          CloseFrontServedDocument();
        result = 0;
        break;
      case kExitAndReturnCommand:
        // Leaves by the ordinary exit command, whose result is passed back to the sender.
        result = FrameCommand(frame, kExitCommandNumber, 0);
        break;
      default:
        result = FrameCommand(frame, wParam, lParam);
        break;
    }
  });
  if (!ended) {
    // A failure ends the command here: it is caught, the command number cleared, pending commands
    // processed and the menus set up again, and the result stays zero.
    failure.Catch();
    SetCurrentCommandNumber(0);
    ProcessPendingCommands();
    if (gApplication != nullptr && gApplication->ModalLevel() == 1) SetActiveWindow(GetFrameWindow());
    // After a failed print on Windows 95 the front document's window is marked for repainting.
    if (IsWindows95() && command == kPrintCommand)
      if (TWindow* window = FrontDocumentWindow()) InvalidateRect(window->PortWindow(), nullptr, FALSE);
    ++gMenuSetupPending;
    SetupMenusIfNeeded();
  }
  failure.Pop();
  SetCurrentCommandNumber(0);
  return result;
}

// Makes the document for a server object, either read from the object's stream or new and empty,
// and ties the two together. On failure, what was made is freed and the failure raised again, so
// callers need a failure frame around the call. The fallback flag picks only the message used
// then: the one for new documents when true, the one for opening when false.
TBaseDocument* CallMakeOLEDocument(bool fallback, CLumicrafter* object, bool fromStream) {
  TBaseDocument* document = nullptr;
  TFileObject* file = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (gApplication == nullptr || object == nullptr) RaiseFailure(kParamErr, 0);
        if (fromStream) {
          file = gApplication->NewFileObject(kMakeServedDocumentCommand);
          file->Init(kServedFileType, 0, true, kResourceUnused, false, false);
          file->SetPermissions(kPermissionRead, kPermissionRead);
          file->SetName(kServedFileName);
          GetFileFormatState().openFormat = 0;
          TFileObject* opened = file;
          document = gApplication->MakeDocument(kOpenAsCommand, file);
          if (document == nullptr) RaiseFailure(kMemFullErr, 0);
          // The document has taken the file object over; clearing the pointer keeps the failure
          // path from deleting it as well. The second pointer remains for the call below.
          file = nullptr;
          opened->SetThunkFile(FileFormatUses16BitFile(0));
          // The document reads the stream its object holds.
          document->SetOleLink(object);
          // Reading comes before the windows are made, so they are built for a document that
          // already has its content.
          document->ReadFromOleStream(0);
          document->MakeWindows(0);
          document->SetName(CountedString(""));
        } else {
          document = gApplication->MakeDocument(kMakeServedDocumentCommand, nullptr);
          if (document == nullptr) RaiseFailure(kMemFullErr, 0);
          document->SetName(CountedString(object->GetEmbeddedDocumentName()));
          HWND frameWindow = FrameWindowOf(object);
          // The frame is restored and given the focus before a new document's windows appear in
          // it.
          ShowWindow(frameWindow, SW_RESTORE);
          SetForegroundWindow(frameWindow);
          SetFocus(frameWindow);
          ShowOrHideFloatingWindows(true);
          document->ResetToEmpty();
          document->MakeWindows(0);
        }
      })) {
    // The error and message are copied before the frame is caught and popped, as they are needed
    // for raising the failure again.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    if (document != nullptr) {
      // Unlinked before it is freed, so that EmbeddedDocumentClosing finds no server object for
      // it.
      document->SetOleLink(nullptr);
      document->Free();
    } else {
      // Without a document the file object still belongs to this function; it is null if the
      // failure came before it was made, and deleting null does nothing.
      delete file;
    }
    RaiseFailureWithFallbackMessage(error, message, fallback ? kServedNewFailedMessage : kServedOpenFailedMessage);
  }
  frame.Pop();
  document->SetOleLink(object);
  if (!object->loadedFromFile) {
    // The object counts as changed until the container saved it, and the
    // document holds it while it is open.
    document->SetChangeCount(document->GetChangeCount() + 1);
    // CloseEmbeddedDocumentWindow gives this reference back under the same test of loadedFromFile,
    // so the flag must not change while the document is open.
    object->AddRef();
  }
  // The link's owner reads this pointer to learn whether opening worked.
  object->Link()->SetDocument(document);
  return document;
}

// With the flag set, turns Exit, Close and Save into their server forms; without it, puts the
// ordinary numbers and texts back. The result is false only when the server's items are wanted but
// the object is null, not shown or loaded from a file, and the menu is then left as it is.
bool UpdateServerMenus(bool flag, CLumicrafter* object) {
  ServerGlueState& state = State();
  HWND frame = FrameWindowOf(object);
  // Kept once the frame's menu holds the items (not before the menu bar is
  // up, nor while they are the server's).
  if (!state.menuTextsSaved) {
    state.closeText = MenuText(frame, kCloseCommandNumber);
    state.saveText = MenuText(frame, kSaveCommandNumber);
    state.exitText = MenuText(frame, kExitCommandNumber);
    // One empty text leaves the flag down, and all three are read again on the next call.
    state.menuTextsSaved = !state.closeText.empty() && !state.saveText.empty() && !state.exitText.empty();
  }
  if (!flag) {
    ReplaceFileMenuCommand(kExitAndReturnCommand, kExitCommandNumber, CountedString(state.exitText));
    ReplaceFileMenuCommand(kCloseAndReturnCommand, kCloseCommandNumber, CountedString(state.closeText));
    ReplaceFileMenuCommand(kUpdateCommand, kSaveCommandNumber, CountedString(state.saveText));
    return true;
  }
  if (object == nullptr || !object->shown || object->loadedFromFile) return false;
  const CImpIOleObject* ole = object->OleObject();
  // An empty name selects the wording without "to": with "Report" the item reads "E&xit and Return
  // to Report", otherwise "E&xit and Return".
  const char* application = ole != nullptr ? ole->ContainerApplicationName() : "";
  const char* container = ole != nullptr ? ole->ContainerObjectName() : "";
  const std::string exit = application[0] != 0
                               ? Formatted(kExitAndReturnToString, "E&xit and Return to %s", application)
                               : LibraryText(kExitAndReturnString, kMenuTextLength, "E&xit and Return");
  const std::string close = container[0] != 0
                                ? Formatted(kCloseAndReturnToString, "&Close and Return to %s", container)
                                : LibraryText(kCloseAndReturnString, kMenuTextLength, "&Close and Return");
  // Items switched before are enabled and named again (the set-up pass has
  // greyed them).
  auto become = [](int32_t from, int32_t to, const std::string& text) {
    // The first call finds nothing when the item already carries the server's number; the second
    // then finds it under that number and only renames it.
    if (!ReplaceFileMenuCommand(from, to, CountedString(text))) ReplaceFileMenuCommand(to, to, CountedString(text));
  };
  become(kExitCommandNumber, kExitAndReturnCommand, exit);
  become(kCloseCommandNumber, kCloseAndReturnCommand, close);
  become(kSaveCommandNumber, kUpdateCommand, LibraryText(kUpdateItemString, kMenuTextLength, "&Update"));
  return true;
}

// Names a served document after its container once, then brings the File menu in line with the
// document given. A null or ordinary document has no server object, which restores the ordinary
// items.
bool UpdateEmbeddedDocumentTitle(TBaseDocument* document) {
  CLumicrafterClassFactory* factory = ServerClassFactory();
  // The count is raised only after a document has been made, so the minimum of 1 keeps a first
  // title from saying 0.
  const int n = factory != nullptr ? std::max(factory->ServedDocumentCount(), 1) : 1;
  const std::string word = LibraryText(kEmbeddedDocumentWordString, 49, "Lumicrafter Image");
  CLumicrafter* object = ServerObjectOf(document);
  if (object != nullptr && !object->loadedFromFile && !object->titleSet && object->OleObject() != nullptr) {
    const char* container = object->OleObject()->ContainerObjectName();
    if (container[0] != 0) {
      // A title might read "Lumicrafter Image 2 in Report"; snprintf cuts it at 255 characters and
      // still ends it with a zero.
      char title[256];
      std::snprintf(title, sizeof title, "%s %d in %s", word.c_str(), n, container);
      document->SetName(CountedString(title));
      // Once set, the title keeps its number while other served documents come and go. Without a
      // container name the flag stays down, and a later call tries again.
      object->titleSet = true;
    }
  }
  return UpdateServerMenus(object != nullptr, object);
}

bool SetEmbeddedDocumentTitle(TBaseDocument* document, const std::string& text) {
  if (document == nullptr) return false;
  // An ordinary document keeps its name, yet the call still reports success; only a null document
  // gives false.
  if (ServerObjectOf(document) != nullptr) document->SetName(CountedString(text));
  return true;
}

void CloseServedDocument(TBaseDocument* document) {
  if (document != nullptr) document->DoMenuCommand(kCloseCommandNumber);
  // Runs for a null document as well, since the menus must follow whichever document is now in
  // front.
  UpdateEmbeddedDocumentTitle(FrontDocument());
}

bool CloseFrontServedDocument() {
  TBaseDocument* document = FrontDocument();
  if (document == nullptr) return false;
  // The container is asked to save before the close, so the changes reach it while the document
  // can still be written.
  if (document->GetChangeCount() != 0) SaveFrontEmbeddedDocument();
  document->DoMenuCommand(kCloseCommandNumber);
  UpdateEmbeddedDocumentTitle(FrontDocument());
  return true;
}

void SaveFrontEmbeddedDocument() {
  CLumicrafter* object = ServerObjectOf(FrontDocument());
  // SaveObject asks the container to save the object, and the container does so by calling back
  // into the object's storage interface.
  if (object != nullptr && object->clientSite != nullptr) object->clientSite->SaveObject();
}

void EmbeddedDocumentClosing(TBaseDocument* document) {
  CLumicrafter* object = ServerObjectOf(document);
  // A document already unlinked, as in the destructor of CLumicrafterDocument, ends here, so it is
  // neither saved again nor forgotten twice.
  if (object == nullptr) return;
  if (document->GetChangeCount() != 0 && object->clientSite != nullptr) object->clientSite->SaveObject();
  object->Link()->ForgetDocument();
}

// Tells the container that the object has closed and cuts the link to the document. The release
// comes last because it may be the final reference, after which the object must not be touched. An
// object loaded from a file by name sends no close notice and has no such reference to give back.
void CloseEmbeddedDocumentWindow(CLumicrafter* object) {
  if (object == nullptr) return;
  if (CImpIPersistStorage* persist = object->PersistStorage()) persist->SetState(StorageState::kUninitialised);
  if (!object->loadedFromFile && object->oleAdviseHolder != nullptr) object->oleAdviseHolder->SendOnClose();
  if (!HiddenServer()) {
    ShowWindow(object->frame, SW_RESTORE);
    SetForegroundWindow(object->frame);
  }
  object->Link()->ForgetDocument();
  // The document's reference to the object (none for a file opened by name).
  if (!object->loadedFromFile) object->Release();
}

bool NotifyEmbeddedDocumentSaved(CLumicrafter* object) {
  if (object == nullptr || object->dataAdviseHolder == nullptr) return false;
  object->dataAdviseHolder->SendOnDataChange(object->DataObject(), 0, 0);
  return true;
}

// True only for an object whose document was loaded from a file by name.
bool ServerDocumentQuietFlag(const CLumicrafter* object) { return object != nullptr && object->loadedFromFile; }

int32_t DocumentChangeCount(const TBaseDocument* document) {
  return document != nullptr ? document->GetChangeCount() : 0;
}

void ShowServedDocumentWindows(TBaseDocument* document) {
  if (document != nullptr) document->ShowWindows(true);
}

bool IsMainWindowVisible() { return IsWindowVisible(GetFrameWindow()) != FALSE; }

void GetDocumentExtent(TBaseDocument* document, int32_t& width, int32_t& height) {
  // The extent stays 100 by 100 when there is no document, no bounds service is installed, or the
  // service gives no bounds.
  width = height = 100;
  const ServerDocumentServices& services = GetServerDocumentServices();
  LongRect bounds;
  if (document == nullptr || !services.documentBounds || !services.documentBounds(document, bounds)) return;
  width = bounds.right - bounds.left;
  height = bounds.bottom - bounds.top;
}
