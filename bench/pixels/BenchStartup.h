#pragma once
// Starts the routine library once, before any benchmark of a program runs:
//   const bool gStarted = StartRoutinesForBenchmarks();
#include "pixels/PixelRoutines.h"
#include "pixels/RoutineTable.h"
#include "toolbox/Failure.h"

inline bool StartRoutinesForBenchmarks() {
  static const bool started = [] {
    InitFailureHandling();
    // This may run before the library's own start-up code: its routines go in
    // first, since the start fills the noise buffer through the core suite.
    InstallDefaultRoutines();
    FailureFrame frame;
    const bool ok = frame.Try([] { StartPixelRoutines(); });
    frame.Catch();
    frame.Pop();
    return ok;
  }();
  return started;
}
