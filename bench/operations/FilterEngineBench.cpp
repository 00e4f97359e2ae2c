// The built-in filters' work through the band filter engine, on a
// 16.8-megapixel grey plane (4096 x 4096) and a 12-megapixel RGB picture
// (three 4000 x 3000 planes), and on the photos of LUMI_BENCH_PHOTOS (as
// RGB; see bench/PhotoFolder.h), one thread, each beside libvips
// (VIPS_CONCURRENCY=1) doing the same job from the same pixels in the same
// run, ours and the peer taking turns:
//   Gaussian blur at deviations 0.5 to 250 (vips gaussblur; its default
//   integer precision for bytes); psnr_vips compares the two results; above
//   2 pixels ours is a sequence of box means, which the label says is not
//   like for like;
//   unsharp mask, deviation 1, 100 %, threshold 0 (vips sharpen);
//   the 3 x 3 median (vips median 3);
//   motion blur of 10 pixels along rows and down columns (vips conv with an
//   11-tap mask of ones).
// Ours reads and writes tiled planes through the engine's bands, in memory
// the budget reuses; vips reads the same memory and writes into one buffer
// kept warm from run to run. Beside vips, for all but the Gaussian,
// ImageMagick (MagickCore, one thread; -blur, -unsharp, -statistic Median,
// -motion-blur): it makes a fresh picture each run, so its figures carry the
// first touch of that memory and are not like for like.
// The program filters 8-bit documents only (16-bit ones have no filters),
// so there is no 16-bit case.
//
// Counters: MP/s (ours), vips_MP/s and x_vips (how many times faster ours
// is), magick_MP/s and x_magick; all from this process's processor time;
// psnr_vips (999: identical), load (the machine's load average). Medians of
// 10 repetitions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/LoadAverage.h"
#include "bench/PhotoFolder.h"
#include "bench/Psnr.h"
#include "bench/operations/MagickPeer.h"
#include "bench/operations/PlanePicture.h"
#include "bench/pixels/VipsCounters.h"
#include "operations/filters/AreaFilters.h"
#include "operations/filters/BandFilter.h"
#include "pixels/FilterSuite.h"

