#pragma once
// Drive letters of this stand-in. Z: is the POSIX root; any other letter can be
// mapped to a folder (tests map temporary folders). A drive can be given a
// sector size, a type and a limit of free bytes, so that a full volume can be
// shown without filling a real disk.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/kernel/Win32Types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

struct DriveSettings {
  std::string hostFolder;          // POSIX folder, UTF-8
  UINT type = DRIVE_FIXED;
  DWORD bytesPerSector = 512;
  std::optional<uint64_t> freeBytesLimit;  // none: the host's free space
};

// Maps a drive letter ('A'..'Y') to a host folder; an empty folder unmaps it.
void MapDriveToFolder(char letter, const std::string& hostFolder, UINT type = DRIVE_FIXED);
void UnmapDrive(char letter);
// Settings of a mapped drive (Z: always exists); none for an unmapped letter.
std::optional<DriveSettings> GetDriveSettings(char letter);
void SetDriveSectorSize(char letter, DWORD bytesPerSector);
// Makes the volume report and hold at most this many free bytes; writes that
// grow files take from it and shrinking gives back. std::nullopt lifts it.
void SetDriveFreeSpaceLimit(char letter, std::optional<uint64_t> freeBytes);
// Takes growth bytes from a limited drive: answers how many of them fit.
uint64_t ClaimDriveSpace(char letter, uint64_t bytes);
void ReleaseDriveSpace(char letter, uint64_t bytes);

UINT GetDriveType(LPCSTR rootPath);
DWORD GetLogicalDrives();
BOOL GetDiskFreeSpace(LPCSTR rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters);
BOOL GetDiskFreeSpaceEx(LPCSTR rootPath, uint64_t* freeBytesAvailable, uint64_t* totalBytes,
                        uint64_t* totalFreeBytes);
// Fast test whether a drive has a free-space limit.
bool DriveHasSpaceLimit(char letter);
