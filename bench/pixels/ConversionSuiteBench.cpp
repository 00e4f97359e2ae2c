// The display and conversion suites on whole pictures.
//
// PlanesToPixels: one 1920 x 1080 frame of screen pixels from three planes at
// 1:1, at 1:4 (every fourth sample of a 7680 x 4320 picture) and at 4:1 (a
// 480 x 270 picture packed, then zoomed by ZoomPixels), in ms per frame,
// with x_scalar the time over the same work through the scalar row.
//
// Palette: a 12-megapixel photo-like picture reduced to 256 colours: our
// colour histogram, median-cut palette, inverse table and error diffusion,
// reading and writing the same PPM files as ImageMagick's
// `convert in.ppm -colors 256 out.ppm` (MAGICK_THREAD_LIMIT=1), timed in turn
// in the same run. x_convert is our time over convert's. The median cut alone
// is reported as medianCut_ms. Each figure is the median of kRepetitions runs.
//
// Times are processor time: this thread's for our work, the child's (user and
// system) for convert, so that a busy machine does not tilt the ratios.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/PhotoLike.h"
#include "bench/ThreadClock.h"
#include "bench/pixels/BenchStartup.h"
#include "pixels/ConversionSuite.h"
#include "pixels/DisplayPixelRows.h"
#include "pixels/DisplaySuite.h"

namespace {

constexpr int kRepetitions = 11;
constexpr int kFrameWidth = 1920, kFrameHeight = 1080;

template <typename F>
double Seconds(F&& f) {
  const double start = ThreadSeconds();
  f();
  return ThreadSeconds() - start;
}

// Processor time of the finished child processes so far.
double ChildSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Three planes of one size.
struct Planes {
  Planes(int width, int height) : width(width), height(height) {
    for (auto& p : plane) p.resize(size_t(width) * size_t(height));
    uint32_t state = 7;
    for (auto& p : plane)
      for (uint8_t& v : p) v = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
  }
  int width, height;
  std::vector<uint8_t> plane[3];
};

// Argument: the zoom, 1 (1:1), -4 (1:4) or 4 (4:1).
void PlanesToPixels(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const int step = zoom < 0 ? -zoom : 1, factor = zoom > 0 ? zoom : 1;
  const Planes source(kFrameWidth * step / factor, kFrameHeight * step / factor);
  const int cols = kFrameWidth / factor, rows = kFrameHeight / factor;
  std::vector<uint8_t> packed(size_t(cols) * size_t(rows) * 4), frame(size_t(kFrameWidth) * kFrameHeight * 4);
  const int32_t stride = source.width * step;
  auto finish = [&] {
    if (factor > 1) disp::ZoomPixels::Call(packed.data(), frame.data(), int16_t(rows), int16_t(cols), int16_t(factor));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  };
  auto ours = [&] {
    disp::PlanesToPixels::Call(source.plane[0].data(), source.plane[1].data(), source.plane[2].data(),
                               factor > 1 ? packed.data() : frame.data(), int16_t(rows), int16_t(cols), stride,
                               int16_t(step));
    finish();
  };
  auto scalar = [&] {
    uint8_t* out = factor > 1 ? packed.data() : frame.data();
    for (int r = 0; r < rows; ++r)
      InterleavePixelRowReference(nullptr, source.plane[0].data() + size_t(r) * size_t(stride),
                                  source.plane[1].data() + size_t(r) * size_t(stride),
                                  source.plane[2].data() + size_t(r) * size_t(stride),
                                  out + size_t(r) * size_t(cols) * 4, cols, step);
    finish();
  };
  std::vector<double> a, b;
  for (auto _ : state) {
    for (int i = 0; i < kRepetitions; ++i) {
      a.push_back(Seconds(ours));
      b.push_back(Seconds(scalar));
    }
    state.SetIterationTime(Median(a));
  }
  const double mine = Median(a);
  state.counters["ms_per_frame"] = mine * 1e3;
  state.counters["Mpx/s"] = kFrameWidth * double(kFrameHeight) / 1e6 / mine;
  state.counters["x_scalar"] = mine / Median(b);
  state.SetLabel(zoom == 1 ? "1:1" : zoom < 0 ? "1:4" : "4:1");
}
BENCHMARK(PlanesToPixels)->Arg(1)->Arg(-4)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 256 colours of a photo ----

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;

std::string TempPath(const char* name) {
  return std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/lumi-bench-" +
         std::to_string(getpid()) + "-" + name;
}

bool WritePPM(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  return bool(out);
}

// Reads a binary PPM of 8-bit samples into three planes.
bool ReadPPM(const std::string& path, Planes& planes) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (magic != "P6" || width != planes.width || height != planes.height || maximum != 255) return false;
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()));
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) planes.plane[c][size_t(y) * size_t(width) + size_t(x)] = row[size_t(x) * 3 + size_t(c)];
  }
  return bool(in);
}

