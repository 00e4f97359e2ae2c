// The area filters on a 12-megapixel plane in megapixels per second, each
// beside libvips on the same memory, on one thread, in the same run: the
// box-sequence Gaussian at radius 3 and 30 (vips gaussblur at that sigma,
// exact and with its approximate precision, the like-for-like peer of our
// box sequence), the median of radius 5 (vips median 11), unsharp masking
// and a 2x down-sample. The last two are not like for like: vips sharpen
// works on the L of Lab with its own curve, and vips resize 0.5 filters
// with lanczos3; their labels say so. Our side includes copying the plane
// into a buffer with the margins the kernels read, which vips does inside
// its operations.
//
// Times are the process's processor time (vips runs its pipeline on a
// worker thread even with one thread of concurrency). Counters: MP/s
// (ours), vips_MP/s and x_vips, how many times faster ours is; for the
// Gaussian also vips_approx_MP/s and x_vips_approx, and psnr_vips_approx, how
// alike its result and ours are; load, the machine's load average. vips
// writes into one buffer kept warm, as ours does. Each benchmark reports the
// median of 10 repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/Psnr.h"
#include "bench/ThreadClock.h"
#include "bench/pixels/BenchStartup.h"
#include "bench/pixels/VipsPeer.h"
#include "pixels/FilterSuite.h"
#include "pixels/ResampleSuite.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> plane = [] {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight);
    uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        state = state * 1664525u + 1013904223u;
        const double fx = double(x) / kWidth, fy = double(y) / kHeight;
        const double v = 60 + 120 * fx + 50 * std::sin(fx * 23.0 + fy * 11.0) * std::cos(fy * 17.0) +
                         25 * std::sin(fx * 160.0) * std::sin(fy * 120.0);
        const bool edge = ((x / 97) + (y / 61)) % 7 == 0;
        px[size_t(y) * kWidth + size_t(x)] =
            uint8_t(std::clamp(int(edge ? 255 - v * 0.6 : v) + int(state >> 29) - 4, 0, 255));
      }
    return px;
  }();
  return plane;
}

// A copy of the photo with `margin` samples of its edges repeated around it.
struct Padded {
  explicit Padded(int margin)
      : margin(margin), stride(kWidth + 2 * margin), bytes(size_t(kHeight + 2 * margin) * size_t(stride)) {}
  void Fill() {
    const uint8_t* photo = Photo().data();
    for (int r = -margin; r < kHeight + margin; ++r) {
      const uint8_t* from = photo + size_t(std::clamp(r, 0, kHeight - 1)) * kWidth;
      uint8_t* to = bytes.data() + size_t(r + margin) * size_t(stride);
      std::memset(to, from[0], size_t(margin));
      std::memcpy(to + margin, from, kWidth);
      std::memset(to + margin + kWidth, from[kWidth - 1], size_t(margin));
    }
  }
  uint8_t* origin() { return bytes.data() + size_t(margin) * size_t(stride) + size_t(margin); }
  int margin;
  int16_t stride;
  std::vector<uint8_t> bytes;
};

