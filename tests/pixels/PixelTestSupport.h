#pragma once
// Shared set-up of the pixel tests.
#include "pixels/PixelRoutines.h"
#include "pixels/PixelServices.h"
#include "tests/support/FailureTesting.h"

// Starts the routine library once per test binary (the program does it once
// at start-up).
inline void EnsurePixelRoutinesStarted() {
  static const bool started = [] {
    return !CatchAnyFailure([] { StartPixelRoutines(); }).raised;
  }();
  (void)started;
}

// Replaces the library's outside services for one test.
class ScopedPixelServices {
 public:
  ScopedPixelServices() : saved_(PixelServices()) {}
  ~ScopedPixelServices() { PixelServices() = saved_; }
  ScopedPixelServices(const ScopedPixelServices&) = delete;
  ScopedPixelServices& operator=(const ScopedPixelServices&) = delete;
  PixelRoutineServices& operator*() { return PixelServices(); }
  PixelRoutineServices* operator->() { return &PixelServices(); }

 private:
  PixelRoutineServices saved_;
};
