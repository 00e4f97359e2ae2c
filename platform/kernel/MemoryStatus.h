#pragma once
// GlobalMemoryStatus: the machine's memory figures in 32-bit fields. Figures
// above what such a field can carry as a signed count (2^31 - 1) are clamped
// to it, so that arithmetic on them cannot overflow.
#include <cstdint>

#include "platform/kernel/Win32Types.h"

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;     // percent of physical memory in use
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;  // what can be committed: physical memory plus swap
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};

constexpr DWORD kMemoryFigureLimit = 0x7FFFFFFF;

void GlobalMemoryStatus(MEMORYSTATUS* status);

// The machine's figures in bytes, before clamping.
struct SystemMemoryFigures {
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
  uint64_t totalSwap = 0;
  uint64_t freeSwap = 0;
};
SystemMemoryFigures ReadSystemMemoryFigures();
// Fills a status record from the figures, clamping each field.
void FillMemoryStatus(const SystemMemoryFigures& figures, MEMORYSTATUS* status);
// For tests: figures to report in place of the machine's (null: the machine's).
void OverrideSystemMemoryFigures(const SystemMemoryFigures* figures);
