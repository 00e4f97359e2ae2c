#pragma once
// Runs an operation with a value that steps down after each failure (other
// than cancel and the silent failure) until it reaches the minimum.
#include <cstdint>

#include "toolbox/Failure.h"

using RetryNextValue = int32_t (*)(int32_t value, void* data);
using RetryOperation = void (*)(int32_t value, void* data);

int32_t RunWithRetryOnFailure(int32_t value, int32_t minimum, RetryNextValue next, void* nextData,
                              RetryOperation operation, void* operationData);
