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
// Counters: x_magick, how many times faster ours is; load, the machine's
// load average. Each benchmark reports
// the median of 10 repetitions.
#include <benchmark/benchmark.h>

#include "bench/LoadAverage.h"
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
// alternately; ours is the timed result.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, Ours ours, Theirs theirs) {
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
      [](MagickPeer& magick) { return magick.AutoLevelSeconds(); });
  state.SetLabel("not like for like: ours clips each channel's ends, -auto-level stretches from minimum to maximum");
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
      [](MagickPeer& magick) { return magick.ModulateSeconds("100,150,100"); });
}

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(AutoLevels)->Apply(Configure);
BENCHMARK(HueSaturation)->Apply(Configure);

}  // namespace
