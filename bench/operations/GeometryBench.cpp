// Resampling and the geometric engines on a 4096 x 4096 grey plane and a
// 12-megapixel RGB picture (three 4000 x 3000 planes), each beside libvips
// doing the same job from the same pixels on one thread, in the same run:
// a 2x cubic enlargement (vips resize, kernel cubic), a reduction to a third
// (vips resize, kernel cubic), a rotation by 17 degrees (vips rotate,
// bicubic) and a quarter turn (vips rot). Ours reads and writes tiled
// planes; vips reads the same memory and writes its result to memory.
//
// Counters: MP/s of source (ours), vips_MP/s and x_vips, how many times
// faster ours is, from this process's processor time; psnr, how alike the
// two results are (999: the same bytes), also in the label, and load, the
// machine's load average. Medians of 10 repetitions. The results are laid
// over each other centre on centre (their sizes may differ by a pixel); the
// rotation compares only what lies well inside the turned picture, as ours
// fills the corners with white and vips with black.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/Psnr.h"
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

// Whether a pixel of a result (x, y of width x height) is to be compared.
using Compared = std::function<bool(int32_t x, int32_t y, int32_t width, int32_t height)>;

bool Everywhere(int32_t, int32_t, int32_t, int32_t) { return true; }

// The PSNR of our planes' pixels against vips's last result, centre on
// centre over the area both cover and `compared` admits; -1 when there is
// nothing to compare.
double AgainstVips(const std::vector<PlaneRef>& ours, const VipsPeer& vips, const Compared& compared) {
  if (ours.empty() || vips.OutputSize() == 0) return -1;
  const int32_t width = ours[0]->Bounds().right, height = ours[0]->Bounds().bottom;
  const size_t channels = ours.size();
  const int32_t theirWidth = vips.OutputWidth(), theirHeight = vips.OutputHeight();
  if (vips.OutputSize() != size_t(theirWidth) * size_t(theirHeight) * channels) return -1;
  std::vector<std::vector<uint8_t>> planes(channels, std::vector<uint8_t>(size_t(width) * size_t(height)));
  for (size_t c = 0; c < channels; ++c) CopyPlaneRowsOut(*ours[c], ours[c]->Bounds(), planes[c].data(), width);
  const int32_t dx = (theirWidth - width) / 2, dy = (theirHeight - height) / 2;
  std::vector<uint8_t> mine, theirs;
  for (int32_t y = std::max(0, -dy); y < height && y + dy < theirHeight; ++y)
    for (int32_t x = std::max(0, -dx); x < width && x + dx < theirWidth; ++x) {
      if (!compared(x, y, width, height)) continue;
      const uint8_t* their = vips.Output() + (size_t(y + dy) * size_t(theirWidth) + size_t(x + dx)) * channels;
      for (size_t c = 0; c < channels; ++c) {
        mine.push_back(planes[c][size_t(y) * size_t(width) + size_t(x)]);
        theirs.push_back(their[c]);
      }
    }
  return mine.empty() ? -1 : Psnr(mine.data(), theirs.data(), mine.size());
}

// Ours (every plane of the picture into a new plane of the size given)
// and the peer, alternately; processor time of the whole process.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, Picture& picture, LongPoint size, Ours ours, Theirs theirs,
             const Compared& where = Everywhere) {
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
  // Once more, untimed, keeping our result to lay over the peer's last.
  std::vector<PlaneRef> results;
  if (compared && !failed) {
    FailureFrame frame;
    failed |= !frame.Try([&] {
      for (const PlaneRef& source : picture.planes) {
        results.push_back(NewTiledPlane({0, 0, size.v, size.h}, 8));
        ours(source, results.back());
      }
    });
    frame.Catch();
    frame.Pop();
  }
  vips.Release(image);
  if (failed) state.SkipWithError("our operation failed");
  const double megapixels = double(state.iterations()) * picture.width * picture.height * 1e-6 *
                            double(picture.planes.size());
  ReportBesideVips(state, megapixels, oursSeconds, compared ? theirSeconds : 0);
  if (compared) {
    const double psnr = AgainstVips(results, vips, where);
    if (psnr >= 0) {
      state.counters["psnr"] = std::isinf(psnr) ? 999 : psnr;
      state.SetLabel(Likeness(psnr, "vips"));
    } else {
      state.SetLabel("results not compared: vips's is of another size or kind");
    }
  }
  ReportLoad(state);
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
      [](VipsPeer& vips, void* image) { return vips.Rotate(image, 17.0); },
      [&picture](int32_t x, int32_t y, int32_t width, int32_t height) {
        // Back onto the source about the centres; kept when 3 pixels inside.
        const double turn = 17.0 * M_PI / 180, dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
        const double sx = picture.width / 2.0 + dx * std::cos(turn) + dy * std::sin(turn);
        const double sy = picture.height / 2.0 - dx * std::sin(turn) + dy * std::cos(turn);
        return sx >= 3 && sy >= 3 && sx <= picture.width - 3 && sy <= picture.height - 3;
      });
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
