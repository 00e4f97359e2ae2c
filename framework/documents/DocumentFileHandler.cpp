#include "framework/documents/DocumentFileHandler.h"

#include <array>

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"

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

std::string TDocumentFileHandler::MakeTemporaryName(const std::string& target) const {
  // Names are single-byte text here: no separator can be a trail byte.
  const size_t cut = target.find_last_of('\\');
  return (cut == std::string::npos ? std::string() : target.substr(0, cut + 1)) + kTemporarySaveName;
}

void TDocumentFileHandler::ChooseFileForSave(CommandNumber command, bool, TFileObject* f) {
  const int16_t kind = command == kSaveAsCommand ? 5 : command == kSaveCopyCommand ? 8 : 4;
  std::string path;
  int16_t format = -1;
  const DocumentServices& services = GetDocumentServices();
  if (!services.chooseFileToSave || !services.chooseFileToSave(document_, kind, path, format))
    RaiseFailure(kNoErr, 0);
  f->Init(kBlankFileType, 0, true, kResourceUnused, false, false);
  f->SetTemporaryName(kNoFolder, 0, path);
  GetFileFormatState().currentSaveFormat = format;
  if (gApplication != nullptr) {
    if (TBaseDocument* owner = gApplication->FindDocumentForFile(*f)) owner->CheckSameDocument(command, document_);
  }
  // An existing file of that name stays until the new one is complete: the
  // save replaces it only then.
}

namespace {

// A save that failed: the file object goes, and the failure passes on with
// the save message that fits the command when it carries none of its own
// (the file's name then goes into the failure text).
[[noreturn]] void RaiseSaveFailure(FailureFrame& frame, TFileObject* f, bool ask, bool copy) {
  if (f->IsOpen()) f->Flush();
  const ErrorCode error = frame.Error();
  const MessageNumber message = frame.Message();
  frame.Catch();
  frame.Pop();
  if (message == 0) SetFailureContextText(f->GetSpec().name);
  delete f;
  const MessageNumber fallback = !ask ? kSaveFailedMessage : copy ? kSaveCopyFailedMessage : kSaveAsFailedMessage;
  RaiseFailureWithFallbackMessage(error, message, fallback);
}

}  // namespace

void TDocumentFileHandler::SaveToFile(CommandNumber command, bool ask, bool replace, bool copy,
                                      const std::string* path, TFileObject* out) {
  TFileObject* f = document_->MakeFileObject(command);
  FailureFrame frame;
  if (!frame.Try([&] {
        if (!ask) {
          f->CopySpecFrom(*file_);
          if (copy && path != nullptr) f->SetSpec(FileSpec{kNoFolder, 0, path->substr(0, 255)});
        } else {
          ChooseFileForSave(command, copy, f);
        }
        f->SetPermissions(kPermissionExclusive, kPermissionExclusive);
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
    RaiseSaveFailure(frame, f, ask, copy);
  }
  frame.Pop();
  if (f->IsOpen()) f->Flush();
  if (out != nullptr) out->CopySpecFrom(*f);
  delete f;
}

void TDocumentFileHandler::SaveWithRoomCheck(CommandNumber command, bool replace, bool copy, TFileObject* f) {
  int32_t freeSectors = 0, sectorSize = 0;
  FailIfErrorCode(f->GetFreeSectors(freeSectors));
  --freeSectors;
  FailIfErrorCode(f->GetSectorSize(sectorSize));
  int32_t dataSize = 0, resourceSize = 0;
  EstimateSize(command, dataSize, resourceSize);
  const int64_t needed = SectorsFor(dataSize, sectorSize) + SectorsFor(resourceSize, sectorSize);
  if (freeSectors < needed) {
    int32_t oldData = 0, oldResource = 0;
    const ErrorCode error = f->GetForkSizes(oldData, oldResource);
    RaiseUnlessMissing(error);
    const int64_t oldSectors = error != 0 ? 0 : SectorsFor(oldData, sectorSize) + SectorsFor(oldResource, sectorSize);
    if (saveMode_ != kSaveThroughTemporary && oldSectors + freeSectors >= needed) {
      if (saveMode_ == 1 || saveMode_ == 3) {
        const std::array<std::string, 4> parameters = {f->GetSpec().name, {}, {}, {}};
        if (RunDocumentAlert(kReplaceToMakeRoomAlert, parameters) != 1) RaiseFailure(kNoErr, kCancelMessage);
      }
      SaveInPlace(copy, f);
      return;
    }
    RaiseFailure(kDiskFullErr, 0);
  }
  (void)replace;
  if (saveMode_ <= 1)
    SaveThroughTemporaryFile(copy, f);
  else
    SaveInPlace(copy, f);
}

void TDocumentFileHandler::SaveThroughTemporaryFile(bool copy, TFileObject* f) {
  const FileSpec target = f->GetSpec();
  FileSpec temporary = target;
  temporary.name = MakeTemporaryName(target.name);
  f->SetSpec(temporary);
  f->SetThunkFile(CurrentFormatUses16BitFile());
  bool created = false;
  FailureFrame write;
  if (!write.Try([&] {
        // A temporary file left by an earlier save would keep its old bytes
        // past the end of the new ones: it goes first.
        RaiseUnlessMissing(f->Delete());
        FailIfErrorCode(f->Create());
        created = true;
        FailIfErrorCode(f->Open());
        document_->WriteToFile(f, copy);
      })) {
    f->CloseAll();
    if (created) f->Delete();
    f->SetSpec(target);
  }
  write.Pop();
  if (const ErrorCode error = f->CloseFileReportingFirstError(); error != 0) {
    f->Delete();
    f->SetSpec(target);
    RaiseFailure(error, 0);
  }
  if (!copy) BeforeWriting();
  bool targetGone = false;
  FailureFrame swap;
  if (!swap.Try([&] {
        f->SetSpec(target);
        f->SetThunkFile(false);
        RaiseUnlessMissing(f->Delete());
        targetGone = true;
        f->SetSpec(temporary);
        FailIfErrorCode(f->Rename(target.name));
        f->SetSpec(target);
      })) {
    // Once the old file is gone the temporary file holds the only copy of
    // the document: it stays.
    f->SetSpec(temporary);
    if (!targetGone) f->Delete();
    if (hasFile_ && !copy) file_->OpenKeptParts();
    f->SetSpec(target);
  }
  swap.Pop();
}

void TDocumentFileHandler::SaveInPlace(bool copy, TFileObject* f) {
  BeforeWriting();
  const ErrorCode error = f->Delete();
  RaiseUnlessMissing(error);
  if (error == 0) saveMode_ = kSaveInPlace;
  f->SetThunkFile(CurrentFormatUses16BitFile());
  FailureFrame frame;
  if (!frame.Try([&] {
        FailIfErrorCode(f->Create());
        FailIfErrorCode(f->Open());
        document_->WriteToFile(f, copy);
      })) {
    f->CloseAll();
    f->Delete();
  }
  frame.Pop();
  FailIfErrorCode(f->CloseFileReportingFirstError());
}

void TDocumentFileHandler::SaveToOleStream(CommandNumber command, bool ask, bool, bool copy, void* data) {
  TFileObject* f = document_->MakeFileObject(command);
  FailureFrame frame;
  if (!frame.Try([&] {
        if (command == kUpdateContainerCommand) {
          AfterOleStreamWrite();
          WriteOleStream(command, copy, f, data);
        }
      })) {
    RaiseSaveFailure(frame, f, ask, copy);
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
