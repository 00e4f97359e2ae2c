// Paint strokes: dabs a second for soft paintbrushes of 9, 45 and 100
// pixels at 25 % spacing laid along rows of a 4096 x 4096 RGB image, and
// the time of one mouse sample of a 100-pixel brush with its display flush
// into a 1920 x 1080 window (a sample moves the pointer 6 pixels, a fast
// drag; the target is one 16 ms frame at the 99th percentile). No Debian
// library paints brush strokes, so there is no peer in the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/imagedata/BenchMemory.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/BrushList.h"
#include "painting/BrushPainters.h"
#include "painting/ComputedBrush.h"
#include "painting/StrokeApplier.h"
#include "pixels/DisplayHooks.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/StandardColorTables.h"
#include "editing/PaintTools.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr int16_t kWindowWidth = 1920, kWindowHeight = 1080;

struct Scene {
  TImageDocument* document = nullptr;
  TRasterView* view = nullptr;
  DrawingPort* window = nullptr;
  bool ready = false;

  Scene() {
    if (!StartMemoryForBenchmarks()) return;
    FailureFrame frame;
    ready = frame.Try([&] {
      InstallDisplayHooks();
      InitScreenDevice();
      InitStandardColorTables();
      document = new TImageDocument;
      document->Initialize(nullptr, -1);
      document->InitializeImage(kSide, kSide, kModeRGB, 8, 72 << 16, 3, true);
      view = new TRasterView;
      view->SetDocument(document);
      view->SetTargetChannels(0b111);
      view->SetZoom(1, false);
      view->PrepareDisplay(true, false);
      NewOffscreenPort(window, 32, {0, 0, kWindowHeight, kWindowWidth}, nullptr);
      SetCurrentPort(window);
    });
    frame.Catch();
    frame.Pop();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

struct Stroke {
  std::unique_ptr<TBrushTool> tool;
  TStrokeApplier* applier = nullptr;

  Stroke(Scene& scene, int16_t diameter) {
    GetBrushList().RemoveAll();
    auto brush = NewComputedBrush(diameter, 0);
    const int32_t id = brush->Id();
    GetBrushList().Append(std::move(brush));
    tool = std::make_unique<TBrushTool>(ToolDescription{}, id);
    FailureFrame frame;
    const bool ok = frame.Try([&] {
      PainterSetup setup{.command = 5010, .view = scene.view, .tool = tool.get()};
      applier = ChooseStrokeApplier(scene.view, NewPaintbrushPainter(setup), false);
      applier->StartStroke();
    });
    frame.Catch();
    frame.Pop();
    if (!ok) applier = nullptr;
  }
  ~Stroke() {
    if (applier != nullptr) applier->Free();
  }
};

LongPoint Px(int32_t v, int32_t h) { return {v << 5, h << 5}; }

void DabsPerSecond(benchmark::State& state) {
  Scene& scene = TheScene();
  const int16_t diameter = int16_t(state.range(0));
  Stroke stroke(scene, diameter);
  if (!scene.ready || stroke.applier == nullptr) {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  const int32_t step = std::max((diameter * 25 + 24) / 25 / 4, 1);  // pixels
  int32_t row = diameter, dabs = 0;
  for (auto _ : state) {
    // One row across the image.
    stroke.applier->BeginAt(Px(row, 0), 255, false);
    stroke.applier->LineTo(Px(row, kSide - 1), 255);
    dabs += (kSide - 1) / step + 1;
    row = row + diameter < kSide - diameter ? row + diameter : diameter;
  }
  state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(dabs) * diameter * diameter / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(DabsPerSecond)->Arg(9)->Arg(45)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

void SampleWithFlush(benchmark::State& state) {
  Scene& scene = TheScene();
  Stroke stroke(scene, 100);
  if (!scene.ready || stroke.applier == nullptr) {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  std::vector<double> times;
  int32_t h = 0, row = 200;
  stroke.applier->BeginAt(Px(row, h), 255, false);
  for (auto _ : state) {
    h += 6;
    if (h >= kWindowWidth - 50) {
      h = 0;
      row = row + 100 < kWindowHeight - 100 ? row + 100 : 200;
      stroke.applier->BeginAt(Px(row, h), 255, false);
    }
    const auto start = std::chrono::steady_clock::now();
    stroke.applier->LineTo(Px(row, h), 255);
    stroke.applier->FlushDisplay();
    // The view has no window here: the redraw of the painted area is done
    // into the offscreen window directly, as the flush does on screen.
    const LongRect painted{row - 90, h - 96, row + 90, h + 90};
    scene.view->RenderImageRect(scene.view->ImageToViewRect(painted), scene.window->pixels, {0, 0});
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  }
}
BENCHMARK(SampleWithFlush)->Iterations(600)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

}  // namespace
