// Decoding and encoding a 12-megapixel photo-like picture from memory, in
// megapixels per second, beside libjpeg-turbo's djpeg and cjpeg run on the
// same picture in the same run, with its SIMD and without (JSIMD_FORCENONE=1).
// The tools' times include starting the process and reading the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jpeg/JPEGReader.h"
#include "jpeg/JPEGWriter.h"
#include "toolbox/Failure.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

std::vector<uint8_t> PhotoLike() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 3);
  uint32_t state = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      int grain = int(state >> 29) - 4;
      double fx = double(x) / kWidth, fy = double(y) / kHeight;
      double blob = 50 * std::sin(fx * 23.0 + fy * 11.0) * std::cos(fy * 17.0 - fx * 5.0) +
                    25 * std::sin(fx * 160.0) * std::sin(fy * 120.0);
      bool edge = ((x / 97) + (y / 61)) % 7 == 0;
      for (int c = 0; c < 3; ++c) {
        double v = 40 + 150 * (c == 0 ? fx : c == 1 ? fy : (1 - fx) * 0.5 + fy * 0.5) +
                   blob * (c == 1 ? -0.6 : 1.0);
        if (edge) v = 255 - v * 0.6;
        px[(size_t(y) * kWidth + size_t(x)) * 3 + size_t(c)] = uint8_t(std::clamp(int(v) + grain, 0, 255));
      }
    }
  return px;
}

struct Fixture {
  fs::path dir;
  std::vector<uint8_t> pixels;
  fs::path ppm, jpg420;
  std::vector<uint8_t> jpeg420;
  bool haveTools = false;
};

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Shell(const std::string& c) { return std::system(c.c_str()); }

Fixture& TheFixture() {
  static Fixture f = [] {
    InitFailureHandling();
    Fixture x;
    x.dir = fs::temp_directory_path() / "lumi-bench-jpeg";
    fs::create_directories(x.dir);
    x.pixels = PhotoLike();
    x.ppm = x.dir / "photo.ppm";
    {
      std::ofstream out(x.ppm, std::ios::binary);
      out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      out.write(reinterpret_cast<const char*>(x.pixels.data()), std::streamsize(x.pixels.size()));
    }
    x.haveTools = fs::exists("/usr/bin/cjpeg") && fs::exists("/usr/bin/djpeg");
    x.jpg420 = x.dir / "photo-420.jpg";
    if (x.haveTools) {
      Shell("/usr/bin/cjpeg -quality 90 -sample 2x2 '" + x.ppm.string() + "' > '" + x.jpg420.string() + "'");
      x.jpeg420 = ReadAll(x.jpg420);
    }
    return x;
  }();
  return f;
}

// Best of three wall-clock runs of a command, in seconds.
double TimeCommand(const std::string& command) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    if (Shell(command) != 0) return 0;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void DecodeOurs(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& row) {
  MemoryByteSource source(jpeg.data(), jpeg.size());
  TJPEGReader reader(source);
  FailureFrame outer, frame;
  if (!frame.Try([&] {
        JPEGHeaderInfo info;
        row.resize(size_t(reader.ReadHeader(info, false)));
        for (int y = 0; y < info.height; ++y) reader.ReadRow(row.data());
        reader.Finish();
      })) {
    frame.Catch();
    std::fprintf(stderr, "decode failed\n");
  }
}

std::vector<uint8_t> EncodeOurs(const std::vector<uint8_t>& pixels, int index) {
  MemoryByteSink sink;
  sink.Data().reserve(pixels.size() / 4);
  TJPEGWriter writer(sink);
  JPEGWriteRequest r;
  r.qualityIndex = index;
  r.width = kWidth;
  r.height = kHeight;
  r.colours = 3;
  FailureFrame outer, frame;
  if (!frame.Try([&] {
        writer.WriteImage(r, false);
        writer.WritePixels(pixels.data(), pixels.size());
        writer.Finish();
      })) {
    frame.Catch();
    std::fprintf(stderr, "encode failed\n");
  }
  return std::move(sink.Data());
}

