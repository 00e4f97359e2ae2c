/*
 * Measures the ticks during which at least one TBusyTimer is alive, counting nested timers once,
 * with a separate sum for TInnerBusyTimer. Constructors and destructors move shared depth
 * counters, and only the outermost pair reads the clock.
 */
#include "toolbox/BusyTimer.h"

#include "toolbox/Ticks.h"

namespace {

struct BusyState {
  int32_t depth = 0;
  uint32_t start = 0;
  uint32_t total = 0;
  int32_t innerDepth = 0;
  uint32_t innerStart = 0;
  uint32_t innerTotal = 0;
};

BusyState& S() {
  static BusyState state;
  return state;
}

}  // namespace

BusyTimerHooks& GetBusyTimerHooks() {
  static BusyTimerHooks hooks;
  return hooks;
}

TBusyTimer::TBusyTimer() {
  BusyState& s = S();
  if (s.depth++ == 0) {
    if (GetBusyTimerHooks().busyStart) GetBusyTimerHooks().busyStart();
    s.start = GetTicks();
  }
}

TBusyTimer::~TBusyTimer() {
  BusyState& s = S();
  if (s.depth <= 0) return;
  if (s.depth == 1) {
    if (GetBusyTimerHooks().busyEnd) GetBusyTimerHooks().busyEnd(*this);
    // The busyEnd hook's own time is included, while busyStart ran before the start tick was
    // taken.
    s.total += GetTicks() - s.start;
  }
  --s.depth;
}

TInnerBusyTimer::TInnerBusyTimer() {
  BusyState& s = S();
  if (s.innerDepth++ == 0) s.innerStart = GetTicks();
}

TInnerBusyTimer::~TInnerBusyTimer() {
  BusyState& s = S();
  if (s.innerDepth <= 0) return;
  // Inner time is dropped unless a busy timer is still open at this point.
  if (s.innerDepth == 1 && s.depth > 0) s.innerTotal += GetTicks() - s.innerStart;
  --s.innerDepth;
}

bool IsBusyTimerOpen() { return S().depth > 0; }

void ResetBusyTimerDepths() {
  S().depth = 0;
  S().innerDepth = 0;
}

void ResetBusyTime() {
  BusyState& s = S();
  // The totals cannot be cleared during a measurement.
  if (s.depth > 0) return;
  s.total = 0;
  s.innerTotal = 0;
}

uint32_t BusyTimeTotal() { return S().total; }
uint32_t InnerBusyTimeTotal() { return S().innerTotal; }
