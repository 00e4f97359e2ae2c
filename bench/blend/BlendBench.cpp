// Blend-mode kernels over a 4096 x 4096 plane, single-threaded, in megapixels
// per second, each with its time relative to a memcpy of the same plane
// measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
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

// Seconds of this thread's processor time (the machine may be busy with
// other work; the wall clock would count that too).
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kRepetitions = 11;

// Each repetition times a memcpy of the plane and then the kernel; the ratio
// is of the medians.
void RunKernel(benchmark::State& state, BlendKernel* kernel, bool withMask, uint8_t opacity) {
  (void)gReady;
  Planes& p = SharedPlanes();
  std::vector<uint8_t> copy(kPixels);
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
  std::vector<double> kernelTimes, memcpyTimes;
  for (auto _ : state) {
    for (int i = 0; i < kRepetitions; ++i) {
      double start = ThreadSeconds();
      std::memcpy(copy.data(), p.src.data(), kPixels);
      benchmark::ClobberMemory();
      memcpyTimes.push_back(ThreadSeconds() - start);
      start = ThreadSeconds();
      kernel(&params);
      benchmark::ClobberMemory();
      kernelTimes.push_back(ThreadSeconds() - start);
    }
    state.SetIterationTime(Median(kernelTimes));
  }
  const double k = Median(kernelTimes), m = Median(memcpyTimes);
  state.counters["MP/s"] = double(kPixels) / 1e6 / k;
  state.counters["x_memcpy"] = k / m;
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

// Every blend mode with a layer mask and an opacity of 180.
struct Masked {
  const char* name;
  BlendKernel* kernel;
};
const Masked kMasked[] = {
    {"NormalMasked", &NormalKernel},         {"MultiplyMasked", &MultiplyKernel},
    {"ScreenMasked", &ScreenKernel},         {"OverlayMasked", &OverlayKernel},
    {"HardLightMasked", &HardLightKernel},   {"SoftLightMasked", &SoftLightKernel},
    {"DifferenceMasked", &DifferenceKernel}, {"DarkenMasked", &DarkenKernel},
    {"LightenMasked", &LightenKernel},       {"DissolveMasked", &DissolveKernel},
    {"DodgeHighlightsMasked", &DodgeHighlightsKernel},
    {"DodgeMidtonesMasked", &DodgeMidtonesKernel},
    {"DodgeShadowsMasked", &DodgeShadowsKernel},
    {"BurnHighlightsMasked", &BurnHighlightsKernel},
    {"BurnMidtonesMasked", &BurnMidtonesKernel},
    {"BurnShadowsMasked", &BurnShadowsKernel},
    {"SaturateMasked", &SaturateKernel},     {"DesaturateMasked", &DesaturateKernel},
};

const bool gRegistered = [] {
  for (const Masked& m : kMasked)
    benchmark::RegisterBenchmark(m.name, [k = m.kernel](benchmark::State& s) { RunKernel(s, k, true, 180); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
  return true;
}();

}  // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(NormalOpaque)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
