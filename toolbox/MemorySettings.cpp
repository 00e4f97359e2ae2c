/*
 * Works out how much memory images may use and which drive holds the paging file, from INI
 * entries, the system's figures and its paging settings. SetUpApplicationMemory reads the memory
 * sizes, subtracts the base reserve, applies the usage percentage and writes the results to the
 * INI file. The first such call also fills a record that later calls leave alone. The paging drive
 * is looked up separately and cached until ResetMemorySettings clears it along with the record.
 */
#include "toolbox/MemorySettings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/Profile.h"
#include "platform/kernel/Registry.h"
#include "toolbox/IniFile.h"
#include "toolbox/MemoryCheck.h"
#include "toolbox/MemoryState.h"
#include "toolbox/Volume.h"

namespace {

constexpr int kDefaultUsagePercent = 50;
// Figures the system keeps in 32-bit fields.
constexpr int64_t kLargest32BitFigure = 0x7FFFFFFF;

RecordedMemory gRecorded;
int gPagingDrive = 0;  // 0: not looked up yet

void PutIniFigure(const char* key, int64_t value) {
  char text[32];
  // Clamped before the cast because long is 32 bits on Windows; a larger figure would otherwise be
  // cut to its low bits.
  std::snprintf(text, sizeof text, "%ld", long(std::clamp<int64_t>(value, -kLargest32BitFigure, kLargest32BitFigure)));
  PutIniString(key, text);
}

// The drive number of a path that starts with a drive letter, else 0.
int DriveOfPath(const std::string& path) {
  size_t i = 0;
  while (i < path.size() && (path[i] == ' ' || path[i] == '\t')) ++i;
  if (i + 1 >= path.size() || path[i + 1] != ':') return 0;
  const int letter = std::toupper(static_cast<unsigned char>(path[i]));
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

// The first paging file the system names.
int PagingDriveFromSystem() {
  if (OnWin32s()) {
    char drive[16] = {};
    GetPrivateProfileString("386Enh", "PermSwapDOSDrive", "", drive, sizeof drive, "SYSTEM.INI");
    const int letter = std::toupper(static_cast<unsigned char>(drive[0]));
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
  }
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
                   0, KEY_READ, &key) != ERROR_SUCCESS_REG)
    return 0;
  char data[512] = {};
  // One byte is held back so that the buffer ends in a zero even if the stored value does not. A
  // longer value fails the query and counts as no setting.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG result = RegQueryValueEx(key, "PagingFiles", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS_REG) return 0;
  // A list of zero-terminated entries: "C:\pagefile.sys 32 64"; the first counts.
  return DriveOfPath(std::string(data, strnlen(data, std::min<size_t>(size, sizeof data - 1))));
}

}  // namespace

int64_t GetBaseReserve(int64_t physical) {
  const std::string reserve = GetIniString("BASERESERVE", "", 32);
  if (!reserve.empty()) {
    const long long kilobytes = std::strtoll(reserve.c_str(), nullptr, 10);
    // Clamped before multiplying, so the result stays within 31 bits: at most 2,097,151 x 1,024 =
    // 2,147,482,624. Negative values and text without a leading number give 0.
    return std::clamp<long long>(kilobytes, 0, kLargest32BitFigure / 1024) * 1024;
  }
  // For 64 MB: 67,108,864 / 12 = 5,592,405, plus 5,840,896 makes 11,433,301 bytes.
  return physical / 12 + kBaseReserveExtra;
}

int ReadMemoryUsagePercent() {
  const int percent = GetIniInt("MEMORYUSAGE", 0);
  return percent >= 1 && percent <= 100 ? percent : kDefaultUsagePercent;
}

int GetMemoryUsagePercent() {
  const int percent = GetIniInt("MEMORYUSAGE", 0);
  if (percent >= 1 && percent <= 100) return percent;
  SetMemoryUsagePercent(kDefaultUsagePercent);
  return kDefaultUsagePercent;
}

ImageBudget ComputeImageBudget(int64_t physical, int percent) {
  int64_t available = physical - GetBaseReserve(physical);
  int64_t budget;
  if (available < kLeastImageBudget) {
    available = kLeastImageBudget;
    percent = 100;
    budget = kLeastImageBudget;
  } else {
    // Dividing first drops the remainder below 100 bytes: 55,675,563 available at 50 percent gives
    // 556,755 x 50 = 27,837,750.
    budget = (available / 100) * percent;
    if (budget < kLeastImageBudget) {
      budget = kLeastImageBudget;
      // 104,857,600 is 100 times 1 MB, so this is the share 1 MB takes, rounded down. With
      // 10,000,000 available, 5 percent would give 500,000; the budget becomes 1 MB and the
      // percentage 10.
      percent = int(104857600 / available);
    }
  }
  return {available, percent, std::min(budget, kLargest32BitFigure)};
}

void SetMemoryUsagePercent(int percent) { PutIniInt("MEMORYUSAGE", percent); }

int64_t SetUpApplicationMemory() {
  const MemorySizes sizes = GetMemorySizes();
  PutIniFigure("FreeB4SlopAdjust", sizes.physical);
  // Reading the percentage this way may write the default back to the INI file.
  const ImageBudget image = ComputeImageBudget(sizes.physical, GetMemoryUsagePercent());
  const int64_t available = image.available;
  const int percent = image.percent;
  int64_t budget = image.budget;
  if (!gRecorded.recorded) {
    gRecorded.availableKilobytes = int32_t(std::min(available / 1024, kLargest32BitFigure));
    gRecorded.percent = percent;
    gRecorded.recorded = true;
  }
  PutIniFigure("FreeSpace", budget);
  // The system has no minimum working set to ask for (as older systems lack
  // the call): the budget stands as it is.
  return std::max(budget, kLeastImageBudget);
}

const RecordedMemory& GetRecordedMemory() { return gRecorded; }

void RecordMemoryUsagePercent(int percent) { gRecorded.percent = percent; }

int GetPagingDriveOnce() {
  if (gPagingDrive != 0) return gPagingDrive;
  int drive = PagingDriveFromSystem();
  if (drive == 0) {
    char folder[260] = {};
    GetWindowsDirectory(folder, sizeof folder);
    drive = DriveOfPath(folder);
  }
  // With this last fallback the cached number cannot be 0, so the lookup and the call to
  // SetPagingFileDrive are not repeated until a reset.
  if (drive == 0) drive = 3;  // C:
  gPagingDrive = drive;
  SetPagingFileDrive(char('A' + drive - 1));
  return gPagingDrive;
}

void ResetMemorySettings() {
  gRecorded = {};
  gPagingDrive = 0;
}
