/*
 * Reports milliseconds from the steady clock or from a settable counter, as one flag chooses.
 */
#include "platform/kernel/Clock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> gVirtual{false};
std::atomic<DWORD> gVirtualNow{0};

DWORD RealMilliseconds() {
  static const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::steady_clock::now() - start;
  return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
}  // namespace

DWORD GetTickCount() { return gVirtual ? gVirtualNow.load() : RealMilliseconds(); }

void UseVirtualClock(bool on) {
  // The virtual count starts at the real one, so ticks do not jump at the switch; turning it on
  // twice keeps the virtual time.
  if (on && !gVirtual) gVirtualNow = RealMilliseconds();
  gVirtual = on;
}
bool IsVirtualClock() { return gVirtual; }
void AdvanceVirtualClock(DWORD milliseconds) { gVirtualNow += milliseconds; }
void SetVirtualClock(DWORD milliseconds) { gVirtualNow = milliseconds; }
