#pragma once
// Progress of long operations, shown as a percentage in the status display.
// A task has a title; nested tasks and ranges narrow the part of the scale
// (0 to 100) that the next updates fill, so that consecutive sub-ranges at
// one level follow one another. Ranges nest 20 deep; deeper ones count but
// do not narrow the scale.
//
// While the suspension count is above zero every progress call does nothing
// (a window drawing at once must not show or advance the progress of the
// operation that asked it to draw).
#include <cstdint>

#include "toolbox/CountedString.h"
#include "toolbox/Failure.h"
#include "toolbox/ShortRect.h"

void SuspendProgress();
void ResumeProgress();
int32_t ProgressSuspensionCount();
inline bool IsProgressSuspended() { return ProgressSuspensionCount() != 0; }

// Tasks. An empty title or a nested task only opens a full sub-range.
void BeginProgressTask(const CountedString& title);
// The title is an item of a string list.
void BeginProgressTaskFromList(uint16_t list, uint16_t item);
// The title is the command's menu text without its truncation mark.
void BeginProgressTaskFromStringId(int32_t command);
void EndProgressTask();
void SetProgressTitle(const CountedString& title);
// A task runs and progress is not suspended.
bool IsProgressActive();

// done of total of the current range; the first call of a task only starts
// its timing.
void UpdateProgress(int32_t done, int32_t total);
// Ranges: a fraction of the current range.
void BeginProgressRange(double fraction);
void BeginProgressFraction(int32_t a, int32_t b);
void BeginProgressStep(int32_t first, int32_t last);
// a of what remains (total - done); then done += a.
void BeginProgressPortion(int32_t a, int32_t& done, int32_t total);
// As a portion whose size is the rectangle's area.
void BeginProgressForArea(const ShortRect& area, int32_t& done, int32_t total);
void EndProgressRange();

// The present range (on the scale of 0 to 100), its nesting and the value
// shown last.
int16_t ProgressRangeStart();
int16_t ProgressRangeEnd();
int16_t ProgressRangeDepth();
int16_t ProgressValue();
int16_t ProgressTaskNesting();

// A task for its scope; a failure passing it ends the task too.
class TProgressTask : public TStackObject {
 public:
  explicit TProgressTask(const CountedString& title);
  TProgressTask(uint16_t list, uint16_t item);
  explicit TProgressTask(int32_t command);
  // For a running plug-in module: the title is the module's activity text.
  struct PlugInModule {
    const void* module;
  };
  explicit TProgressTask(PlugInModule module);
  ~TProgressTask() override;

 private:
  bool began_ = false;
};

// One sub-range of the current range for its scope: a fraction of it, or
// step i of n; a failure passing it closes it too.
class TProgressRange : public TStackObject {
 public:
  explicit TProgressRange(double fraction) { BeginProgressRange(fraction); }
  TProgressRange(int32_t step, int32_t steps) { BeginProgressStep(step, steps); }
  ~TProgressRange() override { EndProgressRange(); }
};

// Suspends progress for its scope; a failure passing it resumes too.
class TProgressSuspension : public TStackObject {
 public:
  TProgressSuspension() { SuspendProgress(); }
  ~TProgressSuspension() override { ResumeProgress(); }
};
