#include "toolbox/Progress.h"

namespace {
int32_t gSuspensionCount = 0;
}  // namespace

void SuspendProgress() { ++gSuspensionCount; }

void ResumeProgress() {
  if (gSuspensionCount > 0) --gSuspensionCount;
}

int32_t ProgressSuspensionCount() { return gSuspensionCount; }
