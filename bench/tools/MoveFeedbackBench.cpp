// The move tool's image feedback while a 2000 x 2000 selection of a
// 12-megapixel photo (4000 x 3000) is dragged at 1:1 across a 1920 x 1080
// window: each step brings the saved copy of the window's pixels up to the
// area around the dragged pixels (reading only what was not saved, giving
// back what the feedback left), composes the dragged pixels over it through
// the selection's mask and copies the result to the window, the work of one
// pointer step. Reported in steps (frames) per second, processor time of
// this thread; the aim is 60.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/ThreadClock.h"
#include "bench/imagedata/BenchMemory.h"
#include "bench/imagedata/GradientDocument.h"
#include "bench/imageviews/BenchWindow.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/gdi/BitmapBits.h"
#include "tools/MoveFeedback.h"
#include "imageviews/OffscreenBuffer.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int32_t kWindowWidth = 1920, kWindowHeight = 1080;
constexpr int32_t kSide = 2000;

struct Scene : GradientScene {
  ImageFeedbackBuffers buffers;
  LongRect dragged{200, 300, 200 + kSide, 300 + kSide};

  Scene() {
    Start(kHeight, kWidth, [&] {
      view->SetZoom(1, false);
      view->PrepareDisplay(true, false);
      // The window shows the view's picture.
      window = NewBenchmarkWindow(kWindowHeight, kWindowWidth);
      if (window == nullptr) RaiseFailure(kMemFullErr, 0);
      view->RenderImageRect({0, 0, kWindowHeight, kWindowWidth}, window->pixels, {0, 0});
      // An elliptical selection's mask over the dragged square.
      std::vector<uint8_t>& mask = buffers.mask;
      buffers.dragged = dragged;
      mask.assign(size_t(kSide) * kSide, 0);
      const double r = kSide / 2.0;
      for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
          const double dy = (y + 0.5 - r) / r, dx = (x + 0.5 - r) / r;
          mask[size_t(y) * kSide + size_t(x)] = dx * dx + dy * dy <= 1 ? 1 : 0;
        }
      // The dragged pixels as the feedback renders them once.
      TOffscreenBuffer* dragImage = NewOffscreenBuffer(dragged, 0, GetMainScreenDevice(), false);
      PortPixelRecord* pixels = dragImage->Lock();
      view->RenderImageRect(dragged.OffsetBackCopy(dragImage->Origin()), pixels, dragImage->Origin());
      dragImage->Unlock();
      std::vector<uint32_t> drawn(size_t(pixels->bitmapWidth) * size_t(pixels->bitmapHeight));
      GetBitmapBits(pixels->bitmap, LONG(drawn.size() * 4), drawn.data());
      buffers.drag.resize(size_t(kSide) * kSide);
      for (int32_t y = 0; y < kSide; ++y)
        std::copy_n(&drawn[size_t(y) * size_t(pixels->bitmapWidth)], kSide, &buffers.drag[size_t(y) * kSide]);
      dragImage->Free();
      buffers.work = NewOffscreenBuffer({0, 0, kWindowHeight, kWindowWidth}, 0, GetMainScreenDevice(), false);
    });
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_MoveFeedbackStep(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.ready) {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  const LongRect window{0, 0, kWindowHeight, kWindowWidth};
  LongPoint offset{0, 0};
  bool failed = false;
  for (auto _ : state) {
    // The pointer moves a few pixels a step, back and forth.
    offset = {(offset.v + 3) % 120, (offset.h + 4) % 160};
    const double start = ThreadSeconds();
    FailureFrame frame;
    failed = !frame.Try([&] { MoveFeedback::DrawImageStep(scene.buffers, scene.window, {0, 0}, window, offset); }) ||
             failed;
    frame.Catch();
    frame.Pop();
    state.SetIterationTime(ThreadSeconds() - start);
  }
  if (failed) state.SkipWithError("a step failed");
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MoveFeedbackStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);

}  // namespace
