#pragma once
// Volumes: free space and the volume query of the scratch-disk choice.
#include <cstdint>
#include <string>

#include "platform/kernel/Win32Types.h"
#include "toolbox/ErrorCodes.h"

constexpr uint32_t kMaxReportedFreeKilobytes = 2097152;  // 2 GB

// Free kilobytes of the volume that holds the path, at most 2,097,152 (the
// figure is computed in 64 bits). False with the system's error number.
bool QueryVolumeFreeKilobytes(const std::string& path, uint32_t& kilobytes, DWORD& error);
// The drive letter that holds the paging file (none by default); its volume
// reports 6,144 sectors less to file objects.
void SetPagingFileDrive(char letter);
char PagingFileDrive();

struct VolumeRecord {
  bool wantName = false;
  std::string name;
  ErrorCode result = 0;
  int16_t volumeRef = 0;
  int16_t volumeIndex = 0;  // 1-26; 0: use volumeRef
  int32_t blockSize = 0;
  int32_t freeBlocks = 0;
};
ErrorCode GetVolumeInfo(VolumeRecord& record);
// Forgets the drive types learnt at the first query (for tests that map drives).
void ResetVolumeDriveTypeCache();
