// The one-page PDF export of a 12-megapixel photo-like picture (4000 x
// 3000), program against programs on the same JPEG file:
//   ours:   kqconvert photo.jpg photo.pdf (decode, RGB bands, JPEG at quality
//           index 6 inside ASCII85, the PDF around it);
//   peer:   djpeg photo.jpg | cjpeg -quality 93 -sample 1x1 > t.jpg, then
//           img2pdf t.jpg (the same decode and a JPEG of about the same
//           quality, no chroma subsampling, wrapped by img2pdf, which embeds
//           a JPEG as it is); ImageMagick's convert would do it in one step,
//           but Debian's security policy forbids it to write PDF.
// The peer's JPEG part alone (djpeg | cjpeg) and img2pdf alone are timed
// too. Each runs kRepetitions times, taking turns; the figures are medians
// of the child processes' processor time (user and system): <peer>_cpu_ms
// and x_cpu_<peer> (ours over the peer's, below 1 is less work), with the
// wall-clock times beside them. The headline, x_cpu, is ours over the JPEG
// work alone (djpeg | cjpeg): img2pdf's time is mostly its Python start-up,
// which would flatter ours; the label says so. load is the machine's load
// average as the runs end.
//
// Ascii85Overhead encodes the same picture in this process, into memory,
// with and without the ASCII85 filter in turns, in this thread's processor
// time: ascii85_extra is what the filter adds to the JPEG encode (at most
// 0.15 wanted).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/PhotoLike.h"
#include "bench/ThreadClock.h"
#include "jpeg/JPEGWriter.h"
#include "toolbox/Failure.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRepetitions = 11;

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

std::string Temp(const char* name) { return std::string("/tmp/lumi-pdf-bench-") + name; }

const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> photo = PhotoLike(kWidth, kHeight);
  return photo;
}

// The source JPEG, made once from the photo.
bool MakeSource() {
  static const bool made = [] {
    {
      std::ofstream out(Temp("photo.ppm"), std::ios::binary);
      out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      out.write(reinterpret_cast<const char*>(Photo().data()), std::streamsize(Photo().size()));
    }
    return std::system(("cjpeg -quality 95 " + Temp("photo.ppm") + " > " + Temp("photo.jpg")).c_str()) == 0;
  }();
  return made;
}

struct Times {
  std::vector<double> wall, cpu;
};

void TimeCommand(const std::string& command, bool& ok, Times& times) {
  const double before = ChildSeconds();
  const auto start = std::chrono::steady_clock::now();
  ok = ok && std::system(("sh -c '" + command + "' > /dev/null 2>&1").c_str()) == 0;
  times.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  times.cpu.push_back(ChildSeconds() - before);
}

void ExportPDF(benchmark::State& state) {
  bool ok = MakeSource();
  const std::string ours = std::string(LUMI_BIN_DIR) + "/kqconvert " + Temp("photo.jpg") + " " + Temp("ours.pdf");
  const std::string jpeg =
      "djpeg " + Temp("photo.jpg") + " | cjpeg -quality 93 -sample 1x1 > " + Temp("peer.jpg");
  const std::string wrap = "img2pdf " + Temp("peer.jpg") + " -o " + Temp("peer.pdf");
  const std::vector<std::string> peers = {jpeg + " && " + wrap, jpeg, wrap};
  const std::vector<std::string> labels = {"djpeg_cjpeg_img2pdf", "djpeg_cjpeg", "img2pdf"};
  for (auto _ : state) {
    Times mine;
    std::vector<Times> theirs(peers.size());
    for (int i = 0; i < kRepetitions && ok; ++i) {
      TimeCommand(ours, ok, mine);
      for (size_t p = 0; p < peers.size(); ++p) TimeCommand(peers[p], ok, theirs[p]);
    }
    if (!ok) break;
    state.SetIterationTime(Median(mine.cpu));
    state.counters["Mpx/s"] = kWidth * double(kHeight) / 1e6 / Median(mine.cpu);
    state.counters["wall_ms"] = Median(mine.wall) * 1e3;
    for (size_t p = 0; p < peers.size(); ++p) {
      state.counters[labels[p] + "_ms"] = Median(theirs[p].wall) * 1e3;
      state.counters[labels[p] + "_cpu_ms"] = Median(theirs[p].cpu) * 1e3;
      state.counters["x_cpu_" + labels[p]] = Median(mine.cpu) / Median(theirs[p].cpu);
    }
    state.counters["x_cpu"] = Median(mine.cpu) / Median(theirs[1].cpu);
    state.SetLabel("x_cpu: ours against the JPEG work alone (djpeg | cjpeg), without img2pdf's start-up");
    ReportLoad(state);
  }
  for (const char* name : {"ours.pdf", "peer.jpg", "peer.pdf"}) std::remove(Temp(name).c_str());
  if (!ok) state.SkipWithError("a run failed (are kqconvert, cjpeg, djpeg and img2pdf there?)");
}
BENCHMARK(ExportPDF)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Counts the bytes, keeps none: the encoders' own work is timed.
class CountingSink : public JPEGByteSink {
 public:
  void WriteBytes(uint32_t count, const void*) override { bytes += count; }
  size_t bytes = 0;
};

double Encode(bool ascii85, size_t& bytes) {
  InitFailureHandling();
  CountingSink sink;
  TJPEGWriter writer(sink);
  JPEGWriteRequest request;
  request.qualityIndex = 6;
  request.width = kWidth;
  request.height = kHeight;
  request.colours = 3;
  const double start = ThreadSeconds();
  FailureFrame frame;
  const bool done = frame.Try([&] {
    writer.WriteImage(request, ascii85);
    const size_t band = size_t(kWidth) * 3 * 64;
    for (size_t at = 0; at < Photo().size(); at += band)
      writer.WritePixels(Photo().data() + at, std::min(band, Photo().size() - at));
    writer.Finish();
  });
  frame.Catch();
  frame.Pop();
  bytes = sink.bytes;
  return done ? ThreadSeconds() - start : -1;
}

void Ascii85Overhead(benchmark::State& state) {
  Photo();
  for (auto _ : state) {
    std::vector<double> plain, wrapped;
    size_t plainBytes = 0, wrappedBytes = 0;
    for (int i = 0; i < kRepetitions; ++i) {
      plain.push_back(Encode(false, plainBytes));
      wrapped.push_back(Encode(true, wrappedBytes));
    }
    if (Median(plain) <= 0 || Median(wrapped) <= 0) {
      state.SkipWithError("the encoder failed");
      break;
    }
    state.SetIterationTime(Median(wrapped));
    state.counters["Mpx/s"] = kWidth * double(kHeight) / 1e6 / Median(wrapped);
    state.counters["jpeg_ms"] = Median(plain) * 1e3;
    state.counters["ascii85_extra"] = Median(wrapped) / Median(plain) - 1;
    state.counters["text_bytes_per_byte"] = double(wrappedBytes) / double(plainBytes);
    ReportLoad(state);
  }
}
BENCHMARK(Ascii85Overhead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
