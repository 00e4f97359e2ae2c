/*
 * Holds, for each kind of file call, an error to fail with, a countdown and a one-shot flag. The
 * Inject functions arm these slots through Set, and the matching TakeInjected functions consult
 * them through Take, which answers 0 to go on or the error to fail with. The slots are atomics;
 * the byte budget of the full volume is checked and lowered in one step under a mutex.
 */
#include "platform/kernel/FileFaultInjection.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <optional>

namespace {

struct Fault {
  std::atomic<DWORD> error{0};
  std::atomic<int> after{0};
  std::atomic<bool> once{false};
};

Fault gRead;
Fault gWrite;
Fault gFlush;
Fault gClose;
Fault gDelete;
Fault gMove;
Fault gFolderSync;
Fault gKillAtMove;
std::atomic<long> gReads{0};
std::atomic<long> gWrites{0};
std::mutex gVolumeLock;
// Empty means no limit; 0 means the volume is already full.
std::optional<uint64_t> gVolumeBytesLeft;

DWORD Take(Fault& fault) {
  const DWORD error = fault.error.load();
  if (error == 0) return 0;
  // fetch_sub gives the count before the subtraction: with after at 2, two calls see 2 and 1 and
  // pass, and the third sees 0 and fails.
  if (fault.after.fetch_sub(1) > 0) return 0;
  // A fault for one call only is spent by it.
  if (fault.once.load()) {
    DWORD expected = error;
    // Of several threads that get here together, one swaps the error out and fails; the rest pass.
    if (!fault.error.compare_exchange_strong(expected, 0)) return 0;
  }
  return error;
}

void Set(Fault& fault, DWORD error, int after, bool once = false) {
  fault.after = after;
  fault.once = once;
  // Stored last because Take reads it first: a thread that sees a cleared slot armed also sees its
  // count and flag.
  fault.error = error;
}

}  // namespace

void InjectReadFault(DWORD error, int after) { Set(gRead, error, after); }
void InjectWriteFault(DWORD error, int after) { Set(gWrite, error, after); }
void InjectFlushFault(DWORD error, int after) { Set(gFlush, error, after); }
void InjectCloseFault(DWORD error, int after) { Set(gClose, error, after); }
void InjectDeleteFault(DWORD error, int after) { Set(gDelete, error, after); }
void InjectMoveFault(DWORD error, int after) { Set(gMove, error, after); }
void InjectMoveFaultOnce(DWORD error, int after) { Set(gMove, error, after, true); }
void InjectFolderSyncFault(DWORD error, int after) { Set(gFolderSync, error, after); }
void InjectKillAtMove(int after) { Set(gKillAtMove, 1, after); }

void InjectFullVolumeAfter(uint64_t bytes) {
  std::lock_guard guard(gVolumeLock);
  gVolumeBytesLeft = bytes;
}

void ClearFileFaults() {
  for (Fault* fault : {&gRead, &gWrite, &gFlush, &gClose, &gDelete, &gMove, &gFolderSync, &gKillAtMove}) Set(*fault, 0, 0);
  std::lock_guard guard(gVolumeLock);
  gVolumeBytesLeft.reset();
}

long FileCallCount(bool write) { return write ? gWrites.load() : gReads.load(); }

DWORD TakeInjectedFileFault(bool write) {
  ++(write ? gWrites : gReads);
  return Take(write ? gWrite : gRead);
}
DWORD TakeInjectedFlushFault() { return Take(gFlush); }
DWORD TakeInjectedCloseFault() { return Take(gClose); }
DWORD TakeInjectedDeleteFault() { return Take(gDelete); }
DWORD TakeInjectedMoveFault() {
  if (Take(gKillAtMove) != 0) ::raise(SIGKILL);
  return Take(gMove);
}
DWORD TakeInjectedFolderSyncFault() { return Take(gFolderSync); }

uint64_t ClaimInjectedVolumeBytes(uint64_t bytes) {
  std::lock_guard guard(gVolumeLock);
  if (!gVolumeBytesLeft) return bytes;
  // With 10 bytes left, a claim of 8 gets 8, the next gets 2 and later ones 0.
  const uint64_t granted = bytes < *gVolumeBytesLeft ? bytes : *gVolumeBytesLeft;
  *gVolumeBytesLeft -= granted;
  return granted;
}
