// Decoding (2:1 and full chrominance) and encoding a 12-megapixel photo-like picture from memory (and
// encoding a grainy one, whose many coefficients weigh on the Huffman coder), in
// megapixels per second, beside libjpeg-turbo doing the same job in the same
// process from the same memory. Each figure is the median of kRepetitions
// runs, ours and the peer's taken in turn, in this thread's processor time;
// both encoders write into an output buffer kept from their last run. The program runs twice: first with
// libjpeg-turbo's SIMD, then (re-started with JSIMD_FORCENONE=1) without it.
// The counter x_turbo is our time over the peer's: below 1 we are faster.
// With LUMI_BENCH_PHOTOS=FOLDER its JPEG photos are encoded too
// (BM_EncodePhoto/NAME/INDEX), cropped off the grid they were coded on.
// BM_ForwardBlocks times the encoder's forward transform alone. The counter load is the machine's load average.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/PhotoFolder.h"
#include "bench/PhotoLike.h"
#include "jpeg/JPEGEncoderState.h"
#include "jpeg/JPEGReader.h"
#include "jpeg/JPEGWriter.h"
#include "toolbox/Failure.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;
constexpr int kRepetitions = 11;

bool PeerWithoutSIMD() {
  const char* v = std::getenv("JSIMD_FORCENONE");
  return v != nullptr && std::string(v) == "1";
}

// --- libjpeg-turbo, from and to memory ----------------------------------------

struct PeerError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void PeerFail(j_common_ptr c) {
  char text[JMSG_LENGTH_MAX];
  (*c->err->format_message)(c, text);
  std::fprintf(stderr, "libjpeg-turbo: %s\n", text);
  std::longjmp(reinterpret_cast<PeerError*>(c->err)->jump, 1);
}

// Decodes row by row into `row` (the way our reader is used); with `all`, keeps every row.
bool PeerDecode(const std::vector<uint8_t>& jpeg, bool smooth, std::vector<uint8_t>& row,
                std::vector<uint8_t>* all) {
  jpeg_decompress_struct c;
  PeerError err;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = PeerFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&c, TRUE);
  c.dct_method = JDCT_ISLOW;
  c.do_fancy_upsampling = smooth ? TRUE : FALSE;
  c.out_color_space = JCS_RGB;
  jpeg_start_decompress(&c);
  const size_t rowBytes = size_t(c.output_width) * 3;
  row.resize(rowBytes);
  if (all) all->resize(rowBytes * c.output_height);
  while (c.output_scanline < c.output_height) {
    JSAMPROW p = all ? all->data() + rowBytes * c.output_scanline : row.data();
    jpeg_read_scanlines(&c, &p, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

size_t PeerEncode(const std::vector<uint8_t>& pixels, int quality, bool subsample,
                  std::vector<uint8_t>& out, int width = kWidth, int height = kHeight) {
  jpeg_compress_struct c;
  PeerError err;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = PeerFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    return 0;
  }
  jpeg_create_compress(&c);
  out.resize(pixels.size());
  unsigned char* buffer = out.data();
  unsigned long size = static_cast<unsigned long>(out.size());
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.dct_method = JDCT_ISLOW;
  const int f = subsample ? 2 : 1;
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = f;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = const_cast<uint8_t*>(pixels.data()) + size_t(c.next_scanline) * size_t(width) * 3;
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  if (buffer != out.data()) {  // the buffer was too small and libjpeg made its own
    out.assign(buffer, buffer + size);
    std::free(buffer);
  }
  return size;
}

// --- Ours ------------------------------------------------------------------------

bool DecodeOurs(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& row) {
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
    return false;
  }
  return true;
}

// Into `out`, whose memory is kept from the last run (as the peer's is).
void EncodeOurs(const std::vector<uint8_t>& pixels, int index, std::vector<uint8_t>& out, int width = kWidth,
                int height = kHeight) {
  MemoryByteSink sink;
  out.clear();
  if (out.capacity() < pixels.size() / 4) out.reserve(pixels.size() / 4);
  sink.Data().swap(out);
  TJPEGWriter writer(sink);
  JPEGWriteRequest r;
  r.qualityIndex = index;
  r.width = int16_t(width);
  r.height = int16_t(height);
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
  sink.Data().swap(out);
}

// --- Measuring ----------------------------------------------------------------------

