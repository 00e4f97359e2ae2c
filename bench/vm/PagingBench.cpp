// Paging throughput of the virtual memory over real scratch files, in MB/s
// of page data: writing pages out (every page of a table four times the
// budget is changed, so each one is evicted and written) and reading them
// back in, with page compression on and off. Each repetition times one round
// with immediate I/O and one with queued I/O, back to back; the figures are
// medians of the wall time (waiting for the worker is part of the cost), and
// x_immediate is the queued round's time over the immediate one's. The
// scratch files live in the temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "imagedata/BlockAccess.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/TileTable.h"
#include "imagedata/TransferQueue.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMStartup.h"
#include "pixels/CoreSuite.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/WindowsVersion.h"
#include "toolbox/Failure.h"
#include "toolbox/IniFlags.h"
#include "toolbox/Volume.h"

namespace {

constexpr int64_t kBudget = 8 * 1048576;  // 32 KB pages
bool gCompress = true;

bool Property(uint32_t signature, uint32_t key, PropertyValue* answer) {
  if (signature == FourCC("8RUZ") && key == FourCC("vmcp")) {
    *answer = gCompress ? 1 : 0;
    return true;
  }
  return QueryPixelProperty(signature, key, answer);
}

void WholePages(uint16_t, int16_t& rows, int32_t& width, int32_t& stride, void*) {
  width = stride = 1024;
  rows = int16_t(VMPageSize() / 1024);
}

// A photo-like page: smooth ramps with some noise, which compresses partly.
void FillPage(uint8_t* p, uint32_t seed) {
  uint32_t x = seed;
  for (int32_t i = 0; i < VMPageSize(); ++i) {
    x = x * 1103515245u + 12345u;
    p[i] = uint8_t(((i / 4096) * 8 + seed) + ((x >> 28) == 0 ? (x >> 20) & 3 : 0));
  }
}

class PagingVM {
 public:
  PagingVM(bool compress, bool queued) {
    folder_ = (std::filesystem::temp_directory_path() /
               ("lumi-paging-bench-" + std::to_string(::getpid())))
                  .string();
    std::filesystem::create_directories(folder_);
    MapDriveToFolder('S', folder_);
    ResetVolumeDriveTypeCache();
    gCompress = compress;
    core::QueryEngineProperty::Install(&Property);
    if (queued) {
      SetReportedVersion(0x0004);
      SetIniFlag(kIniFlagVMAsyncIO, 1);
      StartAsyncIO();
    }
    GetVMStartupServices().applicationMemory = [] { return kBudget; };
    VMSetUp("S:\\", "");
    InstallVMCleanUpCommands();
    const uint16_t pages = uint16_t(4 * kBudget / VMPageSize());
    table_ = NewTileTable(pages, false, true, &WholePages, nullptr);
  }
  ~PagingVM() {
    table_.Clear();
    RemoveVMCleanUpCommands();
    VMShutDown();
    StopAsyncIO();
    SetIniFlag(kIniFlagVMAsyncIO, 0);
    UnmapDrive('S');
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  uint16_t Pages() const { return table_->Count(); }
  VMBlockId Id(uint16_t i) const { return table_->Id(i); }

 private:
  std::string folder_;
  TRef<TTileTable> table_;
};

// One pass over every page: changed when writing, only read otherwise.
void Round(PagingVM& vm, bool write, uint32_t round) {
  for (uint16_t i = 0; i < vm.Pages(); ++i) {
    TBlockMemory page(vm.Id(i), write);
    uint8_t* p = page.Address();
    if (write) p[i % 1024] = uint8_t(round);  // the whole page goes out again
    benchmark::DoNotOptimize(p[0]);
  }
  WaitAllTransfers();
}

// Seconds of one round in steady state (after a first, untimed one).
double TimeRound(bool compress, bool queued, bool write) {
  PagingVM vm(compress, queued);
  for (uint16_t i = 0; i < vm.Pages(); ++i) {
    TBlockMemory page(vm.Id(i), true);
    FillPage(page.Address(), i);
  }
  Round(vm, write, 1);
  const auto start = std::chrono::steady_clock::now();
  Round(vm, write, 2);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kRepetitions = 11;

void Run(benchmark::State& state, bool write) {
  const bool compress = state.range(0) != 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        std::vector<double> immediate, queued;
        for (auto _ : state) {
          for (int i = 0; i < kRepetitions; ++i) {
            immediate.push_back(TimeRound(compress, false, write));
            queued.push_back(TimeRound(compress, true, write));
          }
          state.SetIterationTime(Median(queued));
        }
        const double bytes = double(4 * kBudget);
        state.counters["immediate_MB/s"] = bytes / 1048576.0 / Median(immediate);
        state.counters["queued_MB/s"] = bytes / 1048576.0 / Median(queued);
        state.counters["x_immediate"] = Median(queued) / Median(immediate);
        state.SetLabel(compress ? "compressed" : "raw");
      })) {
    state.SkipWithError("the virtual memory failed");
    frame.Catch();
  }
  frame.Pop();
}

void BM_PageWrite(benchmark::State& state) { Run(state, true); }
void BM_PageRead(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_PageWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PageRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

struct FailureSetUp {
  FailureSetUp() { InitFailureHandling(); }
} gFailureSetUp;

}  // namespace
