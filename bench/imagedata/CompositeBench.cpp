// Compositing a 4096 x 4096 RGB layer with transparency onto another, in
// Normal and Multiply, single-threaded, in megapixels per second, beside
// libvips' composite2 ("over" and "multiply", VIPS_CONCURRENCY=1) on the same
// pixels interleaved as RGBA, timed in the same run; x_vips is how many times
// faster ours is. Both are timed in this process's processor time, so other
// work on the machine does not count (libvips computes on a worker thread of
// its own). Where pixman is at hand (the like-for-like peer: 8-bit integer
// arithmetic, as ours) the same layers are composited with its OVER and
// MULTIPLY; pixman works on premultiplied interleaved pixels, so both layers
// are converted to that form once, outside the timed loop, and x_pixman is
// how many times faster ours is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/imagedata/BenchMemory.h"
#include "bench/pixels/VipsCounters.h"
#include "imagedata/PlaneRows.h"

#if LUMI_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kPixels = size_t(kSide) * kSide;
constexpr LongRect kBounds{0, 0, kSide, kSide};

// Colour noise, and transparency that is mostly opaque with soft patches,
// as in a photo layer with feathered edges.
std::vector<uint8_t> Noise(std::mt19937& random, bool coverage) {
  std::vector<uint8_t> bytes(kPixels);
  for (size_t i = 0; i < kPixels; ++i) {
    const uint32_t r = random();
    bytes[i] = coverage ? ((r & 3) != 0 ? 255 : uint8_t(r >> 8)) : uint8_t(r >> 8);
  }
  return bytes;
}

struct Layers {
  // Channels 0-2 and the transparency (index 3), of both layers.
  std::vector<uint8_t> sourceRows[4], destinationRows[4];
  ChannelPlanes source, destination;
  PlaneRef sourceT, destinationT;
  std::vector<uint8_t> sourceRGBA, destinationRGBA;
  bool ready = false;

  Layers() {
    if (!StartMemoryForBenchmarks()) return;
    FailureFrame frame;
    ready = frame.Try([&] {
      std::mt19937 random(11);
      for (int c = 0; c < 4; ++c) {
        sourceRows[c] = Noise(random, c == 3);
        destinationRows[c] = Noise(random, c == 3);
      }
      for (int16_t c = 0; c < 3; ++c) {
        source[c] = NewTiledPlane(kBounds, 8);
        destination[c] = NewTiledPlane(kBounds, 8);
        CopyPlaneRowsIn(*source[c], kBounds, sourceRows[c].data(), kSide);
      }
      sourceT = NewTiledPlane(kBounds, 8);
      destinationT = NewTiledPlane(kBounds, 8);
      CopyPlaneRowsIn(*sourceT, kBounds, sourceRows[3].data(), kSide);
    });
    frame.Catch();
    frame.Pop();
    sourceRGBA = Interleave(sourceRows);
    destinationRGBA = Interleave(destinationRows);
  }

  static std::vector<uint8_t> Interleave(const std::vector<uint8_t> (&rows)[4]) {
    std::vector<uint8_t> rgba(kPixels * 4);
    for (size_t i = 0; i < kPixels; ++i)
      for (int c = 0; c < 4; ++c) rgba[4 * i + size_t(c)] = rows[c][i];
    return rgba;
  }

  // A layer as pixman holds it: 0xAARRGGBB, each colour premultiplied by the
  // transparency (rounded).
  static std::vector<uint32_t> Premultiplied(const std::vector<uint8_t> (&rows)[4]) {
    std::vector<uint32_t> pixels(kPixels);
    for (size_t i = 0; i < kPixels; ++i) {
      const uint32_t a = rows[3][i];
      auto pre = [&](int c) { return (uint32_t(rows[c][i]) * a + 127) / 255; };
      pixels[i] = (a << 24) | (pre(0) << 16) | (pre(1) << 8) | pre(2);
    }
    return pixels;
  }

  // The destination as it was before the last composite.
  void Restore() {
    for (int16_t c = 0; c < 3; ++c) CopyPlaneRowsIn(*destination[c], kBounds, destinationRows[c].data(), kSide);
    CopyPlaneRowsIn(*destinationT, kBounds, destinationRows[3].data(), kSide);
  }

  void Composite(BlendMode mode) {
    TTileIterator pieces;
    pieces.InitOnPlane(destination[0].Get(), kBounds, false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      TCompositeState state(piece);
      CompositeChannels(source, destination, sourceT, destinationT, mode, kModeRGB, 3, state, piece);
    }
  }
};

Layers& TheLayers() {
  static Layers layers;
  return layers;
}

void RunComposite(benchmark::State& state, BlendMode mode, const char* vipsMode) {
  Layers& layers = TheLayers();
  if (!layers.ready) return state.SkipWithError("the virtual memory did not start");
  VipsPeer& vips = VipsPeer::Instance();
  void* base = vips.available() ? vips.WrapRGBA(layers.destinationRGBA.data(), kSide, kSide) : nullptr;
  void* overlay = vips.available() ? vips.WrapRGBA(layers.sourceRGBA.data(), kSide, kSide) : nullptr;
  double ours = 0, theirs = 0;
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    FailureFrame frame;
    failed = !frame.Try([&] { layers.Restore(); });
    frame.Catch();
    frame.Pop();
    state.ResumeTiming();
    if (failed) break;
    double start = ProcessSeconds();
    FailureFrame run;
    failed = !run.Try([&] { layers.Composite(mode); });
    run.Catch();
    run.Pop();
    ours += ProcessSeconds() - start;
    if (failed) break;
    if (base != nullptr && overlay != nullptr) {
      start = ProcessSeconds();
      if (!vips.Composite2(base, overlay, vipsMode)) break;
      theirs += ProcessSeconds() - start;
    }
  }
  vips.Release(base);
  vips.Release(overlay);
  if (failed) return state.SkipWithError("the composite failed");
  const double megapixels = double(kPixels) * double(state.iterations()) / 1e6;
  ReportBesideVips(state, megapixels, ours, theirs);
#if LUMI_BENCH_PIXMAN
  // The peer on the same layers, converted before any timing.
  const std::vector<uint32_t> sourcePixels = Layers::Premultiplied(layers.sourceRows);
  const std::vector<uint32_t> destinationPixels = Layers::Premultiplied(layers.destinationRows);
  std::vector<uint32_t> target = destinationPixels;
  pixman_image_t* overlayImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                                          const_cast<uint32_t*>(sourcePixels.data()), kSide * 4);
  pixman_image_t* baseImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, target.data(), kSide * 4);
  const pixman_op_t op = mode == kBlendMultiply ? PIXMAN_OP_MULTIPLY : PIXMAN_OP_OVER;
  double pixman = 0;
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    std::copy(destinationPixels.begin(), destinationPixels.end(), target.begin());
    const double start = ProcessSeconds();
    pixman_image_composite32(op, overlayImage, nullptr, baseImage, 0, 0, 0, 0, 0, 0, kSide, kSide);
    pixman += ProcessSeconds() - start;
  }
  pixman_image_unref(overlayImage);
  pixman_image_unref(baseImage);
  state.counters["pixman_MP/s"] = megapixels / pixman;
  state.counters["x_pixman"] = pixman / ours;
#endif
}

void CompositeNormal(benchmark::State& state) { RunComposite(state, kBlendNormal, "over"); }
void CompositeMultiply(benchmark::State& state) { RunComposite(state, kBlendMultiply, "multiply"); }

}  // namespace

BENCHMARK(CompositeNormal)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(CompositeMultiply)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(10)->ReportAggregatesOnly(true);
