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

// MEMORYUSAGE as it stands (50 for none or a value outside 1..100),
// writing nothing back.
int ReadMemoryUsagePercent();

// The memory above the base reserve of this much physical memory, and the
// image budget the percentage gives of it (at least 1 MB, at most 2^31 - 1;
// with less than 1 MB available the percentage answered is 100, with a
// budget that would fall below 1 MB the share 1 MB is of it).
struct ImageBudget {
  int64_t available = 0;
  int percent = 0;
  int64_t budget = 0;
};
ImageBudget ComputeImageBudget(int64_t physical, int percent);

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
