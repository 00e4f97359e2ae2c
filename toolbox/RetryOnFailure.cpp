/*
 * Runs the operation inside a fresh failure frame on each pass and returns the value that
 * succeeded, or passes the failure on.
 */
#include "toolbox/RetryOnFailure.h"

#include <algorithm>

int32_t RunWithRetryOnFailure(int32_t value, int32_t minimum, RetryNextValue next, void* nextData,
                              RetryOperation operation, void* operationData) {
  for (;;) {
    FailureFrame frame;
    if (frame.Try([&] { operation(value, operationData); })) {
      frame.Pop();
      return value;
    }
    ErrorCode error = frame.Error();
    if (error != 0 && error != kUserCancelled && value > minimum && frame.Catch()) {
      frame.Pop();
      int32_t candidate = next != nullptr ? next(value, nextData) : value - 1;
      // Steps down by at least 1, so the loop ends: 10 with a candidate of 12 gives 9.
      value = candidate < minimum ? minimum : std::min(value - 1, candidate);
      continue;
    }
    frame.Pop();  // passes the failure on
  }
}
