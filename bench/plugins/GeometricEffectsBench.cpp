// The geometric effects (pinch, twirl, spherize, ripple, zigzag, shear,
// radial blur spin and zoom, wind) on a 12-megapixel photo-like picture
// (4000 x 3000) and on the photos of LUMI_BENCH_PHOTOS (see
// bench/PhotoFolder.h), interleaved RGB bytes in memory, one thread, each
// beside GEGL's nearest operation (libgegl in this process, one thread,
// bilinear sampling where it has a choice) from the same pixels in the same
// run, ours and the peer taking turns:
//   Pinch 50 %           gegl:whirl-pinch (pinch 0.5, whirl 0)
//   Twirl 90 degrees     gegl:whirl-pinch (whirl 90, pinch 0)
//   Spherize 100 %       gegl:spherize (amount 1)
//   Ripple 100 % medium  gegl:ripple (amplitude 4, period 24; one direction)
//   ZigZag pond 10 % 5   gegl:waves (amplitude 8, period a tenth of the width)
//   Shear, three points  gegl:ripple (sideways, one period down the picture)
//   Radial Blur spin 10  gegl:motion-blur-circular (angle 10)
//   Radial Blur zoom 10  gegl:motion-blur-zoom (factor 0.1)
//   Wind                 gegl:wind (its defaults)
// Radial blur at its good quality (bilinear). GEGL works in floating point
// and converts the bytes in and out; that is part of its time.
//
// Counters: MP/s (ours), gegl_MP/s and x_gegl (how many times faster ours
// is), all from this process's processor time; load (the machine's load
// average). Medians of 10 repetitions.
//
// The contact sheet: BM_ContactSheet (last) runs every effect and its peer
// once on the first photo (the photo-like picture without photos) and
// writes geometric-effects.png into the working folder (or the file
// LUMI_BENCH_SHEET names): one row an effect in the order above, each row
// the picture, ours and GEGL's, shrunk to 480 pixels wide.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/PhotoFolder.h"
#include "bench/PhotoLike.h"
#include "bench/ThreadClock.h"
#include "bench/plugins/GeglPeer.h"
#include "plugins/bundled/effects/PinchKernel.h"
#include "plugins/bundled/effects/RadialBlurKernel.h"
#include "plugins/bundled/effects/RippleKernel.h"
#include "plugins/bundled/effects/ShearKernel.h"
#include "plugins/bundled/effects/SpherizeKernel.h"
#include "plugins/bundled/effects/TwirlKernel.h"
#include "plugins/bundled/effects/WindKernel.h"
#include "plugins/bundled/effects/ZigZagKernel.h"

