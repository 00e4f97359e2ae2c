#pragma once
// Faults on demand, for the tests of the host's guard around module code.
// A module built with LUMI_FAULT_PLAN defined calls FaultPoint(selector) as
// it is entered; when the environment variable LUMI_FAULT reads
// "<selector> <how>" for that selector, the module faults there as a badly
// written one would:
//   segv   writes through a bad pointer
//   bus    reads a mapped page past the end of its file
//   fpe    divides by zero
//   ill    runs an undefined instruction
//   stack  recurses without end
//   hang   loops for ever without calling back
// Without LUMI_FAULT_PLAN, or without the variable, nothing happens.
#include <cstdint>

#ifdef LUMI_FAULT_PLAN
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fault_plan {

__attribute__((noinline)) inline int Recurse(int depth) {
  volatile char pad[4096];
  pad[0] = char(depth);
  static volatile int bottom = INT_MAX;
  if (depth >= bottom) return 0;
  return Recurse(depth + 1) + pad[0];
}

__attribute__((no_sanitize("undefined"))) inline int Divide(int a, int b) { return a / b; }

inline void ReadPastFile() {
  char path[] = "/tmp/lumi-fault-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return;
  unlink(path);
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0);
  close(file);
  if (page == MAP_FAILED) return;
  volatile uint8_t sample = *static_cast<volatile uint8_t*>(page);
  (void)sample;
}

}  // namespace fault_plan

inline void FaultPoint(int16_t selector) {
  const char* plan = std::getenv("LUMI_FAULT");
  int at = 0;
  char how[16] = {};
  if (plan == nullptr || std::sscanf(plan, "%d %15s", &at, how) != 2 || at != selector) return;
  if (std::strcmp(how, "segv") == 0) *reinterpret_cast<volatile int*>(uintptr_t(64)) = 1;
  if (std::strcmp(how, "bus") == 0) fault_plan::ReadPastFile();
  if (std::strcmp(how, "fpe") == 0) {
    volatile int zero = 0;
    volatile int quotient = fault_plan::Divide(1, zero);
    (void)quotient;
  }
  if (std::strcmp(how, "ill") == 0) __builtin_trap();
  if (std::strcmp(how, "stack") == 0) fault_plan::Recurse(0);
  if (std::strcmp(how, "hang") == 0) {
    volatile bool forever = true;
    while (forever) {
    }
  }
}
#else
inline void FaultPoint(int16_t) {}
#endif
