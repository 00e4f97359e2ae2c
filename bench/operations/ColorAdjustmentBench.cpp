// Automatic levels (Zuvidez Aro: the histograms of the three colour
// channels, the clip levels and the levels tables applied) and
// Hue/Saturation (master saturation +33, about 1.5 times) on a
// 12-megapixel RGB document (4000 x 3000), in milliseconds, each beside
// ImageMagick (MagickCore, one thread) doing the same job on the same
// pixels in the same process and run: AutoLevelImage (-auto-level) and
// ModulateImage "100,150,100" (-modulate, in HSL). Both sides are timed in
// processor time of the whole process; the peer works on a fresh copy of
// the picture each time, made outside its timing.
//
// Automatic levels are not like for like, and say so: ours clips a share of
// each channel's darkest and lightest pixels, -auto-level stretches each
// channel from its own minimum to its maximum without clipping.
//
// Counters: x_magick, how many times faster ours is; psnr, how alike one
// command's result and the peer's from the same pixels are (999: the same
// bytes; also in the label); load, the machine's load average. Each
// benchmark reports the median of 10 repetitions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/Psnr.h"
#include "bench/operations/AdjustmentScene.h"
#include "bench/operations/MagickPeer.h"
#include "operations/adjustments/AutoLevels.h"
#include "operations/adjustments/HueSaturation.h"

namespace {

AdjustmentScene& Photo() {
  static AdjustmentScene scene(3000, 4000, kModeRGB);
  return scene;
}

MagickPeer* Peer() {
  static MagickPeer peer;
  static const bool loaded =
      Photo().ready && peer.Load(Photo().interleaved.data(), Photo().width, Photo().height);
  return loaded ? &peer : nullptr;
}

// Runs ours (a failure skips the benchmark) and the peer on a fresh copy,
// alternately; ours is the timed result. Then once more each, untimed, from
// the first picture (ours has changed the document each time), to compare
// the results.
template <class Ours, class Theirs, class TheirResult>
void Compare(benchmark::State& state, Ours ours, Theirs theirs, TheirResult theirResult, const std::string& note = "") {
  AdjustmentScene& scene = Photo();
  MagickPeer* magick = Peer();
  if (!scene.ready || magick == nullptr) {
    state.SkipWithError("the document or the peer's image could not be made");
    return;
  }
  double oursTotal = 0, theirsTotal = 0;
  for (auto _ : state) {
    double start = ProcessSeconds();
    FailureFrame frame;
    const bool ok = frame.Try([&] { ours(scene); });
    frame.Catch();
    frame.Pop();
    if (!ok) {
      state.SkipWithError("the command failed");
      return;
    }
    const double mine = ProcessSeconds() - start;
    oursTotal += mine;
    state.SetIterationTime(mine);
    theirsTotal += theirs(*magick);
  }
  state.counters["x_magick"] = theirsTotal / oursTotal;
  ReportLoad(state);
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    scene.RestorePixels();
    ours(scene);
  });
  frame.Catch();
  frame.Pop();
  std::vector<uint8_t> result = scene.DocumentPixels(), theirResultBytes;
  if (ok && theirResult(*magick, theirResultBytes) && theirResultBytes.size() == result.size()) {
    const double psnr = Psnr(result.data(), theirResultBytes.data(), result.size());
    state.counters["psnr"] = std::isinf(psnr) ? 999 : psnr;
    state.SetLabel(note + Likeness(psnr, "ImageMagick"));
  } else {
    state.SetLabel(note + "results not compared");
  }
}

void AutoLevels(benchmark::State& state) {
  Compare(
      state,
      [](AdjustmentScene& scene) {
        auto* command = new TInstantFixCommand;
        command->Init(scene.view);
        command->DoIt();
        command->Free();
      },
      [](MagickPeer& magick) { return magick.AutoLevelSeconds(); },
      [](MagickPeer& magick, std::vector<uint8_t>& rgb) { return magick.AutoLevelRGB(rgb); },
      "not like for like: ours clips each channel's ends, -auto-level stretches from minimum to maximum; ");
}

void HueSaturation(benchmark::State& state) {
  Compare(
      state,
      [](AdjustmentScene& scene) {
        auto* command = new THueSaturationCommand;
        command->Init(scene.view, nullptr);
        HueSaturationRecord record;
        record.saturation[0] = 33;
        command->SetSettings(record);
        command->DoIt();
        command->Free();
      },
      [](MagickPeer& magick) { return magick.ModulateSeconds("100,150,100"); },
      [](MagickPeer& magick, std::vector<uint8_t>& rgb) { return magick.ModulateRGB("100,150,100", rgb); });
}

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(AutoLevels)->Apply(Configure);
BENCHMARK(HueSaturation)->Apply(Configure);

}  // namespace
