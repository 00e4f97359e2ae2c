#pragma once
// The start-up memory check: the machine's memory is measured, the program
// refuses to run below a floor and warns once when the paging file is small.
#include <cstdint>
#include <functional>

struct MemorySizes {
  int64_t physical = 0;  // bytes
  int64_t pageFile = 0;
};

// The measurement: APPLICATIONMEMORY (kilobytes) of the INI file replaces
// the physical memory when set; else the system's memory status. On Win32s
// the paging file then counts as 10 MB, and without the thunk library both
// figures are 10 MB. Also sets the file buffer size.
MemorySizes GetMemorySizes();
// The system's memory status: physical memory and paging file.
MemorySizes MeasureSystemMemory();

// The chunk size of file reads on Win32s: FILEBUFFERSIZE, or the page size
// (4096) when it is missing or its low 16 bits are 0.
int32_t GetFileBufferSize();

// False when the program must quit: below 6 MB of memory or 20 MB of memory
// and paging file together (alert 999), or when the user declines to go on
// with a paging file below 16 MB (asked while MEMORYWARNING is 1).
bool CheckStartupMemory();

// What the check asks of the layers above and of the machine; empty entries
// give a plain answer.
struct MemoryCheckServices {
  // Shows an alert of the program (nothing).
  std::function<void(int16_t alertId)> showAlert;
  // Measures the machine (the program installs MeasureSystemMemory; tests
  // give other machines).
  std::function<MemorySizes()> measure;
};
MemoryCheckServices& GetMemoryCheckServices();

constexpr int64_t kMemoryFloor = 6291456;         // 6 MB
constexpr int64_t kMemoryAndPagingFloor = 20971520;  // 20 MB
constexpr int64_t kSmallPagingFile = 16777216;      // 16 MB
constexpr int16_t kLowMemoryAlert = 999;
constexpr int64_t kWin32sMemoryFigure = 10485760;  // 10 MB
