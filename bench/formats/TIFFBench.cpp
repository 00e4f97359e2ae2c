// TIFF reading and writing, ours beside libtiff's tiffcp, program against
// program on the same files: a 12-megapixel photo-like RGB picture
// (4000 x 3000), then the photos of LUMI_BENCH_PHOTOS (bench/PhotoFolder.h).
// Writing: kqtiff copies the uncompressed file into LZW, tiffcp does the
// same with -c lzw (no predictor) and -c lzw:2 (the differencing our LZW
// files use). Reading: both copy the LZW file into an uncompressed one
// (tiffcp -c none). Uncompressed: both copy the uncompressed file into
// another. Each program runs kRepetitions times, the programs taking turns.
// The time is the median processor time of the child processes (user and
// system, all threads: ours codes strips on several threads, tiffcp on
// one), so the work is compared like for like; <peer>_cpu_ms is the peer's,
// x_cpu_<peer> ours over the peer's (below 1 is less work). The wall-clock
// times, what a user waits for, are beside them: wall_ms, <peer>_ms and
// x_<peer>. Each peer writes strips of as many rows as ours (tiffcp -r, read
// from our output with tiffinfo), so that neither is timed with a layout the
// other does not write. same_<peer> is 1 when the two outputs hold the same pixels
// (tiffcmp -t), load the machine's load average. Every run works in a
// folder of its own under the temporary folder, removed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/PhotoFolder.h"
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

// This run's folder, made at the first use and removed as the program ends.
const std::string& Folder() {
  static const struct Made {
    std::string path;
    Made() {
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumi-tiff-bench-XXXXXX";
      if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~Made() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  } folder;
  return folder.path;
}

std::string Temp(const std::string& name) { return Folder() + "/" + name; }

// Picture 0 is the photo-like picture, 1 on the photos.
const std::vector<std::string>& Photos() {
  static const std::vector<std::string> paths = BenchPhotoPaths();
  return paths;
}

struct Source {
  bool made = false;
  std::string none, lzw, name;
  double megapixels = 0;
};

void WritePPM(const std::string& path, const uint8_t* rgb, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb), std::streamsize(size_t(width) * size_t(height) * 3));
}