// Runs ours and the peers' operations alternately; ours is the timed
// result. The second peer is optional (its counters carry `second`).
template <class Ours, class Theirs, class Second = std::nullptr_t>
void Compare(benchmark::State& state, double megapixels, Ours ours, Theirs theirs, Second second = nullptr,
             const char* secondName = "") {
  VipsPeer& vips = VipsPeer::Instance();
  void* image = vips.available() ? vips.WrapGray(Photo().data(), kWidth, kHeight) : nullptr;
  double oursSeconds = 0, theirSeconds = 0, secondSeconds = 0;
  bool compared = image != nullptr;
  for (auto _ : state) {
    double start = ProcessSeconds();
    ours();
    benchmark::ClobberMemory();
    const double mine = ProcessSeconds() - start;
    oursSeconds += mine;
    state.SetIterationTime(mine);
    if (compared) {
      start = ProcessSeconds();
      compared = theirs(vips, image);
      theirSeconds += ProcessSeconds() - start;
    }
    if constexpr (!std::is_same_v<Second, std::nullptr_t>) {
      if (compared) {
        start = ProcessSeconds();
        compared = second(vips, image);
        secondSeconds += ProcessSeconds() - start;
      }
    }
  }
  vips.Release(image);
  const double done = double(state.iterations()) * megapixels;
  state.counters["MP/s"] = done / oursSeconds;
  if (compared) {
    state.counters["vips_MP/s"] = done / theirSeconds;
    state.counters["x_vips"] = theirSeconds / oursSeconds;
    if (secondSeconds > 0) {
      state.counters[std::string("vips_") + secondName + "_MP/s"] = done / secondSeconds;
      state.counters[std::string("x_vips_") + secondName] = secondSeconds / oursSeconds;
    }
  } else {
    state.SetLabel("no vips: " + vips.problem());
  }
  ReportLoad(state);
}

void GaussianBlur(benchmark::State& state) {
  const int radius = int(state.range(0));
  const int margin = filt::PlanBoxSequence::Call(radius << 16, 0);
  Padded src(margin);
  Padded dst(margin);
  std::vector<uint8_t> scratch(dst.bytes.size());
  filt::SetScratchBuffer::Call(0, 0, scratch.data());
  Compare(
      state, kMegapixels,
      [&] {
        src.Fill();
        filt::BoxSequenceBlur::Call(src.origin(), dst.origin(), kHeight, kWidth, src.stride, dst.stride);
      },
      [radius](VipsPeer& vips, void* image) { return vips.GaussianBlur(image, radius); },
      [radius](VipsPeer& vips, void* image) { return vips.GaussianBlur(image, radius, true); }, "approx");
  // The approximate peer ran last; its result is what vips holds.
  VipsPeer& vips = VipsPeer::Instance();
  if (vips.OutputSize() == size_t(kWidth) * kHeight) {
    std::vector<uint8_t> mine(size_t(kWidth) * kHeight);
    for (int r = 0; r < kHeight; ++r)
      std::memcpy(mine.data() + size_t(r) * kWidth, dst.origin() + r * dst.stride, kWidth);
    state.counters["psnr_vips_approx"] = PsnrCounter(mine.data(), vips.Output(), mine.size());
  }
  state.SetLabel("not like for like: our box sequence against vips's exact Gaussian (x_vips) "
                 "and its approximate one (x_vips_approx)");
}

void Median(benchmark::State& state) {
  Padded src(5);
  std::vector<uint8_t> dst(size_t(kWidth) * kHeight);
  filt::SetFilterParams::Call(0, 5, 0, 0);
  Compare(
      state, kMegapixels,
      [&] {
        src.Fill();
        filt::MedianRadius::Call(src.origin(), dst.data(), kHeight, kWidth, src.stride, kWidth);
      },
      [](VipsPeer& vips, void* image) { return vips.Median(image, 11); });
}

void UnsharpMask(benchmark::State& state) {
  // A Gaussian of sigma 1 over radius 3, 100 %, no threshold.
  int32_t weights[7];
  double total = 0;
  for (int i = -3; i <= 3; ++i) total += std::exp(-i * i / 2.0);
  for (int i = -3; i <= 3; ++i) weights[i + 3] = int32_t(std::lround(255 * std::exp(-i * i / 2.0) / total));
  filt::SetConvolutionKernel::Call(weights, 3);
  filt::SetFilterParams::Call(0, 0, 100, 0);
  Padded src(3);
  std::vector<uint8_t> dst(size_t(kWidth) * kHeight), scratch(src.bytes.size());
  filt::SetScratchBuffer::Call(0, 0, scratch.data());
  Compare(
      state, kMegapixels,
      [&] {
        src.Fill();
        filt::UnsharpSmall::Call(src.origin(), dst.data(), kHeight, kWidth, src.stride, kWidth);
      },
      [](VipsPeer& vips, void* image) { return vips.Sharpen(image); });
  state.SetLabel("not like for like: vips sharpens the L of Lab with its own curve");
}

