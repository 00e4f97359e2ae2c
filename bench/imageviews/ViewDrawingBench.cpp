// Drawing a 12-megapixel RGB document (4000 x 3000) into a 1920 x 1080
// window of 32-bit pixels, as the image view redraws its whole visible area,
// at the zooms a person uses: the one that fits the window (1:3 here, 33 %),
// the reductions 1:16, 1:8, 1:4 and 1:2 (at 1:2 the picture fills the
// window), 1:1 and the enlargements 2:1, 3:1, 4:1, 8:1 and 16:1 (the view's
// zooms are whole factors only). Each redraw is scrolled one screen pixel
// from the last, so that every pixel of the window changes, as when a person
// zooms or scrolls. Reported in milliseconds per full redraw (the
// benchmark's time) and in megapixels of the window per second. Processor
// time of this thread.
//
// The BM_Shown... cases add the transfer to the X server as the program's
// display makes it (bench/imageviews/ScreenTransfer.h): the window's bitmap
// compared with the shared-memory image of what was sent last, the changed
// pixels copied into it, XShmPutImage and XSync, on the display that DISPLAY
// names (skipped without one). Their time is this thread's processor time
// for the redraw and the transfer; wall_ms adds the wait until the server
// has the pixels (its own processor time is not ours), of which sync_ms is
// spent in XSync; the rest of wall_ms beyond the processor time is time our
// thread was ready but not running (the machine's load). load is the
// machine's load average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/ThreadClock.h"
#include "bench/imagedata/BenchMemory.h"
#include "bench/imagedata/GradientDocument.h"
#include "bench/imageviews/BenchWindow.h"
#include "bench/imageviews/ScreenTransfer.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/gdi/Bitmap.h"
#include "imageviews/RasterView.h"
#include "imageviews/ZoomArithmetic.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int16_t kWindowWidth = 1920, kWindowHeight = 1080;

struct Scene : GradientScene {
  Scene() {
    Start(kHeight, kWidth, [&] {
      window = NewBenchmarkWindow(kWindowHeight, kWindowWidth);
    });
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One full redraw of the window at the zoom given, and with `shown` its
// transfer to the X server.
void Redraw(benchmark::State& state, int16_t zoom, bool shown) {
  Scene& scene = TheScene();
  if (!scene.ready || scene.window == nullptr) {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  ScreenTransfer* screen = shown ? ScreenTransfer::Open(kWindowWidth, kWindowHeight) : nullptr;
  Bitmap* surface = BitmapFromHandle(scene.window->pixels->bitmap);
  if (shown && (screen == nullptr || surface == nullptr || surface->Width() != kWindowWidth)) {
    state.SkipWithError("no X display to transfer to (set DISPLAY)");
    return;
  }
  if (screen != nullptr) screen->TakeWaitedSeconds();
  scene.view->SetZoom(zoom, false);
  scene.view->PrepareDisplay(true, false);
  const LongRect window{0, 0, kWindowHeight, kWindowWidth};
  bool failed = false;
  double wall = 0;
  int32_t scrolled = 0;
  for (auto _ : state) {
    scrolled ^= 1;
    const double start = ThreadSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    FailureFrame frame;
    failed = !frame.Try([&] { scene.view->RenderImageRect(window, scene.window->pixels, {0, scrolled}); });
    frame.Catch();
    frame.Pop();
    if (screen != nullptr) screen->Send(*surface);
    state.SetIterationTime(ThreadSeconds() - start);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  if (failed) state.SkipWithError("drawing failed");
  const LongPoint extent = scene.view->GetImageExtent();
  const double shownPixels = double(std::min<int32_t>(extent.v, kWindowHeight)) * std::min<int32_t>(extent.h, kWindowWidth);
  state.counters["MP/s"] = benchmark::Counter(shownPixels * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["zoom"] = zoom;
  if (screen != nullptr) {
    state.counters["wall_ms"] = wall * 1e3 / double(state.iterations());
    state.counters["sync_ms"] = screen->TakeWaitedSeconds() * 1e3 / double(state.iterations());
  }
  ReportLoad(state);
}

// The zoom that fits the picture into the window, as the view's fit
// command finds it.
int16_t FitZoom() { return FitZoomFor({kHeight, kWidth}, {kWindowHeight, kWindowWidth}, kMinZoom); }

struct ZoomCase {
  const char* name;
  int16_t zoom;  // 0: the fitting zoom
};

constexpr ZoomCase kZooms[] = {
    {"BM_RedrawAtFit", 0},           {"BM_RedrawAtOneToSixteen", -16}, {"BM_RedrawAtOneToEight", -8},
    {"BM_RedrawAtOneToFour", -4},    {"BM_RedrawAtOneToThree", -3},    {"BM_RedrawAtOneToTwo", -2},
    {"BM_RedrawAtOneToOne", 1},      {"BM_RedrawAtTwoToOne", 2},       {"BM_RedrawAtThreeToOne", 3},
    {"BM_RedrawAtFourToOne", 4},     {"BM_RedrawAtEightToOne", 8},     {"BM_RedrawAtSixteenToOne", 16},
};

[[maybe_unused]] const bool kRegistered = [] {
  for (bool shown : {false, true})
    for (const ZoomCase& c : kZooms)
      benchmark::RegisterBenchmark((shown ? "BM_Shown" + std::string(c.name + 9) : std::string(c.name)).c_str(),
                                   [zoom = c.zoom, shown](benchmark::State& state) {
                                     Redraw(state, zoom != 0 ? zoom : FitZoom(), shown);
                                   })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(11)
          ->ReportAggregatesOnly(true);
  return true;
}();

}  // namespace
