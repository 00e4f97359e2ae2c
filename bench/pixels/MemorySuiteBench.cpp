// The memory suite's fill, copy and table mapping over a 4096 x 4096 area,
// each timed against memset or memcpy of the same bytes in the same loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/pixels/BenchStartup.h"
#include "pixels/MemorySuite.h"

namespace {

constexpr int kSide = 4096;

// Contiguous rows collapse into one run; padded rows go row by row.
int32_t StrideFor(const benchmark::State& state) { return kSide + int32_t(state.range(0)); }

struct Area {
  explicit Area(int32_t stride) : stride(stride), size(size_t(stride) * kSide) {
    bytes = std::make_unique<uint8_t[]>(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i);
  }
  uint8_t* data() { return bytes.get(); }
  int32_t stride;
  size_t size;
  std::unique_ptr<uint8_t[]> bytes;
};

using Clock = std::chrono::steady_clock;

// Runs the routine and the baseline alternately; reports the routine's time
// and its ratio to the baseline.
template <class Routine, class Baseline>
void Measure(benchmark::State& state, Routine routine, Baseline baseline, const char* ratioName) {
  double routineSeconds = 0, baselineSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    routine();
    const auto t1 = Clock::now();
    baseline();
    const auto t2 = Clock::now();
    const double r = std::chrono::duration<double>(t1 - t0).count();
    routineSeconds += r;
    baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(r);
  }
  const int64_t bytes = int64_t(kSide) * kSide;
  state.SetBytesProcessed(state.iterations() * bytes);
  // One byte is one 8-bit pixel.
  state.counters["Mpx/s"] = double(state.iterations()) * bytes / 1e6 / routineSeconds;
  state.counters[ratioName] = routineSeconds / baselineSeconds;
}

void FillArea(benchmark::State& state) {
  Area area(StrideFor(state));
  std::vector<uint8_t> plain(size_t(kSide) * kSide);
  uint8_t value = 0;
  Measure(
      state,
      [&] {
        memo::FillArea::Call(area.data(), kSide, kSide, area.stride, ++value);
        benchmark::ClobberMemory();
      },
      [&] {
        std::memset(plain.data(), value, plain.size());
        benchmark::ClobberMemory();
      },
      "x_memset");
}

void CopyArea(benchmark::State& state) {
  Area source(StrideFor(state)), destination(StrideFor(state));
  std::vector<uint8_t> from(size_t(kSide) * kSide, 1), to(size_t(kSide) * kSide);
  Measure(
      state,
      [&] {
        memo::CopyArea::Call(source.data(), destination.data(), kSide, kSide,
                             source.stride, destination.stride);
        benchmark::ClobberMemory();
      },
      [&] {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
      },
      "x_memcpy");
}

void MapArea(benchmark::State& state) {
  Area source(StrideFor(state)), destination(StrideFor(state));
  std::vector<uint8_t> from(size_t(kSide) * kSide, 1), to(size_t(kSide) * kSide);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  memo::SetLookupTable::Call(table);
  Measure(
      state,
      [&] {
        memo::MapArea::Call(source.data(), destination.data(), kSide, kSide,
                            source.stride, destination.stride);
        benchmark::ClobberMemory();
      },
      [&] {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
      },
      "x_memcpy");
}

// Arguments: bytes of padding after each row (0 = contiguous).
BENCHMARK(FillArea)->Arg(0)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CopyArea)->Arg(0)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MapArea)->Arg(0)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

// The routine library starts before any benchmark runs.
const bool gStarted = StartRoutinesForBenchmarks();

}  // namespace
