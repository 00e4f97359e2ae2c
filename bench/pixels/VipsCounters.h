#pragma once
// The counters of a benchmark timed beside libvips: MP/s (ours), vips_MP/s
// and x_vips, how many times faster ours is; without a libvips time the
// label says why.
#include <benchmark/benchmark.h>

#include "bench/pixels/VipsPeer.h"

inline void ReportBesideVips(benchmark::State& state, double megapixels, double ours, double theirs) {
  state.counters["MP/s"] = megapixels / ours;
  if (theirs > 0) {
    state.counters["vips_MP/s"] = megapixels / theirs;
    state.counters["x_vips"] = theirs / ours;
  } else {
    state.SetLabel("libvips not measured: " + VipsPeer::Instance().problem());
  }
}
