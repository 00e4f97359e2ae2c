// What one Gaussian blur (deviation 2) on a 5120 x 2880 RGB photo writes to
// the scratch files, beside what it changes: the photo is made and written
// back first (as after an open), then the filter's command runs with its
// undo copy, and the idle pass writes back whatever is left. Over a real
// scratch file in the temporary folder, with a budget that holds the photo
// and its result (256 MiB) and one that holds a third of them (32 MiB, every
// page going out as memory is wanted). A preview dialog holds the idle
// write-back while it is up, so that the same figures hold after one.
//
// Counters: changed_MiB (the bytes of the pages the blur changed), written_MiB
// (bytes written to the scratch files, compression and padding included),
// page_writes and changed_pages, x_changed (page writes over changed pages:
// 1 when each is written once), cpu_ms (processor time of the command and
// the write-back), load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/PhotoLike.h"
#include "bench/ThreadClock.h"
#include "bench/pixels/BenchStartup.h"
#include "framework/objects/RowBuffer.h"
#include "framework/views/View.h"
#include "imagedata/CompositeChannels.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/SharedBufferPool.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMStartup.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/filters/BuiltInFilter.h"
#include "operations/filters/FilterList.h"
#include "operations/filters/FilterSettings.h"
#include "platform/kernel/Drive.h"
#include "toolbox/Volume.h"

namespace {

constexpr int32_t kWidth = 5120, kHeight = 2880;
constexpr uint16_t kGaussianBlurItem = 18;

void WriteBackAll() {
  while (IdleStepVM()) {
  }
}

void Run(benchmark::State& state) {
  if (!StartRoutinesForBenchmarks()) return state.SkipWithError("the routines did not start");
  const int64_t budget = state.range(0) << 20;
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("lumi-write-back-bench-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  MapDriveToFolder('S', folder);
  ResetVolumeDriveTypeCache();
  static uint8_t rowBuffer[65536];
  SetRowBuffer(rowBuffer, sizeof rowBuffer);
  GetVMStartupServices().applicationMemory = [budget] { return budget; };
  const std::vector<uint8_t> rgb = PhotoLike(kWidth, kHeight);
  const LongRect bounds{0, 0, kHeight, kWidth};
  double written = 0, seconds = 0;
  int64_t writes = 0, changedPages = 0, changedBytes = 0;
  FailureFrame frame;
  const bool ran = frame.Try([&] {
    VMSetUp("S:\\", "");
    InstallVMCleanUpCommands();
    InitSharedBufferPool();
    InitCompositing();
    TFilterList list;
    RegisterBuiltInFilters(list);
    TBuiltInFilterParams* gaussian = nullptr;
    for (int32_t i = 0; i < list.Count(); ++i)
      if (auto* entry = dynamic_cast<TBuiltInFilterParams*>(list.At(i)); entry != nullptr && entry->NameItem() == kGaussianBlurItem)
        gaussian = entry;
    if (gaussian == nullptr) RaiseFailure(kNoErr);
    CurrentFilterSettings().gaussianRadius = 20;
    for (auto _ : state) {
      auto* document = new TImageDocument;
      document->Initialize(nullptr, -1);
      document->SetImageAttributes({kHeight, kWidth}, kModeRGB, 8, 3, -108);
      document->AllocateChannels(false, false);
      ChannelPlanes planes;
      document->GetTargetChannelRefs(planes);
      std::vector<uint8_t> rows(size_t(kWidth) * kHeight);
      std::vector<std::vector<uint8_t>> before(3);
      for (int16_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = rgb[i * 3 + size_t(c)];
        CopyPlaneRowsIn(*planes[c], bounds, rows.data(), kWidth);
        before[size_t(c)] = rows;
      }
      WriteBackAll();
      ResetScratchTransfers();
      auto* view = new TView;
      view->InitView(document, nullptr, {0, 0}, {10, 10}, 0, 0);
      const double start = ThreadSeconds();
      TBuiltInFilterCommand* command = gaussian->NewCommand(view);
      command->DoIt();
      WriteBackAll();
      seconds = ThreadSeconds() - start;
      const ScratchTransferTotals totals = ScratchTransfers();
      written = double(totals.bytesWritten);
      writes = totals.writes;
      // The pages whose bytes the blur changed.
      changedPages = changedBytes = 0;
      document->GetTargetChannelRefs(planes);
      const int16_t tileRows = planes[0]->TileHeight(), tileColumns = planes[0]->TileWidth();
      for (int16_t c = 0; c < 3; ++c) {
        CopyPlaneRowsOut(*planes[c], bounds, rows.data(), kWidth);
        for (int32_t top = 0; top < kHeight; top += tileRows)
          for (int32_t left = 0; left < kWidth; left += tileColumns) {
            const int32_t bottom = std::min(top + tileRows, kHeight), right = std::min(left + tileColumns, kWidth);
            bool differs = false;
            for (int32_t v = top; v < bottom && !differs; ++v)
              differs = !std::equal(rows.begin() + v * kWidth + left, rows.begin() + v * kWidth + right,
                                    before[size_t(c)].begin() + v * kWidth + left);
            if (!differs) continue;
            ++changedPages;
            changedBytes += int64_t(bottom - top) * (right - left);
          }
      }
      command->Free();
      document->Free();
    }
  });
  if (!ran) frame.Catch();
  frame.Pop();
  FailureFrame down;
  down.Try([] {
    RemoveVMCleanUpCommands();
    DisposeSharedBufferPool();
    VMShutDown();
  });
  down.Pop();
  UnmapDrive('S');
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (!ran) return state.SkipWithError("the filter failed");
  state.counters["changed_MiB"] = double(changedBytes) / 1048576.0;
  state.counters["written_MiB"] = written / 1048576.0;
  state.counters["page_writes"] = double(writes);
  state.counters["changed_pages"] = double(changedPages);
  state.counters["x_changed"] = changedPages > 0 ? double(writes) / double(changedPages) : 0;
  state.counters["cpu_ms"] = seconds * 1e3;
  state.counters["load"] = LoadAverage();
}

}  // namespace

BENCHMARK(Run)->Name("BM_GaussianWriteBack")->Arg(256)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
