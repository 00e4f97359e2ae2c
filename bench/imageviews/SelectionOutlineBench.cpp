// One pass of the marching ants over the elliptical selection of a
// 12-megapixel document (4000 x 3000) drawn into a 1920 x 1080 window of
// 32-bit pixels: at the zoom that fits the window (1:3) and at 1:1 over the
// window's worth of the image's top-left, where the ellipse's edge runs.
// A full pass samples the selection into the edge bitmap and draws the
// pattern; an advance only XORs the change of pattern. Reported in
// milliseconds per pass (processor time of this thread) and megapixels of
// the window per second.
#include <benchmark/benchmark.h>

#include "bench/ThreadClock.h"
#include "bench/imagedata/BenchMemory.h"
#include "bench/imageviews/BenchWindow.h"
#include "imagedata/PlaneDrawingHooks.h"
#include "imagedata/TiledPlane.h"
#include "editing/SelectionShapes.h"
#include "imageviews/SelectionOutline.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int16_t kWindowWidth = 1920, kWindowHeight = 1080;

struct Scene {
  PlaneRef selection;
  DrawingPort* window = nullptr;
  bool ready = false;

  Scene() {
    if (!StartMemoryForBenchmarks()) return;
    FailureFrame frame;
    ready = frame.Try([&] {
      StartDrawingForBenchmarks();
      InstallPlaneDrawingHooks();
      const LongRect bounds{0, 0, kHeight, kWidth};
      selection = NewTiledPlane(bounds, 8);
      selection->FillAll(0);
      NewEllipseShape({100, 100, kHeight - 100, kWidth - 100})->RenderMask(selection, true);
      window = NewBenchmarkWindow(kWindowHeight, kWindowWidth);
    });
    frame.Catch();
    frame.Pop();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Pass(benchmark::State& state, ZoomFactor zoom, bool advance) {
  Scene& scene = TheScene();
  if (!scene.ready || scene.window == nullptr) {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  // The view of the image at the zoom, cut to the window.
  LongRect view{0, 0, kHeight, kWidth};
  view.ScaleByZoom(zoom);
  view = view.Intersect({0, 0, kWindowHeight, kWindowWidth});
  MaskOutlinePass pass{scene.selection.Get(), scene.selection->Bounds(), false, zoom, view, {0, 0}, 0, advance, true};
  bool drawn = true;
  if (advance) drawn = DrawMaskOutline(pass, nullptr);  // the edges the advances use
  pass.remake = !advance;
  int16_t phase = 0;
  for (auto _ : state) {
    pass.phase = phase;
    phase = int16_t((phase + 1) % kOutlinePhases);
    const double start = ThreadSeconds();
    FailureFrame frame;
    drawn = frame.Try([&] { drawn = DrawMaskOutline(pass, nullptr); }) && drawn;
    frame.Catch();
    frame.Pop();
    state.SetIterationTime(ThreadSeconds() - start);
  }
  if (!drawn) state.SkipWithError("the pass could not be drawn");
  const double shown = double(view.bottom - view.top) * double(view.right - view.left);
  state.counters["MP/s"] = benchmark::Counter(shown * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FullPassAtFit(benchmark::State& state) { Pass(state, -3, false); }
void BM_AdvanceAtFit(benchmark::State& state) { Pass(state, -3, true); }
void BM_FullPassAtOneToOne(benchmark::State& state) { Pass(state, 1, false); }
void BM_AdvanceAtOneToOne(benchmark::State& state) { Pass(state, 1, true); }

BENCHMARK(BM_FullPassAtFit)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);
BENCHMARK(BM_AdvanceAtFit)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);
BENCHMARK(BM_FullPassAtOneToOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);
BENCHMARK(BM_AdvanceAtOneToOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly(true);

}  // namespace
