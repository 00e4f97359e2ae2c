/*
 * Keeps a table of 26 drive letters, each either unmapped or tied to a host folder with its type,
 * sector size and optional limit of free bytes. The table is built on first use, then read and
 * changed under one mutex. Callers get copies of the settings, so nothing outside the lock refers
 * into the table. Free space is the host's figure cut down to the limit, which claims lower and
 * releases raise again.
 */
#include "platform/kernel/Drive.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/UserFolders.h"

namespace {

struct DriveTable {
  std::mutex lock;
  std::array<std::optional<DriveSettings>, 26> drives;
  // Z: is the root; H: the user's home, when there is one.
  DriveTable() {
    drives[25] = DriveSettings{"/", DRIVE_FIXED, 512, std::nullopt};
    const std::string home = HostHomeFolder();
    if (!home.empty() && home != "/") drives['H' - 'A'] = DriveSettings{home, DRIVE_FIXED, 512, std::nullopt};
  }
};

DriveTable& Table() {
  static DriveTable table;
  return table;
}

int DriveIndex(char letter) {
  // toupper is defined for unsigned char values and EOF, hence the inner cast: a negative char
  // must not reach it.
  unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(letter)));
  if (c < 'A' || c > 'Z') return -1;
  return c - 'A';
}

// Drive letter of a root path such as "C:\" or "C:".
int RootIndex(LPCSTR rootPath) {
  // The tests run in this order so that an empty string is not read past its end; what follows the
  // colon is not looked at.
  if (rootPath == nullptr || rootPath[0] == 0 || rootPath[1] != ':') return -1;
  return DriveIndex(rootPath[0]);
}

constexpr uint64_t kClusterBytes = 4096;

}  // namespace

void MapDriveToFolder(char letter, const std::string& hostFolder, UINT type) {
  int i = DriveIndex(letter);
  // Index 25 is Z:, which stays the root.
  if (i < 0 || i == 25) return;
  std::lock_guard guard(Table().lock);
  if (hostFolder.empty()) {
    Table().drives[i].reset();
    return;
  }
  // "/tmp/a/../b/" becomes "/tmp/b/" here and "/tmp/b" after the loop, which leaves a lone "/" as
  // it is.
  std::string folder = std::filesystem::path(hostFolder).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Mapping again replaces the whole entry, so an earlier sector size or limit is lost.
  Table().drives[i] = DriveSettings{folder, type, 512, std::nullopt};
}

void UnmapDrive(char letter) { MapDriveToFolder(letter, ""); }

std::optional<DriveSettings> GetDriveSettings(char letter) {
  int i = DriveIndex(letter);
  if (i < 0) return std::nullopt;
  std::lock_guard guard(Table().lock);
  return Table().drives[i];
}

void SetDriveSectorSize(char letter, DWORD bytesPerSector) {
  int i = DriveIndex(letter);
  // GetDiskFreeSpace divides by the sector size, so zero is refused here.
  if (i < 0 || bytesPerSector == 0) return;
  std::lock_guard guard(Table().lock);
  if (Table().drives[i]) Table().drives[i]->bytesPerSector = bytesPerSector;
}

void SetDriveFreeSpaceLimit(char letter, std::optional<uint64_t> freeBytes) {
  int i = DriveIndex(letter);
  if (i < 0) return;
  std::lock_guard guard(Table().lock);
  if (Table().drives[i]) Table().drives[i]->freeBytesLimit = freeBytes;
}

uint64_t ClaimDriveSpace(char letter, uint64_t bytes) {
  int i = DriveIndex(letter);
  if (i < 0) return bytes;
  std::lock_guard guard(Table().lock);
  auto& drive = Table().drives[i];
  if (!drive || !drive->freeBytesLimit) return bytes;
  // With 1000 bytes left, a claim of 1500 is granted 1000 and leaves 0. Testing and taking under
  // one lock keeps two writers from being granted the same bytes.
  uint64_t granted = std::min(bytes, *drive->freeBytesLimit);
  *drive->freeBytesLimit -= granted;
  return granted;
}

