#pragma once
// The buffers of the resampling and transform passes are as large as free
// memory allows; an allocation that fails is tried again with 90 % of the
// lines (at least one fewer) until a single line cannot be had.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/RetryOnFailure.h"

// Runs make(lines) with fewer lines after each failure; answers the lines it
// succeeded with. Fewer than one line raises -108.
template <class Make>
int32_t AllocateBandLines(int32_t lines, Make&& make) {
  if (lines < 1) RaiseFailure(kMemFullErr);
  auto shrink = [](int32_t n, void*) { return std::clamp(int32_t(std::lround(0.9 * n)), 1, std::max(n - 1, 1)); };
  return RunWithRetryOnFailure(
      lines, 1, shrink, nullptr, [](int32_t n, void* data) { (*static_cast<std::remove_reference_t<Make>*>(data))(n); }, &make);
}

// The byte budget of a pass's buffers: the memory the VM can still give,
// capped by the caller's limit, and at least one line.
int32_t BandBudget(int32_t lineBytes, int32_t limit);
