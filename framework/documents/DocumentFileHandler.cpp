#include "framework/documents/DocumentFileHandler.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/commands/ApplicationHandler.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/File.h"
#include "platform/kernel/TemporaryFiles.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/FileErrors.h"
#include "platform/kernel/CodePage.h"

namespace {

constexpr FourCharCode kBlankFileType = 0x00202020;
constexpr int32_t kExtraRoomBytes = 286;

int64_t SectorsFor(int64_t bytes, int32_t sectorSize) {
  return sectorSize > 0 ? (bytes + sectorSize - 1) / sectorSize : bytes;
}

void RaiseUnlessMissing(ErrorCode error) {
  if (error != 0 && error != kFileNotFoundErr) RaiseFailure(error, 0);
}

bool CurrentFormatUses16BitFile() { return FileFormatUses16BitFile(GetFileFormatState().currentSaveFormat); }

}  // namespace

TDocumentFileHandler::~TDocumentFileHandler() {
  delete file_;
  file_ = nullptr;
}

void TDocumentFileHandler::InitDocumentFileHandler(TFileBasedDocument* document, TFileObject* file) {
  document_ = document;
  file_ = file;
  hasFile_ = false;
}

bool TDocumentFileHandler::IsFileOfDocument(const TFileObject& file) const {
  return hasFile_ && file_ != nullptr && file_->HasSameName(file);
}

void TDocumentFileHandler::RecordModTime() { modTime_ = file_->GetLocalModTime(); }

void TDocumentFileHandler::ReadFromFile(int16_t mode) {
  FailureFrame frame;
  if (!frame.Try([&] {
        FailIfErrorCode(file_->Open());
        hasFile_ = true;
        document_->ReadFromFile(file_, mode);
      }))
    file_->CloseAll();
  frame.Pop();
  FailIfErrorCode(file_->CloseAll());
  RecordModTime();
}

void TDocumentFileHandler::ReadFromOleStream(int16_t mode) {
  hasFile_ = true;
  document_->ReadFromOleStreamHook(mode);
  FailIfErrorCode(file_->CloseAll());
  RecordModTime();
}

void TDocumentFileHandler::ReadAlternate() {
  FailureFrame frame;
  if (!frame.Try([&] {
        FailIfErrorCode(file_->Open());
        hasFile_ = true;
        document_->ReadAlternateFile(file_);
      }))
    file_->CloseAll();
  frame.Pop();
  FailIfErrorCode(file_->CloseAll());
  RecordModTime();
}

void TDocumentFileHandler::EstimateSize(CommandNumber, int32_t& dataSize, int32_t& resourceSize) {
  document_->EstimateSize(file_, dataSize, resourceSize);
  if (NeedsExtraRoom()) dataSize += kExtraRoomBytes;
}

namespace {

std::string gSavingTarget;

}  // namespace

std::string TDocumentFileHandler::MakeTemporaryName(const std::string& target, int attempt) const {
  return TemporaryNameBeside(target, attempt);
}

std::string TDocumentFileHandler::TemporaryNameBeside(const std::string& target, int attempt) {
  return ::TemporaryNameBeside(target, attempt);
}

bool TDocumentFileHandler::IsTemporaryNameOf(const std::string& name, const std::string& target) {
  return ::IsTemporaryNameOf(name, target);
}

const std::string& TDocumentFileHandler::SavingTarget() { return gSavingTarget; }

void TDocumentFileHandler::PrepareSave(CommandNumber, TFileObject*) {}

void TDocumentFileHandler::ChooseFileForSave(CommandNumber command, bool, TFileObject* f) {
  const int16_t kind = command == kSaveAsCommand ? 5 : command == kSaveCopyCommand ? 8 : 4;
  std::string path;
  int16_t format = -1;
  document_->SetUpSaveDialog(command, GetSaveDialogOptions());
  const DocumentServices& services = GetDocumentServices();
  if (!services.chooseFileToSave || !services.chooseFileToSave(document_, kind, path, format))
    RaiseFailure(kNoErr, 0);
  f->Init(kBlankFileType, 0, true, kResourceUnused, false, false);
  // Named first, so that a name refused as too long is the one the alert names.
  f->SetSpec(FileSpec{kNoFolder, 0, path});
  f->SetTemporaryName(kNoFolder, 0, path);
  GetFileFormatState().currentSaveFormat = format;
  if (TApplicationHandler* app = TheApplication()) {
    if (TBaseDocument* owner = app->FindDocumentForFile(*f)) owner->CheckSameDocument(command, document_);
  }
  // An existing file of that name stays until the new one is complete: the
  // save replaces it only then.
}