double PSNRAgainstSource(const fs::path& jpg) {
  fs::path out = jpg;
  out += ".ppm";
  Shell("/usr/bin/djpeg -dct int '" + jpg.string() + "' > '" + out.string() + "'");
  std::vector<uint8_t> b = ReadAll(out);
  const std::vector<uint8_t>& src = TheFixture().pixels;
  if (b.size() < src.size()) return 0;
  const uint8_t* p = b.data() + (b.size() - src.size());
  double sum = 0;
  for (size_t i = 0; i < src.size(); ++i) sum += double(int(p[i]) - int(src[i])) * (int(p[i]) - int(src[i]));
  return 10 * std::log10(255.0 * 255.0 / (sum / double(src.size())));
}

void BM_Decode420(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (!f.haveTools) {
    state.SkipWithError("cjpeg and djpeg are needed to make the picture");
    return;
  }
  std::vector<uint8_t> row;
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    DecodeOurs(f.jpeg420, row);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double ours = kMegapixels * double(state.iterations()) / seconds;
  const std::string djpeg = "/usr/bin/djpeg -dct int -nosmooth '" + f.jpg420.string() + "' > /dev/null";
  const double simd = kMegapixels / TimeCommand(djpeg);
  const double scalar = kMegapixels / TimeCommand("JSIMD_FORCENONE=1 " + djpeg);
  state.counters["MP/s"] = ours;
  state.counters["djpeg_MP/s"] = simd;
  state.counters["djpeg_scalar_MP/s"] = scalar;
  // How many times slower than libjpeg-turbo (the target is at most 1.5 scalar).
  state.counters["x_djpeg"] = simd / ours;
  state.counters["x_djpeg_scalar"] = scalar / ours;
}
BENCHMARK(BM_Decode420)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Encode(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int index = int(state.range(0));
  std::vector<uint8_t> file;
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    file = EncodeOurs(f.pixels, index);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double ours = kMegapixels * double(state.iterations()) / seconds;
  state.counters["MP/s"] = ours;
  state.counters["bytes"] = double(file.size());
  if (!f.haveTools) return;
  fs::path ourFile = f.dir / ("ours-" + std::to_string(index) + ".jpg");
  {
    std::ofstream out(ourFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const double target = PSNRAgainstSource(ourFile);
  state.counters["PSNR"] = target;
  // The cjpeg quality of equal PSNR, with the same chrominance sampling.
  const std::string sample = JPEGQualitySubsamples(index) ? "2x2" : "1x1";
  auto cjpegTo = [&](int q, const fs::path& out) {
    return "/usr/bin/cjpeg -quality " + std::to_string(q) + " -sample " + sample + " '" +
           f.ppm.string() + "' > '" + out.string() + "'";
  };
  fs::path probe = f.dir / "cjpeg-probe.jpg";
  int lo = 10, hi = 100;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    Shell(cjpegTo(mid, probe));
    if (PSNRAgainstSource(probe) >= target) hi = mid;
    else lo = mid + 1;
  }
  Shell(cjpegTo(lo, probe));
  state.counters["cjpeg_quality"] = lo;
  state.counters["cjpeg_bytes"] = double(fs::file_size(probe));
  const std::string cjpeg = cjpegTo(lo, "/dev/null");
  const double simd = kMegapixels / TimeCommand(cjpeg);
  const double scalar = kMegapixels / TimeCommand("JSIMD_FORCENONE=1 " + cjpeg);
  state.counters["cjpeg_MP/s"] = simd;
  state.counters["cjpeg_scalar_MP/s"] = scalar;
  state.counters["x_cjpeg"] = simd / ours;
  state.counters["x_cjpeg_scalar"] = scalar / ours;
}
BENCHMARK(BM_Encode)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
