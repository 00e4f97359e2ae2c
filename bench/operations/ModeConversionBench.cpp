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
// reports the median of 10 repetitions. The indexed conversion also reports
// what each side's 256 colours keep of the photo: PSNR and magick_PSNR, the
// peak signal-to-noise ratio in dB of the indexed picture shown in RGB
// against the source (all three channels; higher is closer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "bench/operations/AdjustmentScene.h"
#include "bench/operations/MagickPeer.h"
#include "operations/modes/BitmapConversion.h"
#include "operations/modes/IndexedPalettes.h"
#include "operations/modes/ModeChangeCommand.h"
#include "operations/modes/ModeConversionPrefs.h"
#include "pixels/ConversionSuite.h"
#include "tests/imagedata/PlainGreyConversion.h"

namespace {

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

// The peak signal-to-noise ratio in dB of RGB bytes against the scene's.
double PSNR(const AdjustmentScene& scene, const std::vector<uint8_t>& rgb) {
  if (rgb.size() != scene.interleaved.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < rgb.size(); ++i) {
    const double d = double(rgb[i]) - double(scene.interleaved[i]);
    sum += d * d;
  }
  return sum > 0 ? 10 * std::log10(255.0 * 255.0 * double(rgb.size()) / sum) : 99;
}

// The indexed document's pixels through its colour table, interleaved.
std::vector<uint8_t> IndexedAsRGB(const AdjustmentScene& scene) {
  const TImageDocument& document = *scene.document;
  if (document.Mode() != kModeIndexed) return {};
  std::vector<uint8_t> index(size_t(scene.width) * size_t(scene.height));
  CopyPlaneRowsOut(*document.GetChannelRef(0), {0, 0, scene.height, scene.width}, index.data(), scene.width);
  const auto& table = document.ColorTable();
  std::vector<uint8_t> rgb(3 * index.size());
  for (size_t i = 0; i < index.size(); ++i)
    for (size_t c = 0; c < 3; ++c) rgb[3 * i + c] = table[256 * c + index[i]];
  return rgb;
}

// Makes the command and performs it timed, then undoes it untimed; a failure
// skips the benchmark. peer, when given, runs after each of ours; inspect,
// when given, sees the converted document once, untimed, before the undo.
void Run(benchmark::State& state, ImageMode mode, const std::function<TImageCommand*(AdjustmentScene&)>& make,
         const std::function<double()>& peer = {}, const std::function<void(AdjustmentScene&)>& inspect = {}) {
  AdjustmentScene& scene = Photo(mode);
  if (!scene.ready) {
    state.SkipWithError("the document could not be made");
    return;
  }
  double oursTotal = 0, theirsTotal = 0;
  bool inspected = false;
  for (auto _ : state) {
    TImageCommand* command = nullptr;
    double mine = 0;
    FailureFrame frame;
    const bool ok = frame.Try([&] {
      const double start = ProcessSeconds();
      command = make(scene);
      command->DoIt();
      mine = ProcessSeconds() - start;
      if (inspect && !inspected) inspect(scene);
      inspected = true;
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
      [] { return peer.QuantizeSeconds(256); },
      [&state](AdjustmentScene& photo) { state.counters["PSNR"] = PSNR(photo, IndexedAsRGB(photo)); });
  static const double theirs = [&scene] {
    std::vector<uint8_t> rgb;
    return peer.QuantizedRGB(256, rgb) ? PSNR(scene, rgb) : 0;
  }();
  state.counters["magick_PSNR"] = theirs;
}

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(RgbToGrey)->Apply(Configure);
BENCHMARK(GreyToBitmapByDiffusion)->Apply(Configure);
BENCHMARK(RgbToAdaptive256ByDiffusion)->Apply(Configure);

}  // namespace
