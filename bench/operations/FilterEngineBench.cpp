// The built-in filters' work through the band filter engine, on a
// 16.8-megapixel grey plane (4096 x 4096) and a 12-megapixel RGB picture
// (three 4000 x 3000 planes), one thread, each beside libvips
// (VIPS_CONCURRENCY=1) and ImageMagick (MagickCore, one thread) doing the
// same job from the same pixels in the same run:
//   Gaussian blur at deviations 1, 2, 5 and 20 (vips gaussblur, -blur 0xS);
//   unsharp mask, deviation 1, 100 %, threshold 0 (vips sharpen, -unsharp 0x1+1+0);
//   the 3 x 3 median (vips median 3, -statistic Median 3x3);
//   motion blur of 10 pixels along rows and down columns (vips conv with an
//   11-tap mask of ones, -motion-blur 0x5+angle).
// Ours reads and writes tiled planes through the engine's bands; the peers
// read the same memory and write their result to memory.
//
// Counters: MP/s (ours), vips_MP/s and x_vips (how many times faster ours
// is), magick_MP/s and x_magick; all from this process's processor time.
// Medians of 10 repetitions.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/operations/MagickPeer.h"
#include "bench/operations/PlanePicture.h"
#include "bench/pixels/VipsCounters.h"
#include "operations/AreaFilters.h"
#include "operations/filters/BandFilter.h"
#include "pixels/FilterSuite.h"

namespace {

struct Scene : PlanePicture {
  MagickPeer magick;
  bool magickReady = false;
  Scene(int32_t w, int32_t h, int channels) : PlanePicture(w, h, channels) {
    if (ready)
      magickReady = channels == 1 ? magick.LoadGray(interleaved.data(), w, h) : magick.Load(interleaved.data(), w, h);
  }
};

Scene& Grey() {
  static Scene scene(4096, 4096, 1);
  return scene;
}
Scene& Colour() {
  static Scene scene(4000, 3000, 3);
  return scene;
}
Scene& SceneOf(benchmark::State& state) { return state.range(0) == 0 ? Grey() : Colour(); }

using Filter = void (*)(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                        int64_t argument);

// Ours (every plane into a new plane), the vips peer and the ImageMagick
// peer, in turn.
template <class Theirs, class Magick>
void Compare(benchmark::State& state, Filter ours, int64_t argument, Theirs theirs, Magick magick) {
  Scene& scene = SceneOf(state);
  if (!scene.ready) {
    state.SkipWithError("the picture could not be set up");
    return;
  }
  VipsPeer& vips = VipsPeer::Instance();
  void* image = vips.available() ? scene.Wrap(vips) : nullptr;
  double oursSeconds = 0, theirSeconds = 0, magickSeconds = 0;
  bool compared = image != nullptr, failed = false;
  for (auto _ : state) {
    double start = ProcessSeconds();
    for (const PlaneRef& source : scene.planes) {
      FailureFrame frame;
      failed |= !frame.Try([&] {
        PlaneRef destination = NewTiledPlane(source->Bounds(), 8);
        ours(FilterChannel{source, nullptr, kRepeatEdgePixels}, FilterChannel{destination}, source->Bounds(),
             argument);
      });
      frame.Catch();
      frame.Pop();
    }
    const double mine = ProcessSeconds() - start;
    oursSeconds += mine;
    state.SetIterationTime(mine);
    if (compared) {
      start = ProcessSeconds();
      compared = theirs(vips, image);
      theirSeconds += ProcessSeconds() - start;
    }
    if (scene.magickReady) magickSeconds += magick(scene.magick);
  }
  vips.Release(image);
  if (failed) state.SkipWithError("our filter failed");
  const double megapixels = double(state.iterations()) * scene.Megapixels() * double(scene.planes.size());
  ReportBesideVips(state, megapixels, oursSeconds, compared ? theirSeconds : 0);
  if (magickSeconds > 0) {
    state.counters["magick_MP/s"] = megapixels / magickSeconds;
    state.counters["x_magick"] = magickSeconds / oursSeconds;
  }
}

void Gaussian(benchmark::State& state) {
  const int deviation = int(state.range(1));
  Compare(
      state,
      [](const FilterChannel& s, const FilterChannel& d, const LongRect& area, int64_t deviation) {
        RunConvolution(s, d, area, Deviation(deviation << 16), false, PlaneRef());
      },
      deviation, [deviation](VipsPeer& vips, void* image) { return vips.GaussianBlur(image, deviation); },
      [deviation](MagickPeer& magick) { return magick.GaussianBlurSeconds(deviation); });
}

void UnsharpMask(benchmark::State& state) {
  Compare(
      state,
      [](const FilterChannel& s, const FilterChannel& d, const LongRect& area, int64_t) {
        RunConvolutionWithKernel(s, d, area, Deviation(1 << 16), false, 100, 0, PlaneRef());
      },
      0, [](VipsPeer& vips, void* image) { return vips.Sharpen(image); },
      [](MagickPeer& magick) { return magick.UnsharpSeconds(1.0, 1.0, 0.0); });
}

void Median3x3(benchmark::State& state) {
  Compare(
      state,
      [](const FilterChannel& s, const FilterChannel& d, const LongRect& area, int64_t) {
        RunMedianFilter(s, d, area, 1, PlaneRef());
      },
      0, [](VipsPeer& vips, void* image) { return vips.Median(image, 3); },
      [](MagickPeer& magick) { return magick.MedianSeconds(3); });
}

// The motion blur's box of 10 pixels (the mean of 11) as its command runs
// it for 0 and 90 degrees.
void MotionBlur(benchmark::State& state) {
  const bool alongRows = state.range(1) == 0;
  Compare(
      state,
      [](const FilterChannel& s, const FilterChannel& d, const LongRect& area, int64_t alongRows) {
        const FilterParameters lengths{FilterParam(alongRows ? 0 : 10), FilterParam(alongRows ? 10 : 0), 0};
        RunBandFilter(s, d, area, alongRows ? kBoxRowsKind : kBoxColumnsKind,
                      alongRows ? ShortRect{0, -5, 0, 5} : ShortRect{-5, 0, 5, 0}, PlaneRef(), lengths);
      },
      alongRows, [alongRows](VipsPeer& vips, void* image) { return vips.Box(image, 11, alongRows); },
      [alongRows](MagickPeer& magick) { return magick.MotionBlurSeconds(11, 5, alongRows ? 0 : 90); });
}

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(Gaussian)->ArgNames({"rgb", "deviation"})->ArgsProduct({{0, 1}, {1, 2, 5, 20}})->Apply(Configure);
BENCHMARK(UnsharpMask)->ArgName("rgb")->Arg(0)->Arg(1)->Apply(Configure);
BENCHMARK(Median3x3)->ArgName("rgb")->Arg(0)->Arg(1)->Apply(Configure);
BENCHMARK(MotionBlur)->ArgNames({"rgb", "columns"})->ArgsProduct({{0, 1}, {0, 1}})->Apply(Configure);

}  // namespace