namespace {

using namespace effects;

struct Scene {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  double Megapixels() const { return double(width) * double(height) / 1e6; }
};

std::vector<std::string>& Photos() {
  static std::vector<std::string> paths = BenchPhotoPaths();
  return paths;
}

// Raster 0 is the photo-like picture, then every photo.
Scene& SceneOf(int64_t picture) {
  static std::vector<std::unique_ptr<Scene>> scenes(Photos().size() + 1);
  auto& scene = scenes[size_t(picture)];
  if (!scene) {
    scene = std::make_unique<Scene>();
    if (picture == 0) {
      scene->name = "photo-like";
      scene->width = 4000;
      scene->height = 3000;
      scene->rgb = PhotoLike(4000, 3000);
    } else {
      BenchPhoto photo = ReadBenchPhoto(Photos()[size_t(picture - 1)]);
      scene->name = photo.name;
      scene->width = photo.width;
      scene->height = photo.height;
      scene->rgb = std::move(photo.rgb);
    }
  }
  return *scene;
}

struct Effect {
  const char* name;
  std::function<void(const ConstRaster&, const Raster&)> ours;
  std::function<double(const Scene&, uint8_t* out)> theirs;
};

const std::vector<Effect>& Effects() {
  static const std::vector<Effect> effects = [] {
    auto gegl = [](const char* operation, std::vector<GeglPeer::Setting> settings, bool bilinear) {
      return [=](const Scene& s, uint8_t* out) {
        GeglPeer& peer = GeglPeer::Instance();
        switch (settings.size()) {
          case 1: return peer.Run(operation, {settings[0]}, bilinear, s.rgb.data(), s.width, s.height, out);
          case 2:
            return peer.Run(operation, {settings[0], settings[1]}, bilinear, s.rgb.data(), s.width, s.height, out);
          case 3:
            return peer.Run(operation, {settings[0], settings[1], settings[2]}, bilinear, s.rgb.data(), s.width,
                            s.height, out);
          default: return peer.Run(operation, {}, bilinear, s.rgb.data(), s.width, s.height, out);
        }
      };
    };
    RadialBlurSettings zoom;
    zoom.method = RadialBlurMethod::kZoom;
    return std::vector<Effect>{
        {"Pinch", [](auto& s, auto& d) { RunPinch({50}, s, d, {}); },
         gegl("gegl:whirl-pinch", {{"whirl", 0}, {"pinch", 0.5}, {"radius", 1}}, false)},
        {"Twirl", [](auto& s, auto& d) { RunTwirl({90}, s, d, {}); },
         gegl("gegl:whirl-pinch", {{"whirl", 90}, {"pinch", 0}, {"radius", 1}}, false)},
        {"Spherize", [](auto& s, auto& d) { RunSpherize({100, SpherizeMode::kNormal}, s, d, {}); },
         gegl("gegl:spherize", {{"amount", 1}}, true)},
        {"Ripple", [](auto& s, auto& d) { RunRipple({100, RippleSize::kMedium}, s, d, {}); },
         gegl("gegl:ripple", {{"amplitude", 4}, {"period", 24}}, true)},
        {"ZigZag", [](auto& s, auto& d) { RunZigZag({10, 5, ZigZagStyle::kPondRipples}, s, d, {}); },
         [](const Scene& s, uint8_t* out) {
           return GeglPeer::Instance().Run("gegl:waves", {{"amplitude", 8}, {"period", s.width / 10.0}}, true,
                                           s.rgb.data(), s.width, s.height, out);
         }},
        {"Shear", [](auto& s, auto& d) { RunShear({{{0, 0.2}, {0.5, -0.2}, {1, 0.1}}}, s, d, {}); },
         [](const Scene& s, uint8_t* out) {
           return GeglPeer::Instance().Run("gegl:ripple",
                                           {{"amplitude", s.width / 10.0}, {"period", double(s.height)}, {"angle", 90}},
                                           true, s.rgb.data(), s.width, s.height, out);
         }},
        {"RadialBlurSpin", [](auto& s, auto& d) { RunRadialBlur({}, s, d, {}); },
         gegl("gegl:motion-blur-circular", {{"angle", 10}}, false)},
        {"RadialBlurZoom", [zoom](auto& s, auto& d) { RunRadialBlur(zoom, s, d, {}); },
         gegl("gegl:motion-blur-zoom", {{"factor", 0.1}}, false)},
        {"Wind", [](auto& s, auto& d) { RunWind({}, s, d, {}); }, gegl("gegl:wind", {}, false)},
    };
  }();
  return effects;
}

ConstRaster In(const Scene& s) { return {s.rgb.data(), s.width, s.height, 3, ptrdiff_t(s.width) * 3, false}; }
Raster Out(const Scene& s, std::vector<uint8_t>& out) {
  out.resize(s.rgb.size());
  return {out.data(), s.width, s.height, 3, ptrdiff_t(s.width) * 3, false};
}

void Compare(benchmark::State& state) {
  const Effect& effect = Effects()[size_t(state.range(0))];
  const Scene& scene = SceneOf(state.range(1));
  if (scene.rgb.empty()) {
    state.SkipWithError("the picture could not be read");
    return;
  }
  std::vector<uint8_t> ours, theirs(scene.rgb.size());
  double oursSeconds = 0, theirSeconds = 0;
  bool compared = true;
  for (auto _ : state) {
    const Raster out = Out(scene, ours);
    const double start = ProcessSeconds();
    effect.ours(In(scene), out);
    const double seconds = ProcessSeconds() - start;
    oursSeconds += seconds;
    state.SetIterationTime(seconds);
    const double peer = effect.theirs(scene, theirs.data());
    compared = compared && peer > 0;
    theirSeconds += peer;
  }
  const double megapixels = double(state.iterations()) * scene.Megapixels();
  state.counters["MP/s"] = megapixels / oursSeconds;
  if (compared) {
    state.counters["gegl_MP/s"] = megapixels / theirSeconds;
    state.counters["x_gegl"] = theirSeconds / oursSeconds;
  }
  ReportLoad(state);
  state.SetLabel(std::string(effect.name) + " on " + scene.name);
}

// The picture shrunk to `width` pixels wide by means over boxes.
std::vector<uint8_t> Shrunk(const std::vector<uint8_t>& rgb, int w, int h, int width, int& height) {
  height = std::max(1, h * width / w);
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int x0 = x * w / width, x1 = std::max(x0 + 1, (x + 1) * w / width);
      const int y0 = y * h / height, y1 = std::max(y0 + 1, (y + 1) * h / height);
      for (int c = 0; c < 3; ++c) {
        uint64_t sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += rgb[(size_t(yy) * size_t(w) + size_t(xx)) * 3 + size_t(c)];
        out[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] =
            uint8_t(sum / uint64_t((x1 - x0) * (y1 - y0)));
      }
    }
  return out;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<uint8_t*>(rgb.data() + size_t(y) * size_t(width) * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

void ContactSheet(benchmark::State& state) {
  const Scene& scene = SceneOf(Photos().empty() ? 0 : 1);
  constexpr int kWidth = 480, kGap = 8;
  int cell = 0;
  const std::vector<uint8_t> original = Shrunk(scene.rgb, scene.width, scene.height, kWidth, cell);
  const int rows = int(Effects().size());
  const int sheetWidth = 3 * kWidth + 4 * kGap, sheetHeight = rows * (cell + kGap) + kGap;
  std::vector<uint8_t> sheet(size_t(sheetWidth) * size_t(sheetHeight) * 3, 255);
  auto place = [&](const std::vector<uint8_t>& picture, int row, int column) {
    const int left = kGap + column * (kWidth + kGap), top = kGap + row * (cell + kGap);
    for (int y = 0; y < cell; ++y)
      std::copy_n(picture.data() + size_t(y) * kWidth * 3, kWidth * 3,
                  sheet.data() + (size_t(top + y) * size_t(sheetWidth) + size_t(left)) * 3);
  };
  for (auto _ : state) {
    std::vector<uint8_t> ours, theirs(scene.rgb.size());
    for (int row = 0; row < rows; ++row) {
      const Effect& effect = Effects()[size_t(row)];
      effect.ours(In(scene), Out(scene, ours));
      std::fill(theirs.begin(), theirs.end(), uint8_t(255));
      effect.theirs(scene, theirs.data());
      int h = 0;
      place(original, row, 0);
      place(Shrunk(ours, scene.width, scene.height, kWidth, h), row, 1);
      place(Shrunk(theirs, scene.width, scene.height, kWidth, h), row, 2);
    }
  }
  const char* named = std::getenv("LUMI_BENCH_SHEET");
  const std::string path = named != nullptr && *named != 0 ? named : "geometric-effects.png";
  if (!WritePng(path, sheet, sheetWidth, sheetHeight)) state.SkipWithError("the contact sheet could not be written");
  state.SetLabel(path);
}

void Configure(benchmark::internal::Benchmark* b) {
  std::vector<int64_t> effects, pictures = {0};
  for (size_t i = 0; i < Effects().size(); ++i) effects.push_back(int64_t(i));
  for (size_t i = 0; i < Photos().size(); ++i) pictures.push_back(int64_t(i + 1));
  b->ArgNames({"effect", "picture"})->ArgsProduct({effects, pictures});
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(Compare)->Apply(Configure);
BENCHMARK(ContactSheet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
