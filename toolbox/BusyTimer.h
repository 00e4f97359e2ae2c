#pragma once
// Busy-time guards: stack objects that time nested busy periods. Only the
// outermost scope of each kind counts; an inner scope counts only while a
// busy scope is open.
#include <cstdint>
#include <functional>

#include "toolbox/Failure.h"

class TBusyTimer;

// The hooks run as the outermost busy scope opens and closes (none by default).
struct BusyTimerHooks {
  std::function<void()> busyStart;
  std::function<void(TBusyTimer& guard)> busyEnd;
};
BusyTimerHooks& GetBusyTimerHooks();

class TBusyTimer : public TStackObject {
 public:
  TBusyTimer();
  ~TBusyTimer() override;
};

class TInnerBusyTimer : public TStackObject {
 public:
  TInnerBusyTimer();
  ~TInnerBusyTimer() override;
};

bool IsBusyTimerOpen();
// Puts both nesting depths back to 0 (start-up).
void ResetBusyTimerDepths();
// Clears both totals unless a busy scope is open.
void ResetBusyTime();
uint32_t BusyTimeTotal();
uint32_t InnerBusyTimeTotal();
