// Image-mode conversions on a 12-megapixel photo (4000 x 3000), one thread,
// in megapixels per second: RGB to greyscale, greyscale to bitmap by
// diffusion at the same resolution, and RGB to 256 indexed colours with an
// adaptive palette and diffusion, the last beside ImageMagick's -colors 256
// (QuantizeImage with Floyd-Steinberg diffusion, MagickCore in the same
// process, on the same pixels). Ours is timed as the mode-change command
// performs it (each run undone outside its timing); both sides in processor
// time of the whole process.
//
// Counters: MP/s; x_magick, how many times faster ours is. Each benchmark
// reports the median of 10 repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <functional>

#include "bench/operations/AdjustmentScene.h"
#include "bench/operations/MagickPeer.h"
#include "operations/modes/BitmapConversion.h"
#include "operations/modes/IndexedPalettes.h"
#include "operations/modes/ModeChangeCommand.h"
#include "operations/modes/ModeConversionPrefs.h"
#include "pixels/ConversionSuite.h"
#include "tests/imagedata/PlainGreyConversion.h"

namespace {

double ProcessTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

AdjustmentScene& Photo(ImageMode mode) {
  static const bool installed = [] {
    InstallBitmapConversion();
    UsePlainGreyConversion();
    return true;
  }();
  (void)installed;
  static AdjustmentScene rgb(3000, 4000, kModeRGB);
  static AdjustmentScene grey(3000, 4000, kModeGrayscale);
  return mode == kModeRGB ? rgb : grey;
}

// Makes the command and performs it timed, then undoes it untimed; a failure
// skips the benchmark. peer, when given, runs after each of ours.
void Run(benchmark::State& state, ImageMode mode, const std::function<TImageCommand*(AdjustmentScene&)>& make,
         const std::function<double()>& peer = {}) {
  AdjustmentScene& scene = Photo(mode);
  if (!scene.ready) {
    state.SkipWithError("the document could not be made");
    return;
  }
  double oursTotal = 0, theirsTotal = 0;
  for (auto _ : state) {
    TImageCommand* command = nullptr;
    double mine = 0;
    FailureFrame frame;
    const bool ok = frame.Try([&] {
      const double start = ProcessTime();
      command = make(scene);
      command->DoIt();
      mine = ProcessTime() - start;
      command->UndoIt();
    });
    frame.Catch();
    frame.Pop();
    if (command != nullptr) command->Free();
    if (!ok) {
      state.SkipWithError("the conversion failed");
      return;
    }
    oursTotal += mine;
    state.SetIterationTime(mine);
    if (peer) theirsTotal += peer();
  }
  state.counters["MP/s"] = benchmark::Counter(scene.Megapixels() * double(state.iterations()) / oursTotal);
  if (peer) state.counters["x_magick"] = theirsTotal / oursTotal;
}

void RgbToGrey(benchmark::State& state) {
  Run(state, kModeRGB, [](AdjustmentScene& scene) {
    auto* command = new TGrayscaleModeCommand;
    command->InitGray(scene.view, false, true);
    return command;
  });
}

void GreyToBitmapByDiffusion(benchmark::State& state) {
  Run(state, kModeGrayscale, [](AdjustmentScene& scene) {
    auto* command = new TBitmapModeCommand;
    command->InitBitmap(scene.view, scene.document->Resolution(), 1, kDiffusionMethod, THalftoneScreen{});
    return command;
  });
}

void RgbToAdaptive256ByDiffusion(benchmark::State& state) {
  static MagickPeer peer;
  AdjustmentScene& scene = Photo(kModeRGB);
  static const bool loaded = scene.ready && peer.Load(scene.interleaved.data(), scene.width, scene.height);
  if (!loaded) {
    state.SkipWithError("the peer's image could not be made");
    return;
  }
  Run(
      state, kModeRGB,
      [](AdjustmentScene& photo) {
        // The palette is part of the work, as -colors counts its own.
        ColorTable768 table{};
        BuildAdaptivePalette(table, 256, *photo.document);
        auto* command = new TIndexedModeCommand;
        command->InitIndexed(photo.view, false, kDiffusionDither, table);
        return command;
      },
      [] { return peer.QuantizeSeconds(256); });
}

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(RgbToGrey)->Apply(Configure);
BENCHMARK(GreyToBitmapByDiffusion)->Apply(Configure);
BENCHMARK(RgbToAdaptive256ByDiffusion)->Apply(Configure);

}  // namespace
