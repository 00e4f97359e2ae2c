// How long a mouse sample takes to reach the tracker's TrackMove: a feeder
// thread moves the pointer one pixel a millisecond (a 1,000 Hz mouse) and
// notes when each position was set; the mouse sampler records the pointer
// into its ring every 16 ms, and the tracking loop hands the ring's samples,
// smoothed, to a tracker (while the ring is empty it hands out the pointer
// itself). A position lasts one millisecond, so its sample was taken within
// a millisecond of its setting: the latency of a TrackMove is its time less
// the setting of the newest position it took. Measured with nothing else to
// do, and with every TrackMove redrawing a 1920 x 1080 window of a
// 12-megapixel document at the fitted zoom (a tracker whose feedback draws
// the whole image). The peer in the same run is the same loop polling the
// pointer itself instead of the ring: its samples are fresh, but the
// positions between two polls are lost ("kept" is the share of the
// pointer's positions that reached the tracker).
//
// Latency is waiting time, so it is measured on the wall clock (median and
// 99th percentile in milliseconds over 120 new positions a repetition); the
// redraw is the same work on both paths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/imagedata/BenchMemory.h"
#include "bench/imagedata/GradientDocument.h"
#include "bench/imageviews/BenchWindow.h"
#include "framework/commands/EventRecord.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/OffscreenPort.h"
#include "editing/MouseSampleRing.h"
#include "editing/MouseSampler.h"
#include "editing/MouseTracker.h"
#include "imageviews/RasterView.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int16_t kWindowWidth = 1920, kWindowHeight = 1080;
constexpr int kMovesPerRun = 120;
// The pointer runs along a row from here, one pixel a millisecond.
constexpr int kRow = 100;
constexpr int kPositions = 30000;

struct Scene : GradientScene {
  Scene() {
    Start(kHeight, kWidth, [&] {
      view->SetZoom(-3, false);
      view->PrepareDisplay(true, false);
      NewOffscreenPort(window, 32, {0, 0, kWindowHeight, kWindowWidth}, nullptr);
      SetCurrentPort(window);
      TheMouseSampleRing().SetUp();
      if (MouseSampler::Start(&TheMouseSampleRing()) != 0) RaiseFailure(kMemFullErr);
    });
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Moves the pointer along the row and notes when each position was set.
class Feeder {
 public:
  Feeder() : setAt_(kPositions) {
    thread_ = std::thread([this] {
      const Clock::time_point start = Clock::now();
      for (int x = 0; x < kPositions && !stop_; ++x) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(x));
        setAt_[size_t(x)] = Clock::now();
        last_ = x;
        SetCursorPos(x, kRow);
      }
    });
    while (last_ < 0) std::this_thread::yield();
  }
  ~Feeder() {
    stop_ = true;
    thread_.join();
  }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  Clock::time_point SetAt(int x) const { return setAt_[size_t(std::clamp(x, 0, kPositions - 1))]; }
  int Last() const { return last_; }

 private:
  std::vector<Clock::time_point> setAt_;
  std::atomic<bool> stop_{false};
  std::atomic<int> last_{-1};
  std::thread thread_;
};

struct TLatencyTracker : TMouseTracker {
  TLatencyTracker(Scene& scene, const Feeder& feeder, bool redraw, std::vector<double>& latencies,
                  std::vector<int>& positions)
      : scene(scene), feeder(feeder), redraw(redraw), latencies(latencies), positions(positions) {}

  // Each new position handed to the tracker counts; the loop also calls
  // TrackMove while the pointer rests.
  TMouseTracker* TrackMove(MouseSample&, MouseSample&, MouseSample& s, bool) override {
    const int x = useSampleRing ? TheMouseReaderState().lastSamplePoint.h : s.screenPoint.h;
    if (!positions.empty() && x == positions.back()) return this;
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - feeder.SetAt(x)).count());
    positions.push_back(x);
    if (redraw) scene.view->RenderImageRect({0, 0, kWindowHeight, kWindowWidth}, scene.window->pixels, {0, 0});
    return int(latencies.size()) >= kMovesPerRun ? nullptr : this;
  }

  Scene& scene;
  const Feeder& feeder;
  bool redraw;
  std::vector<double>& latencies;
  std::vector<int>& positions;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[at];
}

void Track(benchmark::State& state, bool useRing, bool redraw) {
  Scene& scene = TheScene();
  if (!scene.ready) {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  std::vector<double> all;
  double kept = 0;
  for (auto _ : state) {
    std::vector<double> latencies;
    std::vector<int> positions;
    {
      Feeder feeder;
      InjectMouseButton(VK_LBUTTON, true);
      auto* tracker = new TLatencyTracker(scene, feeder, redraw, latencies, positions);
      tracker->useSampleRing = useRing ? 1 : 0;
      tracker->hysteresis = {0, 0};
      EventRecord press;
      press.kind = kMouseDownEvent;
      press.ticks = GetTickCount() >> 4;
      press.where = {feeder.Last(), kRow};
      FailureFrame frame;
      const bool ok = frame.Try([&] {
        tracker->StartInView(scene.view, press, 0);
        RunTrackingLoop(tracker);
      });
      frame.Catch();
      frame.Pop();
      InjectMouseButton(VK_LBUTTON, false);
      if (!ok) {
        state.SkipWithError("tracking failed");
        return;
      }
    }
    all.insert(all.end(), latencies.begin(), latencies.end());
    if (positions.size() > 1)
      kept += double(positions.size() - 1) /
              double(std::max(1, *std::max_element(positions.begin(), positions.end()) -
                                    *std::min_element(positions.begin(), positions.end())));
  }
  state.counters["median_ms"] = Percentile(all, 0.5);
  state.counters["p99_ms"] = Percentile(all, 0.99);
  state.counters["kept"] = kept / double(state.iterations());
}

void BM_RingIdle(benchmark::State& state) { Track(state, true, false); }
void BM_RingWhileRedrawing(benchmark::State& state) { Track(state, true, true); }
void BM_PollingIdle(benchmark::State& state) { Track(state, false, false); }
void BM_PollingWhileRedrawing(benchmark::State& state) { Track(state, false, true); }

BENCHMARK(BM_RingIdle)->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollingIdle)->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingWhileRedrawing)->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollingWhileRedrawing)->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);

}  // namespace
