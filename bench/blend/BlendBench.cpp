// Blend-mode kernels over a 4096 x 4096 plane, single-threaded, in megapixels
// per second, each with its time relative to a memcpy of the same plane
// measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "pixels/ArithmeticTables.h"
#include "pixels/BlendSuite.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kPixels = size_t(kSide) * kSide;

struct Planes {
  std::vector<uint8_t> src, dst, mask;
  Planes() : src(kPixels), dst(kPixels), mask(kPixels) {
    std::mt19937 rng(1);
    for (size_t i = 0; i < kPixels; ++i) {
      src[i] = uint8_t(rng());
      dst[i] = uint8_t(rng());
      mask[i] = uint8_t(rng());
    }
  }
};

Planes& SharedPlanes() {
  static Planes planes;
  return planes;
}

const bool gReady = [] {
  InitPixelTables(0, 0);
  InstallBlendRoutines();
  return true;
}();

// Seconds for one memcpy of the plane: the best of several.
double MemcpySeconds() {
  static const double seconds = [] {
    Planes& p = SharedPlanes();
    double best = 1e9;
    for (int i = 0; i < 10; ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::memcpy(p.dst.data(), p.src.data(), kPixels);
      benchmark::ClobberMemory();
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

void RunKernel(benchmark::State& state, BlendKernel* kernel, bool withMask, uint8_t opacity) {
  (void)gReady;
  Planes& p = SharedPlanes();
  const double memcpySeconds = MemcpySeconds();
  BlendParams params;
  params.rows = kSide;
  params.columns = kSide;
  params.source = p.src.data();
  params.sourceRowBytes = kSide;
  params.destination = p.dst.data();
  params.destinationRowBytes = kSide;
  if (withMask) {
    params.mask = p.mask.data();
    params.maskRowBytes = kSide;
  }
  params.opacity = opacity;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kernel(&params);
    benchmark::ClobberMemory();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["MP/s"] = benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
  state.counters["x_memcpy"] = total / double(state.iterations()) / memcpySeconds;
}

void Memcpy(benchmark::State& state) {
  Planes& p = SharedPlanes();
  for (auto _ : state) {
    std::memcpy(p.dst.data(), p.src.data(), kPixels);
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void NormalOpaque(benchmark::State& s) { RunKernel(s, &NormalKernel, false, 255); }
void NormalMasked(benchmark::State& s) { RunKernel(s, &NormalKernel, true, 180); }
void MultiplyMasked(benchmark::State& s) { RunKernel(s, &MultiplyKernel, true, 180); }
void ScreenMasked(benchmark::State& s) { RunKernel(s, &ScreenKernel, true, 180); }
void OverlayMasked(benchmark::State& s) { RunKernel(s, &OverlayKernel, true, 180); }

}  // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(NormalOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(NormalMasked)->Unit(benchmark::kMillisecond);
BENCHMARK(MultiplyMasked)->Unit(benchmark::kMillisecond);
BENCHMARK(ScreenMasked)->Unit(benchmark::kMillisecond);
BENCHMARK(OverlayMasked)->Unit(benchmark::kMillisecond);
