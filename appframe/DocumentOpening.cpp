/*
 * Opens documents from commands, dialogs and given paths. Each path becomes a file object, which
 * either brings forward a document that already has the file or passes to a new document that is
 * read, given windows and shown. The multi-file chooser stops earlier and returns only the file
 * objects. Both run inside a failure frame, and pointers declared outside it tell the failure
 * branch what is still to be freed. The failing path is noted before the failure is raised again.
 * Registration connects all this to the framework's service tables.
 */
#include "appframe/DocumentOpening.h"

#include <array>
#include <cstring>
#include <vector>

#include "framework/application/Application.h"
#include "framework/application/ApplicationCommandLine.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentFileList.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "appframe/Alerts.h"
#include "appframe/DocumentFileDialogs.h"
#include "appframe/EditorApplication.h"
#include "appframe/PeriodicTimer.h"
#include "appframe/ServerClassFactory.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"

namespace {

constexpr FourCharCode kOpenedFileType = 0x00202020;  // a zero byte and three blanks
constexpr size_t kRecentPathLimit = 260;
constexpr size_t kGivenPathLimit = 255;

CountedString gFailedFileName;

// The paths of a dialog buffer: each ended by a zero byte, the list by an
// empty one (or the end of the buffer).
std::vector<std::string> PathsOf(const std::vector<char>& buffer, int count) {
  std::vector<std::string> paths;
  size_t at = 0;
  // Two files in "A", zero, "BC", zero, zero: the first path starts at 0, the second at 2, and the
  // zero at 5 would end the list even if the count were higher. The bounded length keeps a last
  // path without its zero inside the buffer.
  while (int(paths.size()) < count && at < buffer.size() && buffer[at] != 0) {
    const size_t length = strnlen(buffer.data() + at, buffer.size() - at);
    paths.emplace_back(buffer.data() + at, length);
    at += length + 1;
  }
  return paths;
}

// Turns an identification error into -1, so the callers choose which failure to raise.
int16_t IdentifiedType(const std::string& path) {
  const FileFormatResult result = IdentifyFileFormat(path);
  return result.error != 0 ? int16_t(-1) : result.formatIndex;
}

// The path is kept twice: for FailedFileName and as context for the failure's own text.
void NoteFailedFile(const std::string& path) {
  gFailedFileName = CountedString(path);
  SetFailureContextText(path);
}

// The recent-file entry (0-based) of n.
int RecentIndex(int32_t n) { return n >= kFirstRecentFileCommand ? n - kFirstRecentFileCommand : n - 1; }

}  // namespace

const CountedString& FailedFileName() { return gFailedFileName; }

// The caller owns the new object until a document or a list takes it over.
TFileObject* NewOpenedFileObject(int32_t command, const std::string& path) {
  TFileObject* file = gApplication->NewFileObject(command);
  file->Init(kOpenedFileType, 0, true, kResourceUnused, false, false);
  file->SetName(path);
  return file;
}

TBaseDocument* MakeNewUntitledDocument(CommandNumber makeCommand) {
  TBaseDocument* document = gApplication != nullptr ? gApplication->MakeDocument(makeCommand, nullptr) : nullptr;
  if (document == nullptr) RaiseFailure(kMemFullErr, 0);
  FailureFrame frame;
  // Resetting comes before the windows are made, so a cancelled New Image dialog frees a document
  // that has no window yet.
  if (!frame.Try([&] {
        CountedString name;
        document->MakeUntitledName(name);
        document->SetName(name);
        document->ResetToEmpty();
        document->MakeWindows(0);
        document->ShowDocument(false);
      }))
    document->Free();
  // The failure was not caught, so popping the frame passes it on to the caller, and the freed
  // document is not returned.
  frame.Pop();
  return document;
}