namespace {

// A save that failed: the file object goes, and the failure passes on with
// the save message that fits the command when it carries none of its own
// (the failure text then names the file, or the copy a failed replace kept).
[[noreturn]] void RaiseSaveFailure(FailureFrame& frame, TFileObject* f, bool ask, bool copy,
                                   const std::string& keptCopy) {
  if (f->IsOpen()) f->CloseFileReportingFirstError();
  const ErrorCode error = frame.Error();
  const MessageNumber message = frame.Message();
  frame.Catch();
  frame.Pop();
  if (!keptCopy.empty()) {
    std::string text = ListString(kDocumentNameList, kKeptCopyItem).ToString();
    const size_t mark = text.find("^0");
    if (mark != std::string::npos) text.replace(mark, 2, keptCopy);
    else text = keptCopy;
    SetFailureContextText(text);
  } else if (message == 0) {
    SetFailureContextText(f->GetSpec().name);
  }
  delete f;
  const MessageNumber fallback = !ask ? kSaveFailedMessage : copy ? kSaveCopyFailedMessage : kSaveAsFailedMessage;
  RaiseFailureWithFallbackMessage(error, message, fallback);
}

bool FileExists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void TDocumentFileHandler::SaveToFile(CommandNumber command, bool ask, bool replace, bool copy,
                                      const std::string* path, TFileObject* out) {
  TFileObject* f = document_->MakeFileObject(command);
  keptCopy_.clear();
  FailureFrame frame;
  if (!frame.Try([&] {
        if (!ask) {
          f->CopySpecFrom(*file_);
          if (copy && path != nullptr) {
            // A refused name is the one the alert names, not the document's.
            f->SetSpec(FileSpec{kNoFolder, 0, *path});
            FailIfNameTooLong(*path);
          }
        } else {
          ChooseFileForSave(command, copy, f);
        }
        f->SetPermissions(kPermissionExclusive, kPermissionExclusive);
        PrepareSave(command, f);
        AfterOleStreamWrite();
        SaveWithRoomCheck(command, replace, copy, f);
        if (!copy) {
          const std::string saved = f->FullPath();
          document_->MarkSaved(CountedString(saved));
          if (ask) AddRecentFile(saved);
          hasFile_ = true;
          file_->CopySpecFrom(*f);
          RecordModTime();
          FailIfErrorCode(file_->OpenKeptParts());
        }
      })) {
    RaiseSaveFailure(frame, f, ask, copy, keptCopy_);
  }
  frame.Pop();
  if (out != nullptr) out->CopySpecFrom(*f);
  delete f;
}

void TDocumentFileHandler::SaveWithRoomCheck(CommandNumber command, bool, bool copy, TFileObject* f) {
  int32_t freeSectors = 0, sectorSize = 0;
  FailIfErrorCode(f->GetFreeSectors(freeSectors));
  --freeSectors;
  FailIfErrorCode(f->GetSectorSize(sectorSize));
  int32_t dataSize = 0, resourceSize = 0;
  EstimateSize(command, dataSize, resourceSize);
  const int64_t needed = SectorsFor(dataSize, sectorSize) + SectorsFor(resourceSize, sectorSize);
  if (freeSectors >= needed) {
    SaveThroughTemporaryFile(copy, f);
    return;
  }
  // No room for a second file: only writing over the old one makes room,
  // and only the user may decide that.
  int32_t oldData = 0, oldResource = 0;
  const ErrorCode error = f->GetForkSizes(oldData, oldResource);
  RaiseUnlessMissing(error);
  const int64_t oldSectors = error != 0 ? 0 : SectorsFor(oldData, sectorSize) + SectorsFor(oldResource, sectorSize);
  if (saveMode_ == kSaveThroughTemporary || oldSectors + freeSectors < needed) RaiseFailure(kDiskFullErr, 0);
  const std::array<std::string, 4> parameters = {f->GetSpec().name, {}, {}, {}};
  if (RunDocumentAlert(kReplaceToMakeRoomAlert, parameters) != 1) RaiseFailure(kNoErr, kCancelMessage);
  SaveInPlace(copy, f);
}

void TDocumentFileHandler::CreateTemporaryFile(TFileObject* f, const std::string& target) {
  FailIfErrorCode(f->CreateTemporary([&](int attempt) { return MakeTemporaryName(target, attempt); }));
}

namespace {

// A read-only file is never written over nor replaced: the save stops before
// it writes anything, with the write-protected alert.
void FailIfWriteProtected(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    RaiseFailure(kWritePermErr, 0);
}

}  // namespace

void TDocumentFileHandler::SaveThroughTemporaryFile(bool copy, TFileObject* f) {
  // A name that is a symbolic link is saved beside and over the file it
  // leads to; the link stays, and the document keeps the name it was given.
  // A read-only file or a loop of links stops the save before it writes;
  // what killed saves of the file left goes.
  const FileSpec named = f->GetSpec();
  std::string resolved;
  FailIfErrorCode(BeginReplacingFile(f->FullPath(), resolved));
  f->SetSpec(FileSpec{kNoFolder, 0, resolved});
  struct KeepName {
    TFileObject* f;
    const FileSpec& named;
    ~KeepName() { f->SetSpec(named); }
  } keepName{f, named};
  const FileSpec target = f->GetSpec();
  f->SetThunkFile(CurrentFormatUses16BitFile());
  const bool targetExisted = FileExists(f->FullPath());
  FailureFrame create;
  if (!create.Try([&] { CreateTemporaryFile(f, target.name); })) {
    if (f->WasCreated()) f->Delete();
    f->SetSpec(target);
  }
  create.Pop();
  const FileSpec temporary = f->GetSpec();
  // Everything up to the rename happens to this save's own file only; a
  // failure removes it and leaves the target as it was.
  FailureFrame write;
  if (!write.Try([&] {
        struct Saving {
          explicit Saving(const std::string& path) { gSavingTarget = path; }
          ~Saving() { gSavingTarget.clear(); }
        } saving(FileSpecToPath(target, kLongestFullPath + 1));
        FailIfErrorCode(f->Open());
        document_->WriteToFile(f, copy);
        if (f->IsOpen()) FailIfErrorCode(f->Flush());
        FailIfErrorCode(f->CloseFileReportingFirstError());
      })) {
    f->CloseFileReportingFirstError();
    f->Delete();
    f->SetSpec(target);
  }
  write.Pop();
  if (!copy) BeforeWriting();
  FailureFrame companions;
  if (!companions.Try([&] { PutCompanionFilesInPlace(); })) {
    f->Delete();
    f->SetSpec(target);
  }
  companions.Pop();
  const ErrorCode renamed = f->RenameOver(target.name);
  f->SetSpec(target);
  if (renamed == 0) return;
  const std::string targetPath = f->FullPath();
  f->SetSpec(temporary);
  if (!targetExisted || FileExists(targetPath) || !FileExists(f->FullPath())) {
    // The old file is still there: the new one goes.
    f->Delete();
  } else {
    // The old file is gone and the new one is complete: it is the only copy
    // now, so it stays (a file of the user's now, never removed as a
    // leftover) and the alert says where.
    keptCopy_ = f->FullPath();
    ForgetTemporaryMark(keptCopy_.c_str());
  }
  f->SetSpec(target);
  if (hasFile_ && !copy) file_->OpenKeptParts();
  RaiseFailure(renamed, 0);
}

void TDocumentFileHandler::SaveInPlace(bool copy, TFileObject* f) {
  // The document's write sees mode 2 while the old file is being written
  // over (a cancel then cannot leave it intact); the mode does not stick.
  struct ModeForTheWrite {
    int32_t& mode;
    int32_t previous;
    ~ModeForTheWrite() { mode = previous; }
  } inPlace{saveMode_, saveMode_};
  FailIfWriteProtected(f->FullPath());
  saveMode_ = kSaveInPlace;
  BeforeWriting();
  f->SetThunkFile(CurrentFormatUses16BitFile());
  // The user agreed to give up the old file for room: it is written over,
  // never deleted first.
  FailureFrame frame;
  if (!frame.Try([&] {
        FailIfErrorCode(f->Create());
        FailIfErrorCode(f->Open());
        if (f->IsOpen()) FailIfErrorCode(f->SetEOF(0));
        document_->WriteToFile(f, copy);
        if (f->IsOpen()) FailIfErrorCode(f->Flush());
        FailIfErrorCode(f->CloseFileReportingFirstError());
      })) {
    f->CloseFileReportingFirstError();
    if (hasFile_ && !copy) file_->OpenKeptParts();
  }
  frame.Pop();
}

void TDocumentFileHandler::SaveToOleStream(CommandNumber command, bool ask, bool, bool copy, void* data) {
  TFileObject* f = document_->MakeFileObject(command);
  FailureFrame frame;
  if (!frame.Try([&] {
        if (command == kUpdateContainerCommand) {
          PrepareSave(command, f);
          AfterOleStreamWrite();
          WriteOleStream(command, copy, f, data);
        }
      })) {
    RaiseSaveFailure(frame, f, ask, copy, {});
  }
  frame.Pop();
  delete f;
}

void TDocumentFileHandler::WriteOleStream(CommandNumber, bool, TFileObject* f, void* data) {
  BeforeWriting();
  f->SetThunkFile(CurrentFormatUses16BitFile());
  saveMode_ = kSaveInPlace;
  FailureFrame frame;
  if (!frame.Try([&] { document_->WriteToOleStream(f, data); })) {
    f->CloseAll();
    f->Delete();
  }
  frame.Pop();
  FailIfErrorCode(f->CloseFileReportingFirstError());
}

ErrorCode TDocumentFileHandler::CheckFileChanged() const {
  if (!hasFile_ || file_ == nullptr) return 0;
  const uint32_t now = file_->GetLocalModTime();
  // A missing file has no time: the read that follows reports it.
  if (now == uint32_t(-1)) return 0;
  return now > modTime_ ? kFileChangedOnDiskErr : ErrorCode(0);
}

void TDocumentFileHandler::SetFileObject(TFileObject* file) {
  BeforeWriting();
  delete file_;
  hasFile_ = false;
  file_ = file;
}
