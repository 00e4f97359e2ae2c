// The colour model's per-colour conversions over a 12-megapixel photo-like
// picture, in megapixels per second, beside ImageMagick (MagickCore, one
// thread) converting the same pixels in the same process and run:
//   RGB to tristimulus (the model's X, Y, Z)  ~  -colorspace XYZ
//   tristimulus back to RGB (with gamut clip) ~  XYZ to sRGB
//   RGB to gray (model luminance, gray table) ~  -colorspace Gray
// x_magick is our time over the peer's, both in processor time; beside it
// how alike the results are, on a scale of 0..255 for each channel (psnr,
// 999 for the same bytes, and in the label; the model's tristimulus values
// run to 4096, ImageMagick's to 65535), and the machine's load. The model
// has no Lab or CMYK form of its own; ImageMagick's -colorspace Lab and CMYK
// are measured alongside for reference (Lab is XYZ with a cube root per
// channel).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <magick/MagickCore.h>

#include "bench/LoadAverage.h"
#include "bench/PhotoLike.h"
#include "bench/Psnr.h"
#include "bench/ThreadClock.h"
#include "color/ColorModel.h"
#include "color/ColorModelSetup.h"
#include "color/ColorTables.h"
#include "color/MonitorSettings.h"
#include "toolbox/Failure.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

struct Fixture {
  std::vector<uint8_t> rgb = PhotoLike(kWidth, kHeight);
  std::vector<int16_t> xyz = std::vector<int16_t>(kPixels * 3);
  std::vector<uint8_t> out = std::vector<uint8_t>(kPixels * 3);
  std::map<std::string, std::vector<double>> peerSeconds;  // every repetition's time
  std::map<std::string, std::vector<uint8_t>> peerResult;   // on 0..255, as ours are compared