struct Fixture {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> grainy;
  std::vector<uint8_t> jpeg420;  // made by libjpeg-turbo at quality 90
  std::vector<uint8_t> jpeg444;  // the same with full chrominance
};

Fixture& TheFixture() {
  static Fixture f = [] {
    InitFailureHandling();
    Fixture x;
    x.pixels = PhotoLike(kWidth, kHeight);
    x.grainy = PhotoLike(kWidth, kHeight, 6);
    PeerEncode(x.pixels, 90, true, x.jpeg420);
    x.jpeg420.resize(PeerEncode(x.pixels, 90, true, x.jpeg420));
    PeerEncode(x.pixels, 90, false, x.jpeg444);
    x.jpeg444.resize(PeerEncode(x.pixels, 90, false, x.jpeg444));
    return x;
  }();
  return f;
}

// This thread's processor time: other work on a busy machine does not count.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
double Seconds(F&& f) {
  const double t0 = ThreadSeconds();
  f();
  return ThreadSeconds() - t0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times ours and the peer's in turn; reports our median as the iteration time.
template <typename Ours, typename Peer>
void Compare(benchmark::State& state, Ours&& ours, Peer&& peer, double megapixels = kMegapixels) {
  std::vector<double> a, b;
  for (auto _ : state) {
    for (int i = 0; i < kRepetitions; ++i) {
      a.push_back(Seconds(ours));
      b.push_back(Seconds(peer));
    }
    state.SetIterationTime(Median(a));
  }
  const double mine = Median(a), theirs = Median(b);
  state.counters["MP/s"] = megapixels / mine;
  state.counters["turbo_MP/s"] = megapixels / theirs;
  state.counters["x_turbo"] = mine / theirs;
  ReportLoad(state);
  state.SetLabel(PeerWithoutSIMD() ? "libjpeg-turbo without SIMD" : "libjpeg-turbo with SIMD");
}

double PSNR(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& src) {
  std::vector<uint8_t> row, all;
  if (!PeerDecode(jpeg, true, row, &all)) return 0;
  if (all.size() != src.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < src.size(); ++i) sum += double(int(all[i]) - int(src[i])) * (int(all[i]) - int(src[i]));
  return 10 * std::log10(255.0 * 255.0 / (sum / double(src.size())));
}

void BM_Decode420(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::vector<uint8_t> row;
  Compare(state, [&] { DecodeOurs(f.jpeg420, row); }, [&] { PeerDecode(f.jpeg420, false, row, nullptr); });
}
BENCHMARK(BM_Decode420)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_Decode444(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::vector<uint8_t> row;
  Compare(state, [&] { DecodeOurs(f.jpeg444, row); }, [&] { PeerDecode(f.jpeg444, false, row, nullptr); });
}
BENCHMARK(BM_Decode444)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void Encode(benchmark::State& state, const std::vector<uint8_t>& pixels, int index, int width = kWidth,
            int height = kHeight) {
  std::vector<uint8_t> ours;
  EncodeOurs(pixels, index, ours, width, height);
  const double target = PSNR(ours, pixels);
  // The libjpeg-turbo quality of equal PSNR, with the same chrominance sampling.
  const bool subsample = JPEGQualitySubsamples(index);
  std::vector<uint8_t> probe;
  int lo = 10, hi = 100;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    probe.resize(PeerEncode(pixels, mid, subsample, probe, width, height));
    if (PSNR(probe, pixels) >= target) hi = mid;
    else lo = mid + 1;
  }
  probe.resize(PeerEncode(pixels, lo, subsample, probe, width, height));
  std::vector<uint8_t> out;
  Compare(
      state, [&] { EncodeOurs(pixels, index, ours, width, height); },
      [&] { PeerEncode(pixels, lo, subsample, out, width, height); }, width * double(height) / 1e6);
  state.counters["PSNR"] = target;
  state.counters["bytes"] = double(ours.size());
  state.counters["turbo_quality"] = lo;
  state.counters["turbo_PSNR"] = PSNR(probe, pixels);
  state.counters["turbo_bytes"] = double(probe.size());
}

void BM_Encode(benchmark::State& state) { Encode(state, TheFixture().pixels, int(state.range(0))); }
BENCHMARK(BM_Encode)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_EncodeGrainy(benchmark::State& state) { Encode(state, TheFixture().grainy, int(state.range(0))); }

