/*
 * Answers how much space a volume has free, and describes volumes chosen by drive index or by
 * folder reference. GetVolumeInfo turns an index into a reference, the reference into a path, and
 * passes that to QueryVolumeFreeKilobytes. Drive types are read once for the 26 letters and kept
 * until ResetVolumeDriveTypeCache.
 */
#include "toolbox/Volume.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Folder.h"

namespace {
char gPagingDrive = 0;
std::optional<std::array<UINT, 26>> gDriveTypes;
}  // namespace

bool QueryVolumeFreeKilobytes(const std::string& path, uint32_t& kilobytes, DWORD& error) {
  kilobytes = 0;
  error = 0;
  auto normal = NormalizeProgramPath(path);
  if (!normal) {
    error = ERROR_INVALID_DRIVE;
    return false;
  }
  std::string root = normal->substr(0, 3);
  // Keeps the system from showing an error box for a drive without a medium; the caller's mode is
  // restored below.
  UINT saved = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  uint64_t available = 0;
  BOOL ok = GetDiskFreeSpaceEx(root.c_str(), &available, nullptr, nullptr);
  // Read before the mode is restored, as another system call may replace the last error.
  if (!ok) error = GetLastError();
  SetErrorMode(saved);
  if (!ok) return false;
  kilobytes = uint32_t(std::min<uint64_t>(available / 1024, kMaxReportedFreeKilobytes));
  return true;
}

void SetPagingFileDrive(char letter) { gPagingDrive = letter; }
char PagingFileDrive() { return gPagingDrive; }

void ResetVolumeDriveTypeCache() { gDriveTypes.reset(); }

ErrorCode GetVolumeInfo(VolumeRecord& record) {
  if (record.volumeIndex > 26) return kNoSuchVolumeErr;
  if (record.volumeIndex >= 1) {
    if (!gDriveTypes) {
      gDriveTypes.emplace();
      for (int i = 0; i < 26; ++i) {
        char root[4] = {char('A' + i), ':', '\\', 0};
        (*gDriveTypes)[i] = GetDriveType(root);
      }
    }
    UINT type = (*gDriveTypes)[record.volumeIndex - 1];
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) {
      record.result = kNoSuchVolumeErr;
      return 0;
    }
    record.volumeRef = record.volumeIndex;
  }
  std::string path = GetFolderReferencePath(record.volumeRef);
  if (path.empty()) return kNoSuchVolumeErr;
  uint32_t kilobytes = 0;
  DWORD error = 0;
  if (QueryVolumeFreeKilobytes(path, kilobytes, error)) {
    record.result = 0;
    record.blockSize = 32768;
    // Blocks are 32 KB, so the reporting limit of 2097152 KB comes out as 65536 blocks.
    record.freeBlocks = int32_t(kilobytes / 32);
    if (record.wantName) record.name = path;
    return 0;
  }
  std::string root = NormalizeProgramPath(path).value_or(path).substr(0, 3);
  // A removable drive that cannot be read, for instance an empty one, still counts as a volume,
  // with no space and the mapped error.
  if (GetDriveType(root.c_str()) == DRIVE_REMOVABLE) {
    record.result = MapWin32ErrorToFileError(error);
    record.blockSize = 0;
    record.freeBlocks = 0;
    if (record.wantName) record.name = path;
    return 0;
  }
  return kNoSuchVolumeErr;
}
