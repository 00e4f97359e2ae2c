// One filter module, the tests' 3 x 3 box blur, run through the plug-in
// host on a 12-megapixel RGB photo (4000 x 3000, one thread) beside the
// same blur done in the program itself on the same document: its planes
// copied out row by row with their edges repeated, blurred by the module's
// own row kernel, copied back in. The module asks for one plane at a time in
// strips as wide as the photo, so it runs the same vector row loop. Both
// sides treat memory alike: the in-program blur uses the same working memory
// in every repetition, as the module run gets memory its host's page store
// used before. What the module run costs beyond that is the host's: the
// filter command (its undo copy of the planes; the module asks it not to copy
// the source into the output planes), the record, the data-exchange buffers
// that hand each strip over and take it back, and the calls.
//
// Counters: MP/s; for the module run the calls it was made (selectors 2 to
// 5), the tiles of a plane, and the host's overhead per call and per
// tile in microseconds (the run's time less the in-program blur's median,
// over the calls or the tiles); load (the machine's load average). Medians
// of 10 repetitions, processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/operations/AdjustmentScene.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "platform/kernel/Path.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/filters/PlugInFilter.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "tests/plugins/modules/BoxBlurKernel.h"
#include "toolbox/FolderSpecial.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;

AdjustmentScene& Scene() {
  static AdjustmentScene scene(kHeight, kWidth, kModeRGB);
  return scene;
}

// The module, found in the benchmark's plug-in folder.
struct ModuleSetUp {
  std::unique_ptr<PlugInList> list;
  std::unique_ptr<TPlugInFilterParams> entry;
  std::string folder;
  ModuleSetUp() {
    SetUpPlugInSuites();
    InstallFilterKind();
    folder = HostPathToProgram(std::string(LUMI_BIN_DIR) + "/bench-plugins");
    SetCurrentPlugInFolder(folder);
    list = std::make_unique<PlugInList>();
    list->SetRecordedFolder(&folder);
    FailureFrame frame;
    if (frame.Try([&] { list->Discover(nullptr); }))
      for (size_t i = 0; i < list->Count(); ++i)
        if (auto* module = dynamic_cast<TFilterModule*>(list->At(i)))
          entry = std::make_unique<TPlugInFilterParams>(module);
    frame.Catch();
    frame.Pop();
  }
};
ModuleSetUp& Module() {
  static ModuleSetUp setUp;
  return setUp;
}

// The in-program blur's working memory, made and touched once before the
// first repetition and used again by every one, as the host's page store
// hands the module run memory it used before.
struct BlurBuffers {
  static constexpr int32_t kStride = kWidth + 2;
  std::vector<uint8_t> padded = std::vector<uint8_t>(size_t(kStride) * size_t(kHeight + 2), 0);
  std::vector<uint8_t> out = std::vector<uint8_t>(size_t(kWidth) * size_t(kHeight), 0);
};

// The blur in the program: each plane out with a repeated edge all round,
// blurred row by row, back in.
void BlurInProgram(TImageDocument& document, BlurBuffers& buffers) {
  ChannelPlanes planes;
  document.GetTargetChannelRefs(planes);
  const int32_t w = kWidth, stride = BlurBuffers::kStride;
  std::vector<uint8_t>& padded = buffers.padded;
  std::vector<uint8_t>& out = buffers.out;
  for (int16_t c = 0; c < 3; ++c) {
    CopyPlaneRowsOut(*planes[c], {0, 0, kHeight, kWidth}, padded.data() + stride + 1, stride);
    for (int32_t v = 1; v <= kHeight; ++v) {
      uint8_t* row = padded.data() + size_t(v) * size_t(stride);
      row[0] = row[1];
      row[w + 1] = row[w];
    }
    std::copy_n(padded.data() + stride, stride, padded.data());
    std::copy_n(padded.data() + size_t(kHeight) * size_t(stride), stride,
                padded.data() + size_t(kHeight + 1) * size_t(stride));
    for (int32_t v = 0; v < kHeight; ++v) {
      const uint8_t* above = padded.data() + size_t(v) * size_t(stride);
      BoxBlurRow(above, above + stride, above + 2 * stride, 1, out.data() + size_t(v) * size_t(w), 1, w);
    }
    CopyPlaneRowsIn(*planes[c], {0, 0, kHeight, kWidth}, out.data(), w);
  }
}

// The in-program blur's times so far; their median is what the module
// run is measured against.
std::vector<double> gInProgramTimes;
double InProgramMedian() {
  std::vector<double> times = gInProgramTimes;
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_BoxBlurInProgram(benchmark::State& state) {
  AdjustmentScene& scene = Scene();
  if (!scene.ready) return state.SkipWithError("no memory for the picture");
  static BlurBuffers buffers;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    BlurInProgram(*scene.document, buffers);
    const double seconds = ThreadSeconds() - start;
    state.SetIterationTime(seconds);
    gInProgramTimes.push_back(seconds);
  }
  state.counters["MP/s"] = benchmark::Counter(scene.Megapixels(), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["load"] = LoadAverage();
}

void BM_BoxBlurModule(benchmark::State& state) {
  AdjustmentScene& scene = Scene();
  ModuleSetUp& module = Module();
  if (!scene.ready) return state.SkipWithError("no memory for the picture");
  if (!module.entry) return state.SkipWithError("the box blur module is not in bin/bench-plugins");
  const PlaneRef& plane = scene.document->GetChannelRef(0);
  const int64_t tiles = int64_t((kHeight + plane->TileHeight() - 1) / plane->TileHeight()) *
                        int64_t((kWidth + plane->TileWidth() - 1) / plane->TileWidth());
  intptr_t& calls = module.entry->Module()->PersistentData();
  double seconds = 0;
  int64_t callsPerRun = 0;
  for (auto _ : state) {
    calls = 0;
    const double start = ThreadSeconds();
    FailureFrame frame;
    const bool ran = frame.Try([&] {
      TFilterCommand* command = NewPlugInFilterCommand(scene.view, module.entry.get(), false);
      command->DoIt();
      command->Free();
    });
    frame.Catch();
    frame.Pop();
    seconds = ThreadSeconds() - start;
    state.SetIterationTime(seconds);
    if (!ran) return state.SkipWithError("the module run failed");
    callsPerRun = calls;
  }
  const double overhead = seconds - InProgramMedian();
  state.counters["MP/s"] = benchmark::Counter(scene.Megapixels(), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["calls"] = double(callsPerRun);
  state.counters["tiles"] = double(tiles);
  state.counters["us/call"] = callsPerRun > 0 ? overhead * 1e6 / double(callsPerRun) : 0;
  state.counters["us/tile"] = overhead * 1e6 / double(tiles);
  state.counters["load"] = LoadAverage();
}

}  // namespace

BENCHMARK(BM_BoxBlurInProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BoxBlurModule)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)
    ->ReportAggregatesOnly(true);
