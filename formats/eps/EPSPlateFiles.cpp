#include "formats/eps/EPSPlateFiles.h"

#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/File.h"
#include "platform/kernel/TemporaryFiles.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"

namespace {

constexpr FourCharCode kEPSFileType = FourCC("EPSF");
constexpr FourCharCode kPlateCreator = FourCC("8RUZ");
// The replace question: ^0 the file.
constexpr int16_t kReplaceFileAlert = 997;

bool Exists(const std::string& path) {
  auto file = NewOpenFileObject(kEPSFileType, kPlateCreator, true, kResourceUnused, false, false);
  file->SetName(path);
  int32_t data = 0, resource = 0;
  return file->GetForkSizes(data, resource) == 0;
}

}  // namespace

TEPSPlateFiles::~TEPSPlateFiles() { Discard(); }

void TEPSPlateFiles::ConfirmReplace(const std::array<std::string, 4>& targets) {
  for (const std::string& target : targets) {
    if (!Exists(target)) continue;
    if (RunDocumentAlert(kReplaceFileAlert, {AbbreviatePath(target), {}, {}, {}}) != 1) RaiseFailure(kNoErr, 0);
    return;
  }
}

TFileObject& TEPSPlateFiles::Create(const std::string& target) {
  Plate plate;
  FailIfErrorCode(BeginReplacingFile(target, plate.target));
  plate.file = NewOpenFileObject(kEPSFileType, kPlateCreator, true, kResourceUnused, false, false);
  plate.file->SetPermissions(kPermissionReadWrite, kPermissionRead);
  FailIfErrorCode(plate.file->CreateTemporary(
      [&](int attempt) { return TDocumentFileHandler::TemporaryNameBeside(plate.target, attempt); }));
  plates_.push_back(std::move(plate));
  TFileObject& file = *plates_.back().file;
  FailIfErrorCode(file.Open());
  return file;
}

void TEPSPlateFiles::PutBack() {
  for (auto plate = plates_.rbegin(); plate != plates_.rend(); ++plate) {
    if (!plate->placed) continue;
    // The old plate (if there was one) takes its name back.
    if (plate->kept.empty()) {
      DeleteFile(plate->target.c_str());
    } else {
      const BOOL back =
          MoveFileEx(plate->kept.c_str(), plate->target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      // When it cannot, it stays under its other name, no longer a leftover
      // to remove: it is the only copy of the old plate.
      ForgetTemporaryMark(GetFileAttributes(plate->kept.c_str()) != INVALID_FILE_ATTRIBUTES && !back
                              ? plate->kept.c_str()
                              : plate->target.c_str());
    }
    plate->placed = false;
    plate->kept.clear();
  }
  placed_ = false;
}

void TEPSPlateFiles::Discard() {
  if (placed_) PutBack();
  for (Plate& plate : plates_) {
    plate.file->CloseAll();
    plate.file->Delete();
  }
  plates_.clear();
}

void TEPSPlateFiles::PutInPlace() {
  if (placed_) return;
  ErrorCode error = 0;
  for (Plate& plate : plates_) {
    error = plate.file->CloseFileReportingFirstError();
    if (error != 0) break;
  }
  placed_ = true;
  for (Plate& plate : plates_) {
    if (error != 0) break;
    const std::string temporary = plate.file->FullPath();
    DWORD failure = ERROR_SUCCESS;
    if (GetFileAttributes(plate.target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (!MoveFileEx(temporary.c_str(), plate.target.c_str(), MOVEFILE_WRITE_THROUGH)) failure = GetLastError();
    } else {
      // The old plate takes a temporary name of its own, marked as this
      // run's, so that a run killed before the save is complete leaves it
      // for the next save of the plate to remove.
      failure = ERROR_ALREADY_EXISTS;
      for (int attempt = 0; attempt < kTemporaryFileNameTries && failure == ERROR_ALREADY_EXISTS; ++attempt) {
        plate.kept = TDocumentFileHandler::TemporaryNameBeside(plate.target, attempt);
        failure = ReplaceFile(plate.target.c_str(), temporary.c_str(), plate.kept.c_str(), REPLACEFILE_WRITE_THROUGH,
                              nullptr, nullptr)
                      ? ERROR_SUCCESS
                      : GetLastError();
      }
    }
    // The step may have failed after the file took its place (the folder
    // not on the disk): it is then put back with the others.
    const bool moved = GetFileAttributes(temporary.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (!moved) plate.kept.clear();
    if (moved) {
      if (!plate.kept.empty()) MarkAsOwnTemporary(plate.kept.c_str());
      ForgetTemporaryMark(plate.target.c_str());
      plate.placed = true;
    }
    if (failure != ERROR_SUCCESS) error = MapWin32ErrorToFileError(failure);
  }
  if (error != 0) {
    Discard();
    RaiseFailure(error, 0);
  }
}

void TEPSPlateFiles::Commit() {
  for (const Plate& plate : plates_)
    if (!plate.kept.empty()) DeleteFile(plate.kept.c_str());
  plates_.clear();
  placed_ = false;
}

std::vector<std::string> TEPSPlateFiles::TemporaryPaths() const {
  std::vector<std::string> paths;
  for (const Plate& plate : plates_) paths.push_back(plate.file->FullPath());
  return paths;
}
