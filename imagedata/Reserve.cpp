/*
 * Finds by bisection how much of a request the budget accepts, and gives that same amount back on
 * destruction.
 */
#include "imagedata/Reserve.h"

#include "imagedata/MemoryBudget.h"

TVMReserve::TVMReserve(int32_t requested) {
  // Bisection: every accepted step stays reserved, a refused one changes nothing.
  int64_t low = 0;
  int64_t high = int64_t(requested) + 1;
  // The whole request is tried first; if granted, high - low is 1 and the loop ends. A request of
  // 0 or less reserves nothing.
  int64_t attempt = requested;
  while (high - low > 1) {
    bool accepted = false;
    FailureFrame frame;
    if (frame.Try([&] { VMAdjustReserve(int32_t(attempt - low)); })) accepted = true;
    else frame.Catch();
    frame.Pop();
    if (accepted) low = attempt;
    else high = attempt;
    attempt = low + (high - low) / 2;
  }
  reserved_ = int32_t(low);
}

TVMReserve::~TVMReserve() {
  IgnoreFailure([&] { VMAdjustReserve(-reserved_); });
}