struct PaletteRun {
  Planes planes{kPhotoWidth, kPhotoHeight};
  std::vector<uint32_t> histogram = std::vector<uint32_t>(32768);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768), inverse = std::vector<uint8_t>(32768),
                       distance = std::vector<uint8_t>(32768);
  std::vector<uint8_t> indices = std::vector<uint8_t>(size_t(kPhotoWidth) * 64);
  std::vector<int16_t> errors = std::vector<int16_t>(size_t(2 * (kPhotoWidth + 2) * 3));
  double medianCutSeconds = 0;

  // File to file, in bands of 64 rows as the program converts.
  bool Run(const std::string& from, const std::string& to) {
    if (!ReadPPM(from, planes)) return false;
    std::fill(histogram.begin(), histogram.end(), 0u);
    for (int y = 0; y < kPhotoHeight; y += 64) {
      const size_t at = size_t(y) * kPhotoWidth;
      const int16_t rows = int16_t(std::min(64, kPhotoHeight - y));
      conv::AccumulateColorHistogram::Call(planes.plane[0].data() + at, planes.plane[1].data() + at,
                                           planes.plane[2].data() + at, nullptr, rows, kPhotoWidth, kPhotoWidth, 0,
                                           histogram.data(), 1);
    }
    medianCutSeconds = Seconds([&] { conv::MedianCutPalette::Call(palette.data(), 256, histogram.data()); });
    conv::BuildInverseColorTable::Call(palette.data(), inverse.data(), distance.data());
    std::fill(errors.begin(), errors.end(), int16_t(0));
    std::ofstream out(to, std::ios::binary);
    out << "P6\n" << kPhotoWidth << " " << kPhotoHeight << "\n255\n";
    std::vector<uint8_t> row(size_t(kPhotoWidth) * 3);
    for (int y = 0; y < kPhotoHeight; y += 64) {
      const size_t at = size_t(y) * kPhotoWidth;
      const int16_t rows = int16_t(std::min(64, kPhotoHeight - y));
      conv::DiffuseToPalette::Call(planes.plane[0].data() + at, planes.plane[1].data() + at,
                                   planes.plane[2].data() + at, indices.data(), rows, kPhotoWidth, int16_t(y),
                                   kPhotoWidth, kPhotoWidth, palette.data(), inverse.data(), errors.data());
      for (int r = 0; r < rows; ++r) {
        for (int x = 0; x < kPhotoWidth; ++x) {
          const uint8_t index = indices[size_t(r) * kPhotoWidth + size_t(x)];
          for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + size_t(c)] = palette[size_t(c) * 256 + index];
        }
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
      }
    }
    return bool(out);
  }
};

std::string ConvertProgram() { return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert"; }

void MedianCutPalette(benchmark::State& state) {
  const std::string photo = TempPath("photo.ppm"), ours = TempPath("ours.ppm"), theirs = TempPath("theirs.ppm");
  if (!WritePPM(photo, PhotoLike(kPhotoWidth, kPhotoHeight), kPhotoWidth, kPhotoHeight)) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  const std::string command =
      "MAGICK_THREAD_LIMIT=1 " + ConvertProgram() + " '" + photo + "' -colors 256 '" + theirs + "'";
  PaletteRun run;
  std::vector<double> a, b, cut;
  bool ok = true;
  for (auto _ : state) {
    for (int i = 0; i < kRepetitions && ok; ++i) {
      a.push_back(Seconds([&] { ok = ok && run.Run(photo, ours); }));
      cut.push_back(run.medianCutSeconds);
      const double before = ChildSeconds();
      ok = ok && std::system(command.c_str()) == 0;
      b.push_back(ChildSeconds() - before);
    }
    if (ok) state.SetIterationTime(Median(a));
  }
  std::remove(photo.c_str());
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  if (!ok) {
    state.SkipWithError("a run failed (is ImageMagick's convert installed?)");
    return;
  }
  const double mine = Median(a), peer = Median(b);
  state.counters["Mpx/s"] = kPhotoWidth * double(kPhotoHeight) / 1e6 / mine;
  state.counters["convert_ms"] = peer * 1e3;
  state.counters["x_convert"] = mine / peer;
  state.counters["medianCut_ms"] = Median(cut) * 1e3;
}
BENCHMARK(MedianCutPalette)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool gStarted = StartRoutinesForBenchmarks();

}  // namespace
