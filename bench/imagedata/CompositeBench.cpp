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
// how many times faster ours is. Beside each ratio, how alike the two results
// are: psnr_pixman compares ours, premultiplied as pixman holds it, with
// pixman's pixels, and psnr_vips ours with vips's (999 where the bytes are the
// same). Beside Normal, copy_ms is the pace no composite should pass: the
// layer's four planes (its colours and transparency) copied with memcpy onto
// the other's four, tile by tile, into the very tiles the composite writes,
// restored before each copy as they are before each composite, so that both
// start from the same cache. Both read the layer and write the destination;
// the composite must read the destination too, the copy at most as far as
// the processor fetches a line before writing to it, so the copy touches no
// more bytes than the composite. Two copies are timed, memcpy of each whole tile and memcpy in
// 1 KiB pieces fetching 1 KiB ahead as the composite does, and copy_ms is
// the faster; x_copy is our time over it. touch_ms is the composite's own
// memory traffic with nothing computed: the layer's four planes and the
// destination's read and the destination overwritten, eight rows at once
// fetched ahead as the composite fetches them, and x_touch our time over
// it. The copies, the touch and the composite take turns in each
// repetition. load is the machine's load average as the benchmark ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/Psnr.h"
#include "bench/imagedata/BenchMemory.h"
#include "bench/imagedata/TouchRows.h"
#include "bench/pixels/VipsCounters.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileLock.h"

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

  // The destination's channels and transparency as they are now, interleaved.
  std::vector<uint8_t> ResultRGBA() const {
    std::vector<uint8_t> rows[4];
    for (int c = 0; c < 4; ++c) {
      rows[c].resize(kPixels);
      CopyPlaneRowsOut(c < 3 ? *destination[int16_t(c)] : *destinationT, kBounds, rows[c].data(), kSide);
    }
    return Interleave(rows);
  }

  // The destination as it was before the last composite.
  void Restore() {
    for (int16_t c = 0; c < 3; ++c) CopyPlaneRowsIn(*destination[c], kBounds, destinationRows[c].data(), kSide);
    CopyPlaneRowsIn(*destinationT, kBounds, destinationRows[3].data(), kSide);
  }

  // The layer's planes onto the destination's, a tile at a time, with
  // nothing but memcpy: a whole tile at once (glibc picks its instructions by
  // the size) or, when `ahead`, in 1 KiB pieces with both sides fetched 1 KiB
  // ahead, as the composite fetches its rows.
  void Copy(bool ahead) {
    constexpr size_t kPiece = 1024;
    TTileIterator pieces;
    pieces.InitOnPlane(destination[0].Get(), kBounds, false);
    TilePiece piece;
    while (pieces.Next(piece))
      for (int16_t c = 0; c < 4; ++c) {
        TTileReadLock from(c < 3 ? source[c].Get() : sourceT.Get(), piece);
        TTileWriteLock to(c < 3 ? destination[c].Get() : destinationT.Get(), piece);
        const size_t columns = size_t(piece.columns);
        if (from.RowStride() != piece.columns || to.RowStride() != piece.columns) {
          for (int16_t r = 0; r < piece.rows; ++r)
            std::memcpy(to.Pixels() + ptrdiff_t(r) * to.RowStride(), from.Pixels() + ptrdiff_t(r) * from.RowStride(),
                        columns);
          continue;
        }
        const size_t bytes = columns * size_t(piece.rows);
        if (!ahead) {
          std::memcpy(to.Pixels(), from.Pixels(), bytes);
          continue;
        }
        for (size_t at = 0; at < bytes; at += kPiece) {
          for (size_t line = 0; line < kPiece; line += 64) {
            __builtin_prefetch(from.Pixels() + at + kPiece + line);
            __builtin_prefetch(to.Pixels() + at + kPiece + line, 1);
          }
          std::memcpy(to.Pixels() + at, from.Pixels() + at, std::min(kPiece, bytes - at));
        }
      }
  }

  // The composite's memory traffic alone: the layer's planes read, the
  // destination's read and overwritten, all eight rows at once.
  void Touch(uint8_t keep) {
    TTileIterator pieces;
    pieces.InitOnPlane(destination[0].Get(), kBounds, false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      TTileReadLock f0(source[0].Get(), piece), f1(source[1].Get(), piece), f2(source[2].Get(), piece),
          f3(sourceT.Get(), piece);
      TTileWriteLock t0(destination[0].Get(), piece), t1(destination[1].Get(), piece),
          t2(destination[2].Get(), piece), t3(destinationT.Get(), piece);
      TTileLock* locks[8] = {&f0, &f1, &f2, &f3, &t0, &t1, &t2, &t3};
      const uint8_t* from[4] = {f0.Pixels(), f1.Pixels(), f2.Pixels(), f3.Pixels()};
      uint8_t* to[4] = {t0.Pixels(), t1.Pixels(), t2.Pixels(), t3.Pixels()};
      if (std::all_of(locks, locks + 8, [&](TTileLock* lock) { return lock->RowStride() == piece.columns; })) {
        TouchRows(from, to, size_t(piece.columns) * size_t(piece.rows), keep);
        continue;
      }
      for (int16_t r = 0; r < piece.rows; ++r) {
        const uint8_t* rowFrom[4];
        uint8_t* rowTo[4];
        for (int c = 0; c < 4; ++c) {
          rowFrom[c] = from[c] + ptrdiff_t(r) * locks[c]->RowStride();
          rowTo[c] = to[c] + ptrdiff_t(r) * locks[4 + c]->RowStride();
        }
        TouchRows(rowFrom, rowTo, size_t(piece.columns), keep);
      }
    }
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

// Zero, where the compiler cannot see it: the destination is read for it.
volatile uint8_t gKeep = 0;

// What the copy and the touch beside Normal are, at the head of the output.
const bool kCopyNoted = [] {
  benchmark::AddCustomContext("copy_ms",
                              "memcpy of the layer's four planes into the very tiles Normal writes, restored before "
                              "each as before each composite (same cache), the faster of whole tiles and 1 KiB "
                              "pieces fetched 1 KiB ahead; touch_ms: the same bytes read and overwritten with "
                              "nothing computed, as Normal reads and writes them");
  return true;
}();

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
  double ours = 0, theirs = 0, copies[2] = {0, 0}, touch = 0;
  bool failed = false;
  auto restore = [&] {
    state.PauseTiming();
    FailureFrame frame;
    failed = !frame.Try([&] { layers.Restore(); });
    frame.Catch();
    frame.Pop();
    state.ResumeTiming();
    return !failed;
  };
  for (auto _ : state) {
    if (mode == kBlendNormal) {
      // The copies first, so that the composite's result is the one compared.
      for (int way = 0; way < 3 && !failed; ++way) {
        if (!restore()) break;
        const double start = ProcessSeconds();
        FailureFrame run;
        failed = !run.Try([&] {
          if (way < 2) layers.Copy(way == 1);
          else layers.Touch(gKeep);
        });
        run.Catch();
        run.Pop();
        (way < 2 ? copies[way] : touch) += ProcessSeconds() - start;
      }
      if (failed) break;
    }
    if (!restore()) break;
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
  std::vector<uint8_t> result;
  {
    FailureFrame frame;
    failed = !frame.Try([&] { result = layers.ResultRGBA(); });
    frame.Catch();
    frame.Pop();
  }
  if (failed) return state.SkipWithError("the result could not be read");
  if (theirs > 0) {
    if (vips.OutputSize() == result.size()) state.counters["psnr_vips"] = PsnrCounter(result.data(), vips.Output(), result.size());
    else state.SetLabel("vips's result is not of bytes: not compared");
  }
  if (copies[0] > 0 && copies[1] > 0) {
    const double copy = std::min(copies[0], copies[1]);
    state.counters["copy_ms"] = copy * 1e3 / double(state.iterations());
    state.counters["x_copy"] = ours / copy;
    state.counters["touch_ms"] = touch * 1e3 / double(state.iterations());
    state.counters["x_touch"] = ours / touch;
  }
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
  // Ours in pixman's form: colours premultiplied, in its byte order.
  std::vector<uint8_t> ourPixels(kPixels * 4), theirPixels(kPixels * 4);
  for (size_t i = 0; i < kPixels; ++i) {
    const uint32_t a = result[4 * i + 3];
    auto pre = [&](int c) { return (uint32_t(result[4 * i + size_t(c)]) * a + 127) / 255; };
    const uint32_t ourPixel = (a << 24) | (pre(0) << 16) | (pre(1) << 8) | pre(2);
    std::memcpy(&ourPixels[4 * i], &ourPixel, 4);
  }
  std::memcpy(theirPixels.data(), target.data(), theirPixels.size());
  state.counters["psnr_pixman"] = PsnrCounter(ourPixels.data(), theirPixels.data(), ourPixels.size());
#endif
  ReportLoad(state);
}

void CompositeNormal(benchmark::State& state) { RunComposite(state, kBlendNormal, "over"); }
void CompositeMultiply(benchmark::State& state) { RunComposite(state, kBlendMultiply, "multiply"); }

}  // namespace

BENCHMARK(CompositeNormal)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(CompositeMultiply)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(10)->ReportAggregatesOnly(true);