// The uncompressed and the LZW source files of a picture, made once.
const Source& MakeSources(int64_t picture) {
  static std::map<int64_t, Source> sources;
  Source& s = sources[picture];
  if (s.made || Folder().empty()) return s;
  const std::string stem = "picture" + std::to_string(picture);
  const std::string ppm = Temp(stem + ".ppm");
  s.none = Temp(stem + "-none.tif");
  s.lzw = Temp(stem + "-lzw.tif");
  if (picture == 0) {
    WritePPM(ppm, PhotoLike(kWidth, kHeight).data(), kWidth, kHeight);
    s.megapixels = kWidth * double(kHeight) / 1e6;
  } else {
    const BenchPhoto photo = ReadBenchPhoto(Photos()[size_t(picture - 1)]);
    if (photo.rgb.empty()) return s;
    WritePPM(ppm, photo.rgb.data(), photo.width, photo.height);
    s.megapixels = photo.width * double(photo.height) / 1e6;
    s.name = photo.name;
  }
  s.made = std::system(("ppm2tiff -c none " + ppm + " " + s.none).c_str()) == 0 &&
           std::system((std::string(LUMI_BIN_DIR) + "/kqtiff copy " + s.none + " " + s.lzw + " lzw").c_str()) == 0;
  std::remove(ppm.c_str());
  return s;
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

// `ours` and each peer are commands with OUT where their output goes, and a
// peer's ROWS the rows per strip of ours.
std::string WithOutput(std::string command, const std::string& out, const std::string& rows = "") {
  command.replace(command.find("OUT"), 3, out);
  if (const size_t at = command.find("ROWS"); at != std::string::npos) command.replace(at, 4, rows);
  return command;
}

// The rows per strip of a TIFF file, as tiffinfo reports them; empty when
// it cannot tell.
std::string RowsPerStrip(const std::string& file) {
  std::string rows;
  if (FILE* pipe = popen(("tiffinfo " + file + " 2>/dev/null").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      const std::string text = line;
      const size_t at = text.find("Rows/Strip:");
      if (at == std::string::npos) continue;
      for (char c : text.substr(at + 11))
        if (c >= '0' && c <= '9') rows += c;
    }
    pclose(pipe);
  }
  return rows;
}

void Compare(benchmark::State& state, const Source& source, const std::string& ours,
             const std::vector<std::string>& peers, const std::vector<std::string>& labels) {
  bool ok = source.made;
  const std::string mineOut = Temp("ours.tif");
  for (auto _ : state) {
    Times mine;
    std::vector<Times> theirs(peers.size());
    std::string rows;
    for (int i = 0; i < kRepetitions && ok; ++i) {
      TimeCommand(WithOutput(ours, mineOut), ok, mine);
      if (rows.empty()) rows = RowsPerStrip(mineOut);
      ok = ok && !rows.empty();
      for (size_t p = 0; p < peers.size(); ++p)
        TimeCommand(WithOutput(peers[p], Temp(labels[p] + ".tif"), rows), ok, theirs[p]);
    }
    if (ok) state.SetIterationTime(Median(mine.cpu));
    if (!ok) break;
    state.counters["Mpx/s"] = source.megapixels / Median(mine.wall);
    state.counters["wall_ms"] = Median(mine.wall) * 1e3;
    for (size_t p = 0; p < peers.size(); ++p) {
      const std::string theirsOut = Temp(labels[p] + ".tif");
      state.counters[labels[p] + "_ms"] = Median(theirs[p].wall) * 1e3;
      state.counters["x_" + labels[p]] = Median(mine.wall) / Median(theirs[p].wall);
      state.counters[labels[p] + "_cpu_ms"] = Median(theirs[p].cpu) * 1e3;
      state.counters["x_cpu_" + labels[p]] = Median(mine.cpu) / Median(theirs[p].cpu);
      state.counters["same_" + labels[p]] =
          std::system(("tiffcmp -t " + mineOut + " " + theirsOut + " > /dev/null 2>&1").c_str()) == 0 ? 1 : 0;
      std::remove(theirsOut.c_str());
    }
  }
  std::remove(mineOut.c_str());
  ReportLoad(state);
  if (!source.name.empty()) state.SetLabel(source.name);
  if (!ok) state.SkipWithError("a run failed (are kqtiff, djpeg and libtiff-tools, with tiffinfo, there?)");
}

const std::string kKqtiff = std::string(LUMI_BIN_DIR) + "/kqtiff copy ";

void WriteLZW(benchmark::State& state) {
  const Source& s = MakeSources(state.range(0));
  Compare(state, s, kKqtiff + s.none + " OUT lzw", {"tiffcp -r ROWS -c lzw " + s.none + " OUT", "tiffcp -r ROWS -c lzw:2 " + s.none + " OUT"},
          {"tiffcp_lzw", "tiffcp_lzw2"});
}

void ReadLZW(benchmark::State& state) {
  const Source& s = MakeSources(state.range(0));
  Compare(state, s, kKqtiff + s.lzw + " OUT none", {"tiffcp -r ROWS -c none " + s.lzw + " OUT"}, {"tiffcp_none"});
}

void CopyUncompressed(benchmark::State& state) {
  const Source& s = MakeSources(state.range(0));
  Compare(state, s, kKqtiff + s.none + " OUT none", {"tiffcp -r ROWS -c none " + s.none + " OUT"}, {"tiffcp_none"});
}

void Pictures(benchmark::internal::Benchmark* b) {
  b->ArgName("picture")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  for (size_t i = 0; i <= Photos().size(); ++i) b->Arg(int64_t(i));
}

BENCHMARK(WriteLZW)->Apply(Pictures);
BENCHMARK(ReadLZW)->Apply(Pictures);
BENCHMARK(CopyUncompressed)->Apply(Pictures);

}  // namespace