// Several files are opened in turn, and the first failure ends the run; documents opened before it
// stay open.
int32_t OpenDocumentFromCommand(int32_t command, int32_t n, const std::string& givenPath) {
  if (command != kNewCommand && command != kOpenCommand && command != kOpenAsCommand &&
      command != kOpenRecentFileCommand && command != kOpenPathCommand)
    FailUnimplemented();
  if (gApplication == nullptr) RaiseFailure(kUnimplemented, 0);
  std::vector<char> buffer(kDocumentPathBufferSize, 0);
  // At most one of these two is owned here at a time. They live outside the lambda so that the
  // failure branch can see how far the work had come.
  TBaseDocument* document = nullptr;
  TFileObject* file = nullptr;
  std::string current;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (command == kNewCommand) {
          // The editor makes its new documents itself (the New Image dialog).
          if (auto* editor = dynamic_cast<TEditorApplication*>(gApplication)) {
            editor->NewDocument(kNewCommand);
            return;
          }
          MakeNewUntitledDocument(kNewCommand);
          return;
        }
        std::vector<std::string> paths;
        int16_t type = -1;
        bool several = false;
        if (command == kOpenRecentFileCommand) {
          // Accepts both forms of n: 9857 counts from the first recent-file command and gives 1,
          // and the plain entry 2 gives 1 as well. An index outside the list leaves the path
          // empty.
          const int index = RecentIndex(n);
          if (index >= 0 && index < kRecentFileCount) current = RecentFileEntries()[size_t(index)];
          current = current.substr(0, kRecentPathLimit);
          const FileFormatResult found = IdentifyFileFormat(current);
          FailIfErrorCode(found.error);
          type = found.formatIndex;
          paths.push_back(current);
        } else if (command == kOpenPathCommand) {
          current = givenPath.substr(0, kGivenPathLimit);
          // Identification comes first, so a file that cannot be identified fails before a file
          // object or document is made.
          const FileFormatResult found = IdentifyFileFormat(current);
          FailIfErrorCode(found.error);
          type = found.formatIndex;
          paths.push_back(current);
        } else {
          const int16_t kind = command == kOpenAsCommand ? kOpenAsDialogKind : kOpenDialogKind;
          const int count = ChooseFileToOpen(kind, buffer.data(), buffer.size(), type);
          // A cancel leaves through the failure path with no error code, which makes it silent.
          if (count < 1) RaiseFailure(kNoErr, 0);
          several = count >= 2;
          paths = PathsOf(buffer, count);
        }
        for (const std::string& path : paths) {
          current = path;
          int16_t fileType = type;
          // One type chosen in the dialog cannot speak for several files, so each is identified by
          // itself.
          if (several) {
            fileType = IdentifiedType(path);
            if (fileType == -1) RaiseFailure(kNoFileFormatErr, 0);
          }
          file = NewOpenedFileObject(command, path);
          // The file is already open: its document comes forward, and the new file object is
          // dropped because nothing took it over.
          if (TBaseDocument* open = gApplication->FindDocumentForFile(*file)) {
            open->ShowAgain(command);
            delete file;
            file = nullptr;
            continue;
          }
          int16_t format = fileType;
          int32_t effective = command;
          // The contents outrank the type from the dialog, except for Open As, where the person's
          // choice stands. When the contents are not recognised, the command becomes Open As, so
          // the application takes the format stored below instead of identifying the file again.
          if (command != kOpenAsCommand) {
            const int16_t byContents = IdentifyOpenFileFormat(*file);
            if (byContents >= 0)
              format = byContents;
            else
              effective = kOpenAsCommand;
          }
          // Must be set before MakeDocument, which reads it for Open As.
          GetFileFormatState().openFormat = format;
          // The document owns the file object once it has been made, so the owning pointer is
          // cleared and this second one serves for the call that follows. If no document was made,
          // the file pointer is still set and the failure branch deletes it.
          TFileObject* opened = file;
          document = gApplication->MakeDocument(effective, file);
          if (document == nullptr) RaiseFailure(kMemFullErr, 0);
          file = nullptr;
          opened->SetThunkFile(FileFormatUses16BitFile(format));
          document->ReadDocument(0);
          document->MakeWindows(0);
          document->SetName(CountedString(path));
          // A refused document has been closed and freed already.
          const bool kept = ConformOpenedDocument(document, path);
          if (kept) document->ShowDocument(false);
          TBaseDocument* shown = kept ? document : nullptr;
          // From here on a failure must not free this document, since it is either on the screen
          // or already gone.
          document = nullptr;
          gApplication->ShowPendingStepClueCard();
          // The recent-file and open-path commands leave the recent list as it is.
          if (command != kOpenRecentFileCommand && command != kOpenPathCommand) AddRecentFile(path);
          if (shown != nullptr) shown->ShowWindows(true);
        }
      })) {
    // Error and message are read out before the frame is caught and popped, because they are
    // needed to raise the failure again.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    NoteFailedFile(current);
    buffer.clear();
    // A document frees its file with it, so only a file object without a document is deleted by
    // itself.
    if (document != nullptr)
      document->Free();
    else
      delete file;
    const MessageNumber fallback = command == kNewCommand ? kNewFailedMessage : kOpenFailedMessage;
    RaiseFailureWithFallbackMessage(error, message, fallback);
  }
  frame.Pop();
  // The person has a document of their own: the program serves on without
  // closing with its last embedded object.
  MarkUserDocument();
  return 0;
}

