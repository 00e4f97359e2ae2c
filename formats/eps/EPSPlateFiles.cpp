#include "formats/eps/EPSPlateFiles.h"

#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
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
  plate.target = target;
  plate.file = NewOpenFileObject(kEPSFileType, kPlateCreator, true, kResourceUnused, false, false);
  plate.file->SetPermissions(kPermissionReadWrite, kPermissionRead);
  FailIfErrorCode(
      plate.file->CreateTemporary([&](int attempt) { return TDocumentFileHandler::TemporaryNameBeside(target, attempt); }));
  plates_.push_back(std::move(plate));
  TFileObject& file = *plates_.back().file;
  FailIfErrorCode(file.Open());
  return file;
}

void TEPSPlateFiles::Discard() {
  for (Plate& plate : plates_) {
    plate.file->CloseAll();
    plate.file->Delete();
  }
  plates_.clear();
}

void TEPSPlateFiles::PutInPlace() {
  while (!plates_.empty()) {
    Plate& plate = plates_.front();
    plate.file->CloseAll();
    const ErrorCode error = plate.file->RenameOver(plate.target);
    if (error != 0) {
      Discard();
      RaiseFailure(error, 0);
    }
    plates_.erase(plates_.begin());
  }
}

std::vector<std::string> TEPSPlateFiles::TemporaryPaths() const {
  std::vector<std::string> paths;
  for (const Plate& plate : plates_) paths.push_back(plate.file->FullPath());
  return paths;
}
