#pragma once
// Memory settings of the INI file: the memory kept back for the system, the
// percentage of the rest given to images, the image budget that the page
// store lives on, and the paging drive.
#include <cstdint>

// BASERESERVE (kilobytes) x 1024, or physical / 12 + 5,840,896 bytes.
int64_t GetBaseReserve(int64_t physical);

// MEMORYUSAGE; a value outside 1..100 (or none) is replaced by 50, which is
// written back.
int GetMemoryUsagePercent();
void SetMemoryUsagePercent(int percent);

// The image budget in bytes, at least 1 MB and at most 2^31 - 1: the memory
// above the base reserve times the usage percentage. Writes FreeB4SlopAdjust
// and FreeSpace; the first call records the figures the memory dialog shows
// and asks the system for a working set of the budget.
int64_t SetUpApplicationMemory();

// What the first SetUpApplicationMemory recorded (zeros before it).
struct RecordedMemory {
  int32_t availableKilobytes = 0;
  int percent = 0;
  bool recorded = false;
};
const RecordedMemory& GetRecordedMemory();
// The memory dialog's OK: the percentage shown from now on.
void RecordMemoryUsagePercent(int percent);

// The drive number (A = 1) of the paging file, looked up on the first call
// only: the system's paging-file setting, else the Windows folder's drive.
// Also tells the file layer, which keeps room free on that drive.
int GetPagingDriveOnce();

// Forgets the recorded figures and the paging drive, as at program start.
void ResetMemorySettings();

constexpr int64_t kBaseReserveExtra = 5840896;
constexpr int64_t kLeastImageBudget = 1048576;  // 1 MB
