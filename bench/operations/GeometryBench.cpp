// Resampling and the geometric engines on a 4096 x 4096 grey plane and a
// 12-megapixel RGB picture (three 4000 x 3000 planes), each beside libvips
// doing the same job from the same pixels on one thread, in the same run:
// a 2x cubic enlargement (vips resize, kernel cubic), a reduction to a third
// (vips resize, kernel cubic), a rotation by 17 degrees (vips rotate,
// bicubic) and a quarter turn (vips rot). Ours reads and writes tiled
// planes; vips reads the same memory and writes its result to memory.
//
// Counters: MP/s of source (ours), vips_MP/s and x_vips, how many times
// faster ours is, from this process's processor time. Medians of 10
// repetitions.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "bench/operations/PlanePicture.h"
#include "bench/pixels/VipsCounters.h"
#include "bench/pixels/VipsPeer.h"
#include "framework/prefs/GeneralPreferences.h"
#include "operations/GeometricTransforms.h"
#include "operations/Resampling.h"

namespace {

// The interpolation follows the ratio, as the program's default does.
struct Picture : PlanePicture {
  Picture(int32_t w, int32_t h, int channels) : PlanePicture(w, h, channels) {
    if (ready) SetInterpolationPreference(kInterpolateByRatio);
  }
};

Picture& Grey() {
  static Picture picture(4096, 4096, 1);
  return picture;
}
Picture& Colour() {
  static Picture picture(4000, 3000, 3);
  return picture;
}

// Ours (every plane of the picture into a new plane of the size given)
// and the peer, alternately; processor time of the whole process.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, Picture& picture, LongPoint size, Ours ours, Theirs theirs) {
  if (!picture.ready) {
    state.SkipWithError("the picture could not be set up");
    return;
  }
  VipsPeer& vips = VipsPeer::Instance();
  void* image = vips.available() ? picture.Wrap(vips) : nullptr;
  double oursSeconds = 0, theirSeconds = 0;
  bool compared = image != nullptr, failed = false;
  for (auto _ : state) {
    double start = ProcessSeconds();
    for (const PlaneRef& source : picture.planes) {
      FailureFrame frame;
      failed |= !frame.Try([&] {
        PlaneRef destination = NewTiledPlane({0, 0, size.v, size.h}, 8);
        ours(source, destination);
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
  }
  vips.Release(image);
  if (failed) state.SkipWithError("our operation failed");
  const double megapixels = double(state.iterations()) * picture.width * picture.height * 1e-6 *
                            double(picture.planes.size());
  ReportBesideVips(state, megapixels, oursSeconds, compared ? theirSeconds : 0);
}

Picture& PictureOf(benchmark::State& state) { return state.range(0) == 0 ? Grey() : Colour(); }

void Enlarge2x(benchmark::State& state) {
  Picture& picture = PictureOf(state);
  Compare(
      state, picture, {2 * picture.height, 2 * picture.width},
      [](const PlaneRef& s, const PlaneRef& d) { ResampleImage(s, d, s->Bounds(), d->Bounds(), false, kNoBufferLimit); },
      [](VipsPeer& vips, void* image) { return vips.ResizeWithKernel(image, 2.0, "cubic"); });
}

void ReduceToAThird(benchmark::State& state) {
  Picture& picture = PictureOf(state);
  Compare(
      state, picture, {picture.height / 3, picture.width / 3},
      [](const PlaneRef& s, const PlaneRef& d) { ResampleImage(s, d, s->Bounds(), d->Bounds(), false, kNoBufferLimit); },
      [](VipsPeer& vips, void* image) { return vips.ResizeWithKernel(image, 1.0 / 3, "cubic"); });
}

void Rotate17(benchmark::State& state) {
  Picture& picture = PictureOf(state);
  Compare(
      state, picture, RotatedSize({picture.height, picture.width}, 1700),
      [](const PlaneRef& s, const PlaneRef& d) { RotateImage(s, d, 1700, false, 255); },
      [](VipsPeer& vips, void* image) { return vips.Rotate(image, 17.0); });
}

void QuarterTurn(benchmark::State& state) {
  Picture& picture = PictureOf(state);
  Compare(
      state, picture, {picture.width, picture.height},
      [](const PlaneRef& s, const PlaneRef& d) { RotateImage(s, d, 9000, false, -1); },
      [](VipsPeer& vips, void* image) { return vips.QuarterTurns(image, 1); });
}

void Configure(benchmark::internal::Benchmark* b) {
  b->ArgName("rgb")->Arg(0)->Arg(1);
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(Enlarge2x)->Apply(Configure);
BENCHMARK(ReduceToAThird)->Apply(Configure);
BENCHMARK(Rotate17)->Apply(Configure);
BENCHMARK(QuarterTurn)->Apply(Configure);

}  // namespace
