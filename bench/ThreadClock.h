#pragma once
// This thread's processor time, so that a busy machine does not tilt the
// figures of a benchmark or its ratios to a peer timed in the same run.
#include <ctime>

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The whole process's processor time, for a peer library that runs its work
// on threads of its own (even when told to use one).
inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
