// Filling a random 1,000-vertex polygon over 4096 x 4096 pixels the way the
// shape rasteriser does: band by band through edge tables of at most 64 KB,
// non-zero winding, coverage counted into 8-bit rows. Anti-aliased with 7 x 5
// subsamples (what the rasteriser chooses for a 4096-pixel-wide shape), timed
// against the same fill with one sample per pixel in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "bench/pixels/BenchStartup.h"
#include "pixels/PathSuite.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kBandRows = 128;  // one row of tiles
constexpr int32_t kTableBudget = 65536;

std::vector<LongPoint> RandomPolygon() {
  std::mt19937 random(1000);
  std::uniform_int_distribution<int32_t> coordinate(0, 32 * kSide - 1);
  std::vector<LongPoint> points;
  for (int i = 0; i < 1000; ++i) points.push_back({coordinate(random), coordinate(random)});
  points.push_back(points.front());
  return points;
}

// The edges that reach into rows [top, bottom): a bound on the crossings of
// any sub-row there.
int32_t CrossingsIn(const std::vector<LongPoint>& points, int32_t top, int32_t bottom) {
  int32_t count = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const int32_t low = std::min(points[i].v, points[i + 1].v) >> 5;
    const int32_t high = std::max(points[i].v, points[i + 1].v) >> 5;
    if (high >= top && low < bottom) ++count;
  }
  return count;
}

class PolygonFill {
 public:
  PolygonFill(ZoomPair factors)
      : factors_(factors),
        points_(RandomPolygon()),
        runs_(size_t(std::max(kSide * factors.h, factors.v * kBandRows)) + 1, 0),
        table_(kTableBudget),
        band_(size_t(kSide) * kBandRows) {}

  // Fills the whole area; with `covered`, counts the pixels with any coverage.
  void Run(int64_t* covered = nullptr) {
    path::SetRunBuffer::Call(runs_.data(), int32_t(runs_.size()));
    auto* table = reinterpret_cast<EdgeTable*>(table_.data());
    for (int32_t top = 0; top < kSide; top += kBandRows) {
      std::memset(band_.data(), 0, band_.size());
      const int32_t crossings = CrossingsIn(points_, top, top + kBandRows);
      int32_t rows = kBandRows;
      while (rows > 1 && path::EdgeTableSize::Call(rows, crossings, factors_) > kTableBudget) --rows;
      for (int32_t piece = top; piece < top + kBandRows; piece += rows) {
        const LongRect rect{piece, 0, std::min(piece + rows, top + kBandRows), kSide};
        path::InitEdgeTable::Call(table, &rect, crossings, factors_);
        path::AddPolygonEdges::Call(table, points_.data(), int32_t(points_.size()), true);
        path::ResolveCrossings::Call(table, true);
        path::AccumulateCoverage::Call(table, band_.data() + size_t(piece - top) * kSide, &rect, kSide);
      }
      if (covered != nullptr)
        *covered += std::count_if(band_.begin(), band_.end(), [](uint8_t c) { return c != 0; });
    }
    path::SetRunBuffer::Call(nullptr, 0);
  }

 private:
  ZoomPair factors_;
  std::vector<LongPoint> points_;
  std::vector<int16_t> runs_;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> band_;
};

using Clock = std::chrono::steady_clock;

void AntiAliasedFill(benchmark::State& state) {
  PolygonFill antiAliased({5, 7}), aliased({1, 1});
  double fillSeconds = 0, baselineSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    antiAliased.Run();
    const auto t1 = Clock::now();
    aliased.Run();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    fillSeconds += seconds;
    baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(seconds);
  }
  int64_t covered = 0;
  antiAliased.Run(&covered);
  const double pixels = double(kSide) * kSide;
  state.counters["Mpx/s"] = double(state.iterations()) * pixels / 1e6 / fillSeconds;
  state.counters["covered_Mpx/s"] = double(state.iterations()) * double(covered) / 1e6 / fillSeconds;
  state.counters["covered_fraction"] = double(covered) / pixels;
  state.counters["x_one_sample"] = fillSeconds / baselineSeconds;
}

BENCHMARK(AntiAliasedFill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The routine library starts before any benchmark runs.
const bool gStarted = StartRoutinesForBenchmarks();

}  // namespace
