/*
 * Computes the fixed-point weights of six shared kernels once, on first use, and lends one at a
 * time to the resampling routines as an expanded table. A caller picks a kernel by mode and scale
 * ratio and brackets its use with Acquire and Release. In between, the table is locked and counted
 * in the memory reserve; afterwards it may be purged and is rebuilt from the weights when needed.
 */
#include "operations/ResampleKernel.h"

#include <array>
#include <cmath>
#include <vector>

#include "imagedata/MemoryBudget.h"
#include "pixels/ResampleSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// The cubic-convolution kernel with a = -0.75.
double Cubic(double x) {
  // The pieces meet at 0 for x = 1 and the outer one ends at 0 for x = 2; x = 0.5 gives 0.59375
  // and x = 1.5 gives -0.09375.
  x = std::fabs(x);
  if (x < 1) return 1.25 * x * x * x - 2.25 * x * x + 1;
  if (x < 2) return -0.75 * x * x * x + 3.75 * x * x - 6 * x + 3;
  return 0;
}

std::vector<int16_t> LinearWeights() {
  std::vector<int16_t> weights;
  for (int p = 0; p < kResamplePhases; ++p) {
    // Phase 8, a quarter pixel on, gives 12288 and 4096.
    weights.push_back(int16_t(16384 - 512 * p));
    weights.push_back(int16_t(512 * p));
  }
  return weights;
}

// Tap t of phase p covers the sample t + 1 - taps / 2 from the position's
// integer part; each phase is normalised to 16384, the rounding left over
// going to its largest weight.
std::vector<int16_t> CubicWeights(int taps, double stretch) {
  std::vector<int16_t> weights;
  for (int p = 0; p < kResamplePhases; ++p) {
    std::vector<double> raw(size_t(taps), 0.0);
    double sum = 0;
    for (int t = 0; t < taps; ++t) {
      // With 4 taps, phase 16 has the distances -1.5, -0.5, 0.5 and 1.5, which become -1536, 9728,
      // 9728 and -1536.
      raw[size_t(t)] = Cubic((t + 1 - taps / 2 - p / 32.0) / stretch);
      sum += raw[size_t(t)];
    }
    std::vector<int32_t> rounded(size_t(taps), 0);
    int32_t total = 0;
    size_t largest = 0;
    for (size_t t = 0; t < size_t(taps); ++t) {
      rounded[t] = int32_t(std::round(16384.0 * raw[t] / sum));
      total += rounded[t];
      if (rounded[t] > rounded[largest]) largest = t;
    }
    // A sum other than 16384 would lighten or darken even areas.
    rounded[largest] += 16384 - total;
    for (int32_t w : rounded) weights.push_back(int16_t(w));
  }
  return weights;
}

struct Kernels {
  // Declared before the kernels, which keep pointers into these vectors. Stretching widens the
  // cubic's reach of 2 to about 2.38, 2.83, 3.36 and 4 samples, hence 6, 6, 8 and 8 taps.
  std::array<std::vector<int16_t>, 6> weights{LinearWeights(),
                                              CubicWeights(4, 1.0),
                                              CubicWeights(6, std::pow(2.0, 0.25)),
                                              CubicWeights(6, std::sqrt(2.0)),
                                              CubicWeights(8, std::pow(2.0, 0.75)),
                                              CubicWeights(8, 2.0)};
  std::array<ResampleKernel, 6> kernels;
  Kernels() {
    const int16_t taps[6] = {2, 4, 6, 6, 8, 8};
    for (size_t i = 0; i < kernels.size(); ++i) kernels[i] = {taps[i], weights[i].data(), nullptr};
  }
};

Kernels& AllKernels() {
  static Kernels kernels;
  return kernels;
}

int32_t TableBytes(const ResampleKernel& kernel) { return int32_t(kernel.taps) * kResampleTapSize * 4; }

}  // namespace

void ResampleKernel::Acquire() {
  // A purged block leaves an empty handle, which has to go before a new one takes its place.
  if (table != nullptr && table->data == nullptr) {
    DisposeBudgetedHandle(table);
    table = nullptr;
  }
  const int32_t bytes = TableBytes(*this);
  if (table != nullptr) {
    MakeHandleUnpurgeable(table);
  } else {
    table = NewBudgetedHandle(bytes);
    LockMemoryHandle(table);
    rsmp::BuildFilterTable::Call(taps, weights, HandleData<int32_t>(table));
    UnlockMemoryHandle(table);
  }
  // The table counts against the memory the pages may use while it is held.
  FailureCleanup dispose([this] {
    DisposeBudgetedHandle(table);
    table = nullptr;
  });
  VMAdjustReserve(bytes);
  dispose.Unregister();
  // Locked only after the reserve succeeded, so the cleanup above disposes of an unlocked block.
  LockMemoryHandle(table);
  rsmp::SetFilterTable::Call(taps, HandleData<int32_t>(table), weights);
}

void ResampleKernel::Release() {
  // An Acquire that failed at the reserve left no table, so the paired Release must not lower the
  // reserve.
  if (table == nullptr) return;
  VMAdjustReserve(-TableBytes(*this));
  UnlockMemoryHandle(table);
  MakeHandlePurgeable(table);
}

ResampleKernel& ResampleKernelAt(ResampleKernelId id) { return AllKernels().kernels[size_t(id)]; }

ResampleKernel& ResampleKernelFor(int16_t mode, double ratio, bool allowsReduction) {
  using enum ResampleKernelId;
  if (mode == kInterpolateLinear) return ResampleKernelAt(kLinear);
  // The limits lie halfway, by ratio, between neighbouring stretches: 0.917 is 2 to the power
  // -1/8. A ratio of 0.7 asks for a stretch of 1.43 and gets 1.41.
  if (ratio >= 0.917 || !allowsReduction) return ResampleKernelAt(kCubic);
  if (ratio >= 0.771) return ResampleKernelAt(kCubic6a);
  if (ratio >= 0.648) return ResampleKernelAt(kCubic6b);
  if (ratio >= 0.545) return ResampleKernelAt(kCubic8a);
  return ResampleKernelAt(kCubic8b);
}

void AcquireInterpolationKernel(int16_t mode) {
  if (mode == kInterpolateLinear) ResampleKernelAt(ResampleKernelId::kLinear).Acquire();
  if (mode == kInterpolateByRatio) ResampleKernelAt(ResampleKernelId::kCubic).Acquire();
}

void ReleaseInterpolationKernel(int16_t mode) {
  // The mode must be the one given to the acquiring call, or another kernel is released.
  if (mode == kInterpolateLinear) ResampleKernelAt(ResampleKernelId::kLinear).Release();
  if (mode == kInterpolateByRatio) ResampleKernelAt(ResampleKernelId::kCubic).Release();
}
