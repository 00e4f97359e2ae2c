#pragma once
// The machine's load average over the last minute, printed beside each
// figure: on a shared machine a figure means little without it.
#include <benchmark/benchmark.h>

#include <cstdio>

inline double LoadAverage() {
  double load = -1;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

// The counter "load" of a benchmark, read as it ends.
inline void ReportLoad(benchmark::State& state) { state.counters["load"] = LoadAverage(); }
