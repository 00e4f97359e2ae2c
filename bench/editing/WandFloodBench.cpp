// The colour wand's click on a 12-megapixel photo at tolerance 32: the
// similarity of every pixel to the clicked one and the 4-connected region
// filled span by span from it, into a selection plane. Beside it, in the
// same run and from the same pixels, a plain scan-line flood fill written
// here: every channel within the tolerance of the clicked pixel, 4-connected,
// into a byte mask. Processor time, medians of 10 repetitions; the counters
// give megapixels per second and the peer's time over ours.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/PhotoLike.h"
#include "bench/imagedata/BenchMemory.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "editing/ColorWand.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int16_t kTolerance = 32;
// The click: inside the picture's smooth upper part.
constexpr int32_t kClickV = 200, kClickH = 1800;

struct Scene {
  TImageDocument* document = nullptr;
  std::vector<uint8_t> interleaved;
  bool ready = false;

  Scene() {
    if (!StartMemoryForBenchmarks()) return;
    interleaved = PhotoLike(kWidth, kHeight);
    FailureFrame frame;
    ready = frame.Try([&] {
      document = new TImageDocument;
      document->Initialize(nullptr, -1);
      document->InitializeImage(kHeight, kWidth, kModeRGB, 8, 72 << 16, 3, false);
      ChannelPlanes planes;
      document->GetTargetChannelRefs(planes);
      std::vector<uint8_t> rows(size_t(kWidth) * kHeight);
      for (int16_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = interleaved[i * 3 + size_t(c)];
        CopyPlaneRowsIn(*planes[c], document->BoundsRef(), rows.data(), kWidth);
      }
    });
    frame.Catch();
    frame.Pop();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The wand's click into a plane over the image; answers the pixels selected.
int64_t WandOnce(Scene& scene) {
  int64_t selected = -1;
  FailureFrame frame;
  frame.Try([&] {
    const MaskSourceRef source = MagicWandAtPoint(scene.document, 0b111, 0, kTolerance, false, true, false,
                                                  {kClickV, kClickH, kClickV + 1, kClickH + 1});
    PlaneRef plane = NewTiledPlane(scene.document->BoundsRef(), 8);
    source->RenderMaskInto(plane);
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight);
    CopyPlaneRowsOut(*plane, scene.document->BoundsRef(), mask.data(), kWidth);
    selected = 0;
    for (uint8_t m : mask) selected += m >= 128;
  });
  frame.Catch();
  frame.Pop();
  return selected;
}

// The peer: a plain scan-line flood fill over the interleaved pixels.
int64_t PlainFloodOnce(const std::vector<uint8_t>& rgb, std::vector<uint8_t>& mask) {
  mask.assign(size_t(kWidth) * kHeight, 0);
  const uint8_t* seed = &rgb[(size_t(kClickV) * kWidth + kClickH) * 3];
  const auto similar = [&](int32_t v, int32_t h) {
    const size_t i = size_t(v) * kWidth + size_t(h);
    if (mask[i] != 0) return false;
    const uint8_t* p = &rgb[i * 3];
    return std::abs(p[0] - seed[0]) <= kTolerance && std::abs(p[1] - seed[1]) <= kTolerance &&
           std::abs(p[2] - seed[2]) <= kTolerance;
  };
  struct Point {
    int32_t v, h;
  };
  std::vector<Point> stack{{kClickV, kClickH}};
  int64_t filled = 0;
  while (!stack.empty()) {
    const Point p = stack.back();
    stack.pop_back();
    if (!similar(p.v, p.h)) continue;
    int32_t left = p.h, right = p.h;
    while (left > 0 && similar(p.v, left - 1)) --left;
    while (right + 1 < kWidth && similar(p.v, right + 1)) ++right;
    std::fill(mask.begin() + ptrdiff_t(size_t(p.v) * kWidth + size_t(left)),
              mask.begin() + ptrdiff_t(size_t(p.v) * kWidth + size_t(right) + 1), uint8_t(255));
    filled += right - left + 1;
    for (const int32_t next : {p.v - 1, p.v + 1}) {
      if (next < 0 || next >= kHeight) continue;
      for (int32_t h = left; h <= right; ++h)
        if (similar(next, h) && (h == left || !similar(next, h - 1))) stack.push_back({next, h});
    }
  }
  return filled;
}

void WandClickFill(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.ready) {
    state.SkipWithError("the document could not be made");
    return;
  }
  std::vector<uint8_t> mask;
  double ours = 0, theirs = 0;
  int64_t wandPixels = 0, plainPixels = 0;
  for (auto _ : state) {
    double start = ProcessSeconds();
    wandPixels = WandOnce(scene);
    const double mine = ProcessSeconds() - start;
    if (wandPixels < 0) {
      state.SkipWithError("the wand failed");
      break;
    }
    ours += mine;
    state.SetIterationTime(mine);
    start = ProcessSeconds();
    plainPixels = PlainFloodOnce(scene.interleaved, mask);
    theirs += ProcessSeconds() - start;
  }
  const double megapixels = double(state.iterations()) * kWidth * kHeight / 1e6;
  state.counters["MP/s"] = megapixels / ours;
  state.counters["plain_MP/s"] = megapixels / theirs;
  state.counters["x_plain"] = theirs / ours;
  state.counters["wand_MPx_selected"] = double(wandPixels) / 1e6;
  state.counters["plain_MPx_selected"] = double(plainPixels) / 1e6;
}

BENCHMARK(WandClickFill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace
