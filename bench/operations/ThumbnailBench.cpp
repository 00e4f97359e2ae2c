// Reducing a 12-megapixel plane (4000 x 3000) to the largest layer
// thumbnail (78 x 58), as the Layers palette renders a layer: the
// thumbnail reduction (box averaging, the 8-tap kernel and the sharpening)
// beside a plain reference that only averages each thumbnail pixel's block
// of source pixels, both reading the plane row by row from the same
// memory. Megapixels of source per second; processor time of this thread.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/ThreadClock.h"
#include "bench/imagedata/BenchMemory.h"
#include "imagedata/PlaneRows.h"
#include "operations/filters/ThumbnailReduction.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int32_t kThumbWidth = 78, kThumbHeight = 58;

struct Scene {
  PlaneRef plane;
  bool ready = false;

  Scene() {
    if (!StartMemoryForBenchmarks()) return;
    FailureFrame frame;
    ready = frame.Try([&] {
      plane = NewTiledPlane({0, 0, kHeight, kWidth}, 8);
      std::mt19937 random(5);
      std::vector<uint8_t> rows(size_t(kWidth) * kHeight);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
          rows[size_t(y) * kWidth + size_t(x)] = uint8_t((x / 16 + y / 12 + (random() & 15)) & 0xFF);
      CopyPlaneRowsIn(*plane, {0, 0, kHeight, kWidth}, rows.data(), kWidth);
    });
    frame.Catch();
    frame.Pop();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The reference: each thumbnail pixel the mean of its block.
void BlockAverage(const TTiledPlane& plane, std::vector<uint8_t>& out) {
  std::vector<uint8_t> row(kWidth);
  std::vector<uint32_t> sums(kThumbWidth), counts(kThumbWidth);
  out.assign(size_t(kThumbWidth) * kThumbHeight, 0);
  for (int32_t v = 0; v < kThumbHeight; ++v) {
    std::fill(sums.begin(), sums.end(), 0u);
    std::fill(counts.begin(), counts.end(), 0u);
    for (int32_t y = v * kHeight / kThumbHeight; y < (v + 1) * kHeight / kThumbHeight; ++y) {
      CopyPlaneRowsOut(plane, {y, 0, y + 1, kWidth}, row.data(), kWidth);
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t h = x * kThumbWidth / kWidth;
        sums[size_t(h)] += row[size_t(x)];
        ++counts[size_t(h)];
      }
    }
    for (int32_t h = 0; h < kThumbWidth; ++h)
      out[size_t(v) * kThumbWidth + size_t(h)] = uint8_t(sums[size_t(h)] / std::max(counts[size_t(h)], 1u));
  }
}

template <class Body>
void Run(benchmark::State& state, Body&& body) {
  Scene& scene = TheScene();
  if (!scene.ready) {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  bool failed = false;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    FailureFrame frame;
    failed = !frame.Try([&] { body(scene); });
    frame.Catch();
    frame.Pop();
    state.SetIterationTime(ThreadSeconds() - start);
  }
  if (failed) state.SkipWithError("the reduction failed");
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ThumbnailReduction(benchmark::State& state) {
  Run(state, [](Scene& scene) {
    const PlaneRef none;
    benchmark::DoNotOptimize(ReducePlaneForThumbnail(scene.plane, none, {kThumbHeight, kThumbWidth}, 255, false));
  });
}

void BM_ReferenceBlockAverage(benchmark::State& state) {
  std::vector<uint8_t> out;
  Run(state, [&](Scene& scene) {
    BlockAverage(*scene.plane, out);
    benchmark::DoNotOptimize(out.data());
  });
}

BENCHMARK(BM_ThumbnailReduction)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReferenceBlockAverage)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);

}  // namespace