// Two by two means down each pair of rows, then across each pair of columns.
void DownsampleBox(benchmark::State& state) {
  std::vector<int16_t> counts(kWidth / 2, 2);
  std::vector<uint8_t> half(size_t(kHeight / 2) * kWidth), out(size_t(kHeight / 2) * (kWidth / 2));
  const uint8_t* photo = Photo().data();
  Compare(
      state, kMegapixels,
      [&] {
        rsmp::AverageRows::Call(photo, half.data(), kHeight / 2, kWidth, counts.data(), kWidth, kWidth);
        rsmp::AverageColumns::Call(half.data(), out.data(), kHeight / 2, kWidth / 2, counts.data(),
                                   kWidth, kWidth / 2);
      },
      [](VipsPeer& vips, void* image) { return vips.Resize(image, 0.5); });
  state.SetLabel("not like for like: vips resize filters with lanczos3");
}

// Four taps of the cubic convolution kernel halfway between every other
// pair of samples, down and then across.
void DownsampleCubic(benchmark::State& state) {
  std::vector<int16_t> weights(4 * kResamplePhases);
  for (int k = 0; k < kResamplePhases; ++k) {
    const double t = k / 32.0;
    const double w[4] = {(-t * t * t + 2 * t * t - t) / 2, (3 * t * t * t - 5 * t * t + 2) / 2,
                         (-3 * t * t * t + 4 * t * t + t) / 2, (t * t * t - t * t) / 2};
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += weights[size_t(4 * k + i)] = int16_t(std::lround(16384 * w[i]));
    weights[size_t(4 * k + 1)] = int16_t(weights[size_t(4 * k + 1)] + 16384 - sum);
  }
  std::vector<int32_t> table(4 * kResampleTapSize);
  rsmp::BuildFilterTable::Call(4, weights.data(), table.data());
  rsmp::SetFilterTable::Call(4, table.data(), weights.data());
  std::vector<int16_t> index(kWidth / 2);
  for (int k = 0; k < kWidth / 2; ++k) index[size_t(k)] = int16_t(2 * k);
  const std::vector<uint8_t> phase(kWidth / 2, 16);
  Padded src(2);
  Padded half(2);
  std::vector<uint8_t> out(size_t(kHeight / 2) * (kWidth / 2));
  Compare(
      state, kMegapixels,
      [&] {
        src.Fill();
        rsmp::FilterRows::Call(src.origin(), half.origin(), kHeight / 2, kWidth, index.data(),
                               phase.data(), src.stride, half.stride, nullptr);
        // The half-height rows take the edges the column filter reads.
        for (int r = 0; r < kHeight / 2; ++r) {
          uint8_t* row = half.origin() + r * half.stride;
          row[-1] = row[0];
          row[kWidth] = row[kWidth + 1] = row[kWidth - 1];
        }
        rsmp::FilterColumns::Call(half.origin(), out.data(), kHeight / 2, kWidth / 2, index.data(),
                                  phase.data(), half.stride, kWidth / 2, nullptr);
      },
      [](VipsPeer& vips, void* image) { return vips.Resize(image, 0.5); });
  state.SetLabel("not like for like: vips resize filters with lanczos3");
}

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(GaussianBlur)->Arg(3)->Arg(30)->Apply(Configure);
BENCHMARK(Median)->Apply(Configure);
BENCHMARK(UnsharpMask)->Apply(Configure);
BENCHMARK(DownsampleBox)->Apply(Configure);
BENCHMARK(DownsampleCubic)->Apply(Configure);

const bool gStarted = StartRoutinesForBenchmarks();


}  // namespace