  Fixture() {
    InitFailureHandling();
    // The model of the default monitor, as the 'moni' unit builds it.
    BuildLinearizeTable(180, ColorModel().linearize);
    BuildDelinearizeTable(180, ColorModel().delinearize);
    BuildColorModel(MonitorSettings{});
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    MagickCoreGenesis("bench_colour", MagickFalse);
    SetMagickResourceLimit(ThreadResource, 1);
  }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Report(benchmark::State& state, double seconds, const char* peer, const std::vector<uint8_t>* ours = nullptr,
            const std::string& note = "") {
  ReportLoad(state);
  if (state.iterations() == 0 || seconds <= 0) return;
  const double perRun = seconds / double(state.iterations());
  state.counters["MP/s"] = double(kPixels) / 1e6 / perRun;
  Fixture& f = TheFixture();
  if (peer != nullptr && !f.peerSeconds[peer].empty())
    state.counters["x_magick"] = perRun / Median(f.peerSeconds[peer]);
  if (peer != nullptr && ours != nullptr) {
    const std::vector<uint8_t>& theirs = f.peerResult[peer];
    if (theirs.size() == ours->size()) {
      const double psnr = Psnr(ours->data(), theirs.data(), theirs.size());
      state.counters["psnr"] = std::isinf(psnr) ? 999 : psnr;
      state.SetLabel(note + Likeness(psnr, "ImageMagick"));
    } else {
      state.SetLabel(note + "results not compared");
    }
  }
}

// Ours; `result` answers our output on 0..255 for the comparison.
template <class Body, class Result>
void RunOurs(benchmark::State& state, const char* peer, Body&& body, Result&& result, const std::string& note = "") {
  double total = 0;
  for (auto _ : state) {
    const double start = ProcessSeconds();
    body();
    benchmark::ClobberMemory();
    const double s = ProcessSeconds() - start;
    state.SetIterationTime(s);
    total += s;
  }
  const std::vector<uint8_t> ours = result();
  Report(state, total, peer, &ours, note);
}

// The model's tristimulus values (0..4096) on 0..255.
uint8_t TristimulusByte(int16_t v) { return uint8_t(std::clamp((int32_t(v) * 255 + 2048) / 4096, 0, 255)); }

void OurRGBToTristimulus(benchmark::State& state) {
  Fixture& f = TheFixture();
  RunOurs(state, "XYZ", [&] {
    const uint8_t* s = f.rgb.data();
    int16_t* d = f.xyz.data();
    for (size_t i = 0; i < kPixels; ++i, s += 3, d += 3) {
      const Tristimulus t = ConvertPixelByMatrix(s[0], s[1], s[2]);
      d[0] = t.x;
      d[1] = t.y;
      d[2] = t.z;
    }
  }, [&] {
    std::vector<uint8_t> bytes(f.xyz.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = TristimulusByte(f.xyz[i]);
    return bytes;
  }, "not like for like: the model linearises with its monitor's gamma (1.8), ImageMagick by the sRGB curve; ");
}

void OurTristimulusToRGB(benchmark::State& state) {
  Fixture& f = TheFixture();
  {
    const uint8_t* s = f.rgb.data();
    for (size_t i = 0; i < kPixels; ++i, s += 3) {
      const Tristimulus t = ConvertPixelByMatrix(s[0], s[1], s[2]);
      f.xyz[i * 3] = t.x, f.xyz[i * 3 + 1] = t.y, f.xyz[i * 3 + 2] = t.z;
    }
  }
  RunOurs(state, "XYZ to sRGB", [&] {
    const int16_t* s = f.xyz.data();
    uint8_t* d = f.out.data();
    for (size_t i = 0; i < kPixels; ++i, s += 3, d += 3) {
      const Levels8 l = ScaleAndTransformColor(s[0], s[1], s[2]);
      d[0] = l.r;
      d[1] = l.g;
      d[2] = l.b;
    }
  }, [&] { return f.out; });
}

void OurRGBToGray(benchmark::State& state) {
  Fixture& f = TheFixture();
  const uint8_t* table = RGBToGrayTable();
  RunOurs(state, "Gray", [&] {
    const uint8_t* s = f.rgb.data();
    uint8_t* d = f.out.data();
    for (size_t i = 0; i < kPixels; ++i, s += 3) d[i] = table[ModelLuminance8(s[0], s[1], s[2])];
  }, [&] { return std::vector<uint8_t>(f.out.begin(), f.out.begin() + std::ptrdiff_t(kPixels)); });
}

// The same pixels as a MagickCore image, made afresh for every conversion
// (outside the timing) so that no copy of a shared pixel cache is timed.
Image* PeerImage(ColorspaceType space) {
  Fixture& f = TheFixture();
  ExceptionInfo* exception = AcquireExceptionInfo();
  Image* image = ConstituteImage(kWidth, kHeight, "RGB", CharPixel, f.rgb.data(), exception);
  if (image != nullptr && space != sRGBColorspace) TransformImageColorspace(image, space);
  DestroyExceptionInfo(exception);
  return image;
}

// The result on 0..255 as ours is compared: the three channels (XYZ, sRGB)
// or the grey; 16 bits a channel taken to 8.
std::vector<uint8_t> PeerResult(Image* image, ColorspaceType to) {
  const bool grey = to == GRAYColorspace;
  std::vector<uint16_t> words(kPixels * (grey ? 1 : 3));
  ExceptionInfo* exception = AcquireExceptionInfo();
  const bool read = ExportImagePixels(image, 0, 0, kWidth, kHeight, grey ? "I" : "RGB", ShortPixel, words.data(),
                                      exception) == MagickTrue;
  DestroyExceptionInfo(exception);
  if (!read) return {};
  std::vector<uint8_t> bytes(words.size());
  for (size_t i = 0; i < words.size(); ++i) bytes[i] = uint8_t((uint32_t(words[i]) * 255 + 32767) / 65535);
  return bytes;
}

void Magick(benchmark::State& state, const char* name, ColorspaceType from, ColorspaceType to) {
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Image* image = PeerImage(from);
    state.ResumeTiming();
    const double start = ProcessSeconds();
    TransformImageColorspace(image, to);
    const double s = ProcessSeconds() - start;
    state.SetIterationTime(s);
    total += s;
    TheFixture().peerSeconds[name].push_back(s);
    state.PauseTiming();
    std::vector<uint8_t>& result = TheFixture().peerResult[name];
    if (result.empty() && (to == XYZColorspace || to == sRGBColorspace || to == GRAYColorspace))
      result = PeerResult(image, to);
    DestroyImage(image);
    state.ResumeTiming();
  }
  Report(state, total, nullptr);
}

void MagickXYZ(benchmark::State& s) { Magick(s, "XYZ", sRGBColorspace, XYZColorspace); }
void MagickXYZToSRGB(benchmark::State& s) { Magick(s, "XYZ to sRGB", XYZColorspace, sRGBColorspace); }
void MagickGray(benchmark::State& s) { Magick(s, "Gray", sRGBColorspace, GRAYColorspace); }
void MagickLab(benchmark::State& s) { Magick(s, "Lab", sRGBColorspace, LabColorspace); }
void MagickCMYK(benchmark::State& s) { Magick(s, "CMYK", sRGBColorspace, CMYKColorspace); }

}  // namespace

// The peers first, so that each of ours has its ratio; medians of 10.
#define LUMI_COLOUR_BENCH(f) \
  BENCHMARK(f)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true)
LUMI_COLOUR_BENCH(MagickXYZ);
LUMI_COLOUR_BENCH(MagickXYZToSRGB);
LUMI_COLOUR_BENCH(MagickGray);
LUMI_COLOUR_BENCH(MagickLab);
LUMI_COLOUR_BENCH(MagickCMYK);
LUMI_COLOUR_BENCH(OurRGBToTristimulus);
LUMI_COLOUR_BENCH(OurTristimulusToRGB);
LUMI_COLOUR_BENCH(OurRGBToGray);