namespace {

struct Scene : PlanePicture {
  MagickPeer magick;
  bool magickReady = false;
  std::string name;
  Scene(int32_t w, int32_t h, int channels, const uint8_t* rgb = nullptr)
      : PlanePicture(w, h, channels, rgb) {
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
// Picture 0 is the grey plane, 1 the RGB picture, 2 on the photos.
std::vector<std::string>& Photos() {
  static std::vector<std::string> paths = BenchPhotoPaths();
  return paths;
}
Scene& SceneOf(benchmark::State& state) {
  const int64_t picture = state.range(0);
  if (picture == 0) return Grey();
  if (picture == 1) return Colour();
  static std::vector<std::unique_ptr<Scene>> photos(Photos().size());
  auto& scene = photos[size_t(picture - 2)];
  if (!scene) {
    const BenchPhoto photo = ReadBenchPhoto(Photos()[size_t(picture - 2)]);
    scene = std::make_unique<Scene>(photo.width, photo.height, 3, photo.rgb.data());
    scene->ready = scene->ready && !photo.rgb.empty();
    scene->name = photo.name;
  }
  return *scene;
}

// Ours as interleaved bytes, to compare with the peer's.
std::vector<uint8_t> Interleaved(const std::vector<PlaneRef>& planes, int32_t width, int32_t height) {
  const size_t channels = planes.size(), pixels = size_t(width) * size_t(height);
  std::vector<uint8_t> rows(pixels), out(pixels * channels);
  for (size_t c = 0; c < channels; ++c) {
    CopyPlaneRowsOut(*planes[c], planes[c]->Bounds(), rows.data(), width);
    for (size_t i = 0; i < pixels; ++i) out[i * channels + c] = rows[i];
  }
  return out;
}

using Filter = void (*)(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                        int64_t argument);

// Ours (every plane into a new plane), the vips peer and the ImageMagick
// peer, in turn.
template <class Theirs, class Magick>
void Compare(benchmark::State& state, Filter ours, int64_t argument, Theirs theirs, Magick magick,
             bool withMagick = true, const std::string& note = "") {
  Scene& scene = SceneOf(state);
  if (!scene.ready) {
    state.SkipWithError("the picture could not be set up");
    return;
  }
  VipsPeer& vips = VipsPeer::Instance();
  void* image = vips.available() ? scene.Wrap(vips) : nullptr;
  double oursSeconds = 0, theirSeconds = 0, magickSeconds = 0;
  bool compared = image != nullptr, failed = false;
  std::vector<PlaneRef> results(scene.planes.size());
  for (auto _ : state) {
    double start = ProcessSeconds();
    for (size_t c = 0; c < scene.planes.size(); ++c) {
      const PlaneRef& source = scene.planes[c];
      FailureFrame frame;
      failed |= !frame.Try([&] {
        results[c] = PlaneRef();
        PlaneRef destination = NewTiledPlane(source->Bounds(), 8);
        ours(FilterChannel{source, nullptr, kRepeatEdgePixels}, FilterChannel{destination}, source->Bounds(),
             argument);
        results[c] = destination;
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
    if (withMagick && scene.magickReady) magickSeconds += magick(scene.magick);
  }
  if (compared && !failed) {
    const std::vector<uint8_t> mine = Interleaved(results, scene.width, scene.height);
    if (vips.OutputSize() == mine.size()) state.counters["psnr_vips"] = PsnrCounter(mine.data(), vips.Output(), mine.size());
  }
  vips.Release(image);
  if (failed) state.SkipWithError("our filter failed");
  const double megapixels = double(state.iterations()) * scene.Megapixels() * double(scene.planes.size());
  ReportBesideVips(state, megapixels, oursSeconds, compared ? theirSeconds : 0);
  if (magickSeconds > 0) {
    state.counters["magick_MP/s"] = megapixels / magickSeconds;
    state.counters["x_magick"] = magickSeconds / oursSeconds;
  }
  ReportLoad(state);
  if (!note.empty() || !scene.name.empty())
    state.SetLabel(note + (note.empty() || scene.name.empty() ? "" : "; ") + scene.name);
}

// The deviation in hundredths of a pixel.
void Gaussian(benchmark::State& state) {
  const int64_t hundredths = state.range(1);
  const double deviation = double(hundredths) / 100;
  Compare(
      state,
      [](const FilterChannel& s, const FilterChannel& d, const LongRect& area, int64_t hundredths) {
        RunConvolution(s, d, area, Deviation(hundredths * 65536 / 100), false, PlaneRef());
      },
      hundredths, [deviation](VipsPeer& vips, void* image) { return vips.GaussianBlur(image, deviation); },
      [](MagickPeer&) { return 0.0; }, false,
      // Above the exact kernel's reach ours is a sequence of box means.
      Deviation(hundredths * 65536 / 100) > filt::GetKernelBudget::Call()
          ? "not like for like: our box sequence against vips's Gaussian kernel"
          : "");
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

// Pictures 0 (grey) and 1 (RGB), then every photo.
void Pictures(benchmark::internal::Benchmark* b, const std::vector<std::vector<int64_t>>& rest) {
  std::vector<int64_t> pictures = {0, 1};
  for (size_t i = 0; i < Photos().size(); ++i) pictures.push_back(int64_t(i + 2));
  std::vector<std::vector<int64_t>> product = {pictures};
  product.insert(product.end(), rest.begin(), rest.end());
  b->ArgsProduct(product);
}

BENCHMARK(Gaussian)
    ->ArgNames({"picture", "deviation_x100"})
    ->Apply([](benchmark::internal::Benchmark* b) {
      Pictures(b, {{50, 100, 150, 200, 300, 500, 1000, 2000, 5000, 10000, 25000}});
    })
    ->Apply(Configure);
BENCHMARK(UnsharpMask)->ArgName("picture")->Apply([](benchmark::internal::Benchmark* b) { Pictures(b, {}); })->Apply(Configure);
BENCHMARK(Median3x3)->ArgName("picture")->Apply([](benchmark::internal::Benchmark* b) { Pictures(b, {}); })->Apply(Configure);
BENCHMARK(MotionBlur)
    ->ArgNames({"picture", "columns"})
    ->Apply([](benchmark::internal::Benchmark* b) { Pictures(b, {{0, 1}}); })
    ->Apply(Configure);

}  // namespace
