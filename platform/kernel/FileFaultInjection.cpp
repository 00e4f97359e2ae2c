#include "platform/kernel/FileFaultInjection.h"

#include <atomic>

namespace {

struct Fault {
  std::atomic<DWORD> error{0};
  std::atomic<int> after{0};
};

Fault gRead;
Fault gWrite;
std::atomic<long> gReads{0};
std::atomic<long> gWrites{0};
Fault gMove;

DWORD Take(Fault& fault) {
  const DWORD error = fault.error.load();
  if (error == 0) return 0;
  if (fault.after.fetch_sub(1) > 0) return 0;
  return error;
}

void Set(Fault& fault, DWORD error, int after) {
  fault.after = after;
  fault.error = error;
}

}  // namespace

void InjectReadFault(DWORD error, int after) { Set(gRead, error, after); }
void InjectWriteFault(DWORD error, int after) { Set(gWrite, error, after); }
void InjectMoveFault(DWORD error, int after) { Set(gMove, error, after); }

void ClearFileFaults() {
  Set(gRead, 0, 0);
  Set(gWrite, 0, 0);
  Set(gMove, 0, 0);
}

long FileCallCount(bool write) { return write ? gWrites.load() : gReads.load(); }

DWORD TakeInjectedFileFault(bool write) {
  ++(write ? gWrites : gReads);
  return Take(write ? gWrite : gRead);
}
DWORD TakeInjectedMoveFault() { return Take(gMove); }
