/*
 * Reads the machine's memory figures from /proc/meminfo, or takes the override when one is set,
 * and turns them into a status record. Percentages and sums are worked out on the 64-bit byte
 * counts, and the results are clamped last.
 */
#include "platform/kernel/MemoryStatus.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

std::optional<SystemMemoryFigures> gOverride;

// The 32-bit program saw a 2 GiB user address space.
constexpr DWORD kVirtualSpace = 0x7FFE0000;

DWORD Clamp(uint64_t bytes) {
  return bytes > kMemoryFigureLimit ? kMemoryFigureLimit : DWORD(bytes);
}

}  // namespace

SystemMemoryFigures ReadSystemMemoryFigures() {
  if (gOverride) return *gOverride;
  SystemMemoryFigures figures;
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  bool sawAvailable = false;
  uint64_t freeBytes = 0;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string key;
    uint64_t kilobytes = 0;
    // Lines that do not start with a word and a number are skipped.
    if (!(fields >> key >> kilobytes)) continue;
    uint64_t bytes = kilobytes * 1024;
    if (key == "MemTotal:") figures.totalPhysical = bytes;
    else if (key == "MemAvailable:") figures.availablePhysical = bytes, sawAvailable = true;
    else if (key == "MemFree:") freeBytes = bytes;
    else if (key == "SwapTotal:") figures.totalSwap = bytes;
    else if (key == "SwapFree:") figures.freeSwap = bytes;
  }
  // Decided after the loop, because the two lines may come in either order.
  if (!sawAvailable) figures.availablePhysical = freeBytes;
  if (figures.totalPhysical == 0) {
    // No figures to be had: report a modest machine rather than none.
    figures.totalPhysical = figures.availablePhysical = uint64_t(64) << 20;
  }
  return figures;
}

void FillMemoryStatus(const SystemMemoryFigures& f, MEMORYSTATUS* status) {
  status->dwLength = sizeof(MEMORYSTATUS);
  // If more were available than the total, the unsigned subtraction would wrap, so that case
  // counts as nothing used. With 8 GiB in all and 6 GiB available, 2 GiB are used and the load is
  // 25.
  uint64_t used = f.totalPhysical > f.availablePhysical ? f.totalPhysical - f.availablePhysical : 0;
  status->dwMemoryLoad = f.totalPhysical ? DWORD(used * 100 / f.totalPhysical) : 0;
  status->dwTotalPhys = Clamp(f.totalPhysical);
  status->dwAvailPhys = Clamp(f.availablePhysical);
  // Added before clamping: 1 GiB of memory and 2 GiB of swap make 3 GiB, reported as the limit.
  status->dwTotalPageFile = Clamp(f.totalPhysical + f.totalSwap);
  status->dwAvailPageFile = Clamp(f.availablePhysical + f.freeSwap);
  status->dwTotalVirtual = kVirtualSpace;
  status->dwAvailVirtual = kVirtualSpace;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  FillMemoryStatus(ReadSystemMemoryFigures(), status);
}

// The figures are copied, so the caller's record need not outlive the call.
void OverrideSystemMemoryFigures(const SystemMemoryFigures* figures) {
  if (figures) gOverride = *figures;
  else gOverride.reset();
}
