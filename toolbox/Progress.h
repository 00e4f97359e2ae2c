#pragma once
// The progress service's suspension: while the count is above zero every
// progress call does nothing (a window drawing at once must not show or
// advance the progress of the operation that asked it to draw).
#include <cstdint>

#include "toolbox/Failure.h"

void SuspendProgress();
void ResumeProgress();
int32_t ProgressSuspensionCount();
inline bool IsProgressSuspended() { return ProgressSuspensionCount() != 0; }

// Suspends progress for its scope; a failure passing it resumes too.
class TProgressSuspension : public TStackObject {
 public:
  TProgressSuspension() { SuspendProgress(); }
  ~TProgressSuspension() override { ResumeProgress(); }
};