// The forward transform with its thresholds and quantisers alone
// (ForwardBlocks), over the luminance of the photo-like picture with the
// tables of quality index 2, called as the encoder calls it: 8 rows at a
// time, 16 blocks a call, the band copied first (not timed) so that it is in
// the cache as the encoder's is. No peer does this part alone.
void BM_ForwardBlocks(benchmark::State& state) {
  const Fixture& f = TheFixture();
  std::vector<uint8_t> luma(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < luma.size(); ++i)
    luma[i] = uint8_t((77 * f.pixels[3 * i] + 150 * f.pixels[3 * i + 1] + 29 * f.pixels[3 * i + 2] + 128) >> 8);
  static JPEGEncoderState e;
  e.quality = int32_t(JPEGQualityScale(2) * 65536);
  e.quantMax = 85;
  e.hMax = e.vMax = 2;
  e.quantCount = 2;
  SetUpQuantTables(e);
  FoldDCTScale(e);
  constexpr int kBlocksACall = 16;
  std::vector<uint8_t> band(size_t(kWidth) * 8);
  CodedBlock out[kBlocksACall];
  std::vector<double> times;
  uint64_t reached = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRepetitions; ++i) {
      double total = 0;
      for (int y = 0; y + 8 <= kHeight; y += 8) {
        std::copy_n(luma.data() + size_t(y) * kWidth, band.size(), band.data());
        total += Seconds([&] {
          for (int x = 0; x + 8 <= kWidth; x += 8 * kBlocksACall) {
            const int count = std::min(kBlocksACall, (kWidth - x) / 8);
            ForwardBlocks(band.data() + x, kWidth, size_t(count), e.forward[0], out);
            reached += out[0].reached;
          }
        });
      }
      times.push_back(total);
    }
    state.SetIterationTime(Median(times));
  }
  benchmark::DoNotOptimize(reached);
  state.counters["MP/s"] = kMegapixels / Median(times);
  ReportLoad(state);
}
BENCHMARK(BM_ForwardBlocks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A photo decoded from a JPEG lies on that file's 8 x 8 grid, which favours
// whichever encoder meets its old blocks: it is cropped by `shift` pixels at
// the left and top before either encodes it.
BenchPhoto OffTheGrid(const BenchPhoto& photo, int shift) {
  BenchPhoto cropped = photo;
  if (photo.width <= shift || photo.height <= shift) return cropped;
  cropped.width = photo.width - shift;
  cropped.height = photo.height - shift;
  cropped.rgb.resize(size_t(cropped.width) * size_t(cropped.height) * 3);
  for (int y = 0; y < cropped.height; ++y)
    std::memcpy(&cropped.rgb[size_t(y) * size_t(cropped.width) * 3],
                &photo.rgb[(size_t(y + shift) * size_t(photo.width) + size_t(shift)) * 3], size_t(cropped.width) * 3);
  return cropped;
}

// The photos of LUMI_BENCH_PHOTOS, off their grid, each at quality indexes 2
// and 6.
void RegisterPhotos() {
  for (const std::string& path : BenchPhotoPaths()) {
    for (int index : {2, 6}) {
      const std::string name = "BM_EncodePhoto/" + std::filesystem::path(path).filename().string() + "/" +
                               std::to_string(index);
      benchmark::RegisterBenchmark(name.c_str(), [path, index](benchmark::State& state) {
        InitFailureHandling();
        const BenchPhoto photo = OffTheGrid(ReadBenchPhoto(path), 3);
        if (photo.rgb.empty() || photo.width > 32767 || photo.height > 32767) {
          state.SkipWithError("djpeg cannot read the photo, or it is too large");
          for (auto _ : state) {
          }
          return;
        }
        Encode(state, photo.rgb, index, photo.width, photo.height);
      })->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    }
  }
}
BENCHMARK(BM_EncodeGrainy)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> again(argv, argv + argc);
  again.push_back(nullptr);
  RegisterPhotos();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("Peer: libjpeg-turbo %s\n", PeerWithoutSIMD() ? "without SIMD (JSIMD_FORCENONE=1)" : "with SIMD");
  std::fflush(stdout);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!PeerWithoutSIMD()) {
    // The second run: libjpeg-turbo reads the switch once, when it starts.
    setenv("JSIMD_FORCENONE", "1", 1);
    execv("/proc/self/exe", again.data());
    std::perror("re-starting without SIMD");
    return 1;
  }
  return 0;
}
