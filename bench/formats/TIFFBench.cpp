// TIFF reading and writing, ours beside libtiff's tiffcp, program against
// program on the same files: a 12-megapixel photo-like RGB picture
// (4000 x 3000). Writing: kqtiff copies the uncompressed file into LZW,
// tiffcp does the same with -c lzw (no predictor) and -c lzw:2 (the
// differencing our LZW files use). Reading: both copy the LZW file into an
// uncompressed one (tiffcp -c none). Uncompressed: both copy the
// uncompressed file into another. Each program runs kRepetitions times, the
// programs taking turns. The time is the median processor time of the child
// processes (user and system, all threads: ours codes strips on several
// threads, tiffcp on one), so the work is compared like for like;
// <peer>_cpu_ms is the peer's, x_cpu_<peer> ours over the peer's (below 1
// is less work). The wall-clock times, what a user waits for, are beside
// them: wall_ms, <peer>_ms and x_<peer>.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/PhotoLike.h"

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

std::string Temp(const char* name) { return std::string("/tmp/lumi-tiff-bench-") + name; }

// The uncompressed and the LZW source files, made once.
bool MakeSources() {
  static const bool made = [] {
    const std::vector<uint8_t> photo = PhotoLike(kWidth, kHeight);
    {
      std::ofstream out(Temp("photo.ppm"), std::ios::binary);
      out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      out.write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
    }
    return std::system(("ppm2tiff -c none " + Temp("photo.ppm") + " " + Temp("none.tif")).c_str()) == 0 &&
           std::system((std::string(LUMI_BIN_DIR) + "/kqtiff copy " + Temp("none.tif") + " " + Temp("lzw.tif") +
                        " lzw")
                           .c_str()) == 0;
  }();
  return made;
}

struct Times {
  std::vector<double> wall, cpu;
};

void TimeCommand(const std::string& command, bool& ok, Times& times) {
  const double before = ChildSeconds();
  const auto start = std::chrono::steady_clock::now();
  ok = ok && std::system((command + " > /dev/null 2>&1").c_str()) == 0;
  times.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  times.cpu.push_back(ChildSeconds() - before);
}

void Compare(benchmark::State& state, const std::string& ours, const std::vector<std::string>& peers,
             const std::vector<std::string>& labels) {
  bool ok = MakeSources();
  for (auto _ : state) {
    Times mine;
    std::vector<Times> theirs(peers.size());
    for (int i = 0; i < kRepetitions && ok; ++i) {
      TimeCommand(ours, ok, mine);
      for (size_t p = 0; p < peers.size(); ++p) TimeCommand(peers[p], ok, theirs[p]);
    }
    if (ok) state.SetIterationTime(Median(mine.cpu));
    if (!ok) break;
    state.counters["Mpx/s"] = kWidth * double(kHeight) / 1e6 / Median(mine.wall);
    state.counters["wall_ms"] = Median(mine.wall) * 1e3;
    for (size_t p = 0; p < peers.size(); ++p) {
      state.counters[labels[p] + "_ms"] = Median(theirs[p].wall) * 1e3;
      state.counters["x_" + labels[p]] = Median(mine.wall) / Median(theirs[p].wall);
      state.counters[labels[p] + "_cpu_ms"] = Median(theirs[p].cpu) * 1e3;
      state.counters["x_cpu_" + labels[p]] = Median(mine.cpu) / Median(theirs[p].cpu);
    }
  }
  std::remove(Temp("out.tif").c_str());
  if (!ok) state.SkipWithError("a run failed (are kqtiff and libtiff-tools there?)");
}

void WriteLZW(benchmark::State& state) {
  const std::string kqtiff = std::string(LUMI_BIN_DIR) + "/kqtiff copy ";
  Compare(state, kqtiff + Temp("none.tif") + " " + Temp("out.tif") + " lzw",
          {"tiffcp -c lzw " + Temp("none.tif") + " " + Temp("out.tif"),
           "tiffcp -c lzw:2 " + Temp("none.tif") + " " + Temp("out.tif")},
          {"tiffcp_lzw", "tiffcp_lzw2"});
}
BENCHMARK(WriteLZW)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReadLZW(benchmark::State& state) {
  const std::string kqtiff = std::string(LUMI_BIN_DIR) + "/kqtiff copy ";
  Compare(state, kqtiff + Temp("lzw.tif") + " " + Temp("out.tif") + " none",
          {"tiffcp -c none " + Temp("lzw.tif") + " " + Temp("out.tif")}, {"tiffcp_none"});
}
BENCHMARK(ReadLZW)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void CopyUncompressed(benchmark::State& state) {
  const std::string kqtiff = std::string(LUMI_BIN_DIR) + "/kqtiff copy ";
  Compare(state, kqtiff + Temp("none.tif") + " " + Temp("out.tif") + " none",
          {"tiffcp -c none " + Temp("none.tif") + " " + Temp("out.tif")}, {"tiffcp_none"});
}
BENCHMARK(CopyUncompressed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