void ReleaseDriveSpace(char letter, uint64_t bytes) {
  int i = DriveIndex(letter);
  if (i < 0) return;
  std::lock_guard guard(Table().lock);
  auto& drive = Table().drives[i];
  if (drive && drive->freeBytesLimit) *drive->freeBytesLimit += bytes;
}

UINT GetDriveType(LPCSTR rootPath) {
  int i = RootIndex(rootPath);
  if (i < 0) return DRIVE_NO_ROOT_DIR;
  std::lock_guard guard(Table().lock);
  const auto& drive = Table().drives[i];
  if (!drive) return DRIVE_NO_ROOT_DIR;
  std::error_code ec;
  // A letter whose folder has gone counts as having no root, though GetLogicalDrives still lists
  // it; the error code form does not throw.
  if (!std::filesystem::is_directory(drive->hostFolder, ec)) return DRIVE_NO_ROOT_DIR;
  return drive->type;
}

DWORD GetLogicalDrives() {
  std::lock_guard guard(Table().lock);
  DWORD mask = 0;
  for (int i = 0; i < 26; ++i)
    if (Table().drives[i]) mask |= DWORD(1) << i;
  return mask;
}

BOOL GetDiskFreeSpaceEx(LPCSTR rootPath, uint64_t* freeBytesAvailable, uint64_t* totalBytes,
                        uint64_t* totalFreeBytes) {
  int i = RootIndex(rootPath);
  std::optional<DriveSettings> drive;
  if (i >= 0) {
    std::lock_guard guard(Table().lock);
    // The copy lets the host be asked about its space after the lock is released.
    drive = Table().drives[i];
  }
  if (!drive) {
    SetLastError(ERROR_INVALID_DRIVE);
    return FALSE;
  }
  std::error_code ec;
  auto space = std::filesystem::space(drive->hostFolder, ec);
  if (ec) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  uint64_t available = space.available, total = space.capacity, free = space.free;
  if (drive->freeBytesLimit) {
    available = std::min<uint64_t>(available, *drive->freeBytesLimit);
    free = std::min<uint64_t>(free, *drive->freeBytesLimit);
  }
  if (freeBytesAvailable) *freeBytesAvailable = available;
  if (totalBytes) *totalBytes = total;
  if (totalFreeBytes) *totalFreeBytes = free;
  return TRUE;
}

BOOL GetDiskFreeSpace(LPCSTR rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters) {
  uint64_t available = 0, total = 0;
  if (!GetDiskFreeSpaceEx(rootPath, &available, &total, nullptr)) return FALSE;
  auto drive = GetDriveSettings(rootPath[0]);
  DWORD sector = drive ? drive->bytesPerSector : 512;
  // Sectors of 512 bytes give 8 to a cluster; sectors of 8192 would give 0, so at least one is
  // used.
  DWORD perCluster = DWORD(std::max<uint64_t>(1, kClusterBytes / sector));
  uint64_t clusterBytes = uint64_t(perCluster) * sector;
  // The old call reports at most what 32-bit fields hold.
  auto clamp = [](uint64_t v) { return DWORD(std::min<uint64_t>(v, 0x7FFFFFFF)); };
  if (sectorsPerCluster) *sectorsPerCluster = perCluster;
  if (bytesPerSector) *bytesPerSector = sector;
  if (freeClusters) *freeClusters = clamp(available / clusterBytes);
  if (totalClusters) *totalClusters = clamp(total / clusterBytes);
  return TRUE;
}

bool DriveHasSpaceLimit(char letter) {
  int i = DriveIndex(letter);
  if (i < 0) return false;
  std::lock_guard guard(Table().lock);
  // A limit used up to 0 is still a limit, hence has_value rather than the number.
  return Table().drives[i] && Table().drives[i]->freeBytesLimit.has_value();
}
