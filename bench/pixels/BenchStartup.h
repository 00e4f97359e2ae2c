#pragma once
// Starts the routine library once, before any benchmark of a program runs:
//   const bool gStarted = StartRoutinesForBenchmarks();
#include "pixels/PixelRoutines.h"
#include "toolbox/Failure.h"

inline bool StartRoutinesForBenchmarks() {
  static const bool started = [] {
    InitFailureHandling();
    FailureFrame frame;
    const bool ok = frame.Try([] { StartPixelRoutines(); });
    frame.Catch();
    frame.Pop();
    return ok;
  }();
  return started;
}