// On success the caller owns the list; on failure the pointer it passed is null. The recent-file
// command runs the ordinary open dialog here.
bool ChooseFilesToOpen(int32_t command, TFileObjectList*& files) {
  if (command != kOpenCommand && command != kOpenAsCommand && command != kOpenRecentFileCommand)
    FailUnimplemented();
  if (gApplication == nullptr) RaiseFailure(kUnimplemented, 0);
  std::vector<char> buffer(kDocumentPathBufferSize, 0);
  TFileObjectList* list = nullptr;
  TFileObject* file = nullptr;
  std::string current;
  FailureFrame frame;
  if (!frame.Try([&] {
        int16_t type = -1;
        const int16_t kind = command == kOpenAsCommand ? kOpenAsDialogKind : kOpenDialogKind;
        const int count = ChooseFileToOpen(kind, buffer.data(), buffer.size(), type);
        if (count < 1) RaiseFailure(kNoErr, 0);
        list = new TFileObjectList;
        files = list;
        for (const std::string& path : PathsOf(buffer, count)) {
          current = path;
          // With two or more files, one that cannot be identified fails the whole choice. A single
          // file is not checked here.
          if (count >= 2 && IdentifiedType(path) == -1) RaiseFailure(kNoFileFormatErr, 0);
          file = NewOpenedFileObject(command, path);
          list->Append(file);
          // unused
          file = nullptr;
        }
      })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    if (list != nullptr) list->Free();
    files = nullptr;
    NoteFailedFile(current);
    delete file;
    RaiseFailureWithFallbackMessage(error, message, kOpenFailedMessage);
  }
  frame.Pop();
  MarkUserDocument();
  return true;
}

// Call this before the framework needs these services; it also installs the save dialog.
void RegisterDocumentOpening() {
  GetApplicationServices().openDocumentFromCommand = [](int32_t command, int32_t n, const std::string& path) {
    return OpenDocumentFromCommand(command, n, path);
  };
  // A second instance hands its command line over to the frame.
  GetAppFrameServices().openFilesFromCommandLine = [](const std::string& text) { OpenFilesFromCommandLine(text); };
  DocumentServices& documents = GetDocumentServices();
  documents.chooseFilesToOpen = [](int32_t command, TFileObjectList*& files) {
    return ChooseFilesToOpen(command, files);
  };
  documents.runAlert = [](int16_t alert, const std::array<std::string, 4>& parameters) {
    // The alert parameters are passed as pointers, so these strings stay alive until the alert has
    // been answered.
    CountedString p[4];
    for (size_t i = 0; i < 4; ++i) p[i] = CountedString(parameters[i]);
    SetAlertParameters(&p[0], &p[1], &p[2], &p[3]);
    return RunAlertResource(alert, 0);
  };
  documents.pausePeriodicTimer = [] { PausePeriodicTimer(); };
  documents.resumePeriodicTimer = [] { ResumePeriodicTimer(); };
  RegisterDocumentFileDialogs();
}
