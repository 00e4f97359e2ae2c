// One lookup table (brightness +20, contrast +30) applied as the program
// applies it, in megapixels per second: the Brightness/Contrast command
// performed on a document (result planes made, every tile mapped through the
// table, the tiles swapped into the document), over a 16.8-megapixel
// grayscale plane (4096 x 4096) and a 12-megapixel RGB document
// (4000 x 3000), each beside libvips' maplut of the same table (one band of it
// for each band of the image) over the same pixels held in memory, on one
// thread (VIPS_CONCURRENCY=1), in the same run.
// Both sides are timed in processor time of the whole process.
//
// Counters: MP/s (ours), vips_MP/s, and x_vips: how many times faster ours
// is; psnr, how alike one command's result and vips's maplut of the same
// pixels are (999: the same bytes; also in the label); load, the machine's
// load average. Each benchmark reports the median of 10 repetitions.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/LoadAverage.h"
#include "bench/Psnr.h"
#include "bench/operations/AdjustmentScene.h"
#include "bench/pixels/VipsPeer.h"
#include "imagedata/PlaneRows.h"
#include "operations/adjustments/BrightnessContrast.h"

namespace {

constexpr int16_t kBrightness = 20, kContrast = 30, kPivot = 128;

AdjustmentScene& Plane() {
  static AdjustmentScene scene(4096, 4096, kModeGrayscale);
  return scene;
}

AdjustmentScene& RGBDocument() {
  static AdjustmentScene scene(3000, 4000, kModeRGB);
  return scene;
}

// Performs the command over the whole document, then lets it go: the
// document keeps the result, the command's planes (the old tiles) are freed.
bool PerformOnce(AdjustmentScene& scene) {
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    auto* command = new TBrightnessContrastCommand;
    command->Init(scene.view, nullptr);
    command->SetSettings(kPivot, kBrightness, kContrast, false);
    command->DoIt();
    command->Free();
  });
  frame.Catch();
  frame.Pop();
  return ok;
}

void Compare(benchmark::State& state, AdjustmentScene& scene) {
  if (!scene.ready) {
    state.SkipWithError("the document could not be made");
    return;
  }
  uint8_t table[256];
  BuildBrightnessContrastTable(kPivot, kBrightness, kContrast, false, table);
  // The command really maps the document: a sample before and after.
  uint8_t before = 0, after = 0;
  const PlaneRef& first = scene.document->GetChannelRef(0);
  CopyPlaneRowsOut(*first, {7, 9, 8, 10}, &before, 1);
  const std::vector<uint8_t> input = scene.DocumentPixels();
  if (!PerformOnce(scene)) {
    state.SkipWithError("the command failed");
    return;
  }
  CopyPlaneRowsOut(*scene.document->GetChannelRef(0), {7, 9, 8, 10}, &after, 1);
  if (after != table[before]) {
    state.SkipWithError("the command did not map the document");
    return;
  }
  const std::vector<uint8_t> result = scene.DocumentPixels();
  VipsPeer& vips = VipsPeer::Instance();
  void* image = nullptr;
  if (vips.available())
    image = scene.mode == kModeRGB ? vips.WrapRGB(scene.interleaved.data(), scene.width, scene.height)
                                   : vips.WrapGray(scene.interleaved.data(), scene.width, scene.height);
  double ours = 0, theirs = 0;
  bool compared = image != nullptr;
  for (auto _ : state) {
    double start = ProcessSeconds();
    if (!PerformOnce(scene)) {
      state.SkipWithError("the command failed");
      break;
    }
    const double mine = ProcessSeconds() - start;
    ours += mine;
    state.SetIterationTime(mine);
    if (compared) {
      start = ProcessSeconds();
      compared = vips.MapLut(image, table, scene.mode == kModeRGB ? 3 : 1);
      theirs += ProcessSeconds() - start;
    }
  }
  vips.Release(image);
  const double done = double(state.iterations()) * scene.Megapixels();
  state.counters["MP/s"] = done / ours;
  if (compared) {
    state.counters["vips_MP/s"] = done / theirs;
    state.counters["x_vips"] = theirs / ours;
    // vips maps the pixels our first command started from.
    void* was = scene.mode == kModeRGB ? vips.WrapRGB(input.data(), scene.width, scene.height)
                                       : vips.WrapGray(input.data(), scene.width, scene.height);
    if (was != nullptr && vips.MapLut(was, table, scene.mode == kModeRGB ? 3 : 1) &&
        vips.OutputSize() == result.size()) {
      const double psnr = Psnr(result.data(), vips.Output(), result.size());
      state.counters["psnr"] = std::isinf(psnr) ? 999 : psnr;
      state.SetLabel(Likeness(psnr, "vips"));
    } else {
      state.SetLabel("results not compared: " + vips.problem());
    }
    vips.Release(was);
  } else {
    state.SetLabel("no vips: " + vips.problem());
  }
  ReportLoad(state);
}

void TableOverPlane(benchmark::State& state) { Compare(state, Plane()); }
void TableOverRGBDocument(benchmark::State& state) { Compare(state, RGBDocument()); }

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(TableOverPlane)->Apply(Configure);
BENCHMARK(TableOverRGBDocument)->Apply(Configure);

}  // namespace
