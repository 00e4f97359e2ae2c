// One lookup table (brightness +20, contrast +30) applied as the program
// applies it, in megapixels per second: the Brightness/Contrast command
// performed on a document (result planes made, every tile mapped through the
// table, the tiles swapped into the document), over a 16.8-megapixel
// grayscale plane (4096 x 4096) and a 12-megapixel RGB document
// (4000 x 3000), each beside libvips' maplut of the same table (one band of it
// for each band of the image) over the same pixels held in memory, on one
// thread (VIPS_CONCURRENCY=1), in the same run.
// Both sides are timed in processor time of the whole process.
//
// Counters: MP/s (ours), vips_MP/s, and x_vips: how many times faster ours
// is. Each benchmark reports the median of 10 repetitions.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/PhotoLike.h"
#include "bench/imagedata/BenchMemory.h"
#include "bench/pixels/VipsPeer.h"
#include "framework/views/View.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/BrightnessContrast.h"

namespace {

constexpr int16_t kBrightness = 20, kContrast = 30, kPivot = 128;

struct Scene {
  int32_t height, width;
  ImageMode mode;
  TImageDocument* document = nullptr;
  TView* view = nullptr;
  std::vector<uint8_t> interleaved;  // the same pixels for vips
  bool ready = false;

  Scene(int32_t h, int32_t w, ImageMode m) : height(h), width(w), mode(m) {
    if (!StartMemoryForBenchmarks()) return;
    const int16_t channels = mode == kModeRGB ? 3 : 1;
    const std::vector<uint8_t> rgb = PhotoLike(width, height);
    const size_t pixels = size_t(width) * size_t(height);
    interleaved.resize(pixels * size_t(channels));
    FailureFrame frame;
    ready = frame.Try([&] {
      document = new TImageDocument;
      document->Initialize(nullptr, -1);
      document->SetImageAttributes({height, width}, mode, 8, channels, -108);
      document->AllocateChannels(false, false);
      std::vector<uint8_t> rows(pixels);
      ChannelPlanes planes;
      document->GetTargetChannelRefs(planes);
      for (int16_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < pixels; ++i)
          interleaved[i * size_t(channels) + size_t(c)] = rows[i] = rgb[i * 3 + size_t(c)];
        CopyPlaneRowsIn(*planes[c], {0, 0, height, width}, rows.data(), width);
      }
      view = new TView;
      view->InitView(document, nullptr, {0, 0}, {10, 10}, 0, 0);
    });
    frame.Catch();
    frame.Pop();
  }
  double Megapixels() const { return double(width) * double(height) / 1e6; }
};

Scene& Plane() {
  static Scene scene(4096, 4096, kModeGrayscale);
  return scene;
}

Scene& RGBDocument() {
  static Scene scene(3000, 4000, kModeRGB);
  return scene;
}

// Performs the command over the whole document, then lets it go: the
// document keeps the result, the command's planes (the old tiles) are freed.
bool PerformOnce(Scene& scene) {
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    auto* command = new TBrightnessContrastCommand;
    command->Init(scene.view, nullptr);
    command->SetSettings(kPivot, kBrightness, kContrast, false);
    command->DoIt();
    command->Free();
  });
  frame.Catch();
  frame.Pop();
  return ok;
}

void Compare(benchmark::State& state, Scene& scene) {
  if (!scene.ready) {
    state.SkipWithError("the document could not be made");
    return;
  }
  uint8_t table[256];
  BuildBrightnessContrastTable(kPivot, kBrightness, kContrast, false, table);
  // The command really maps the document: a sample before and after.
  uint8_t before = 0, after = 0;
  const PlaneRef& first = scene.document->GetChannelRef(0);
  CopyPlaneRowsOut(*first, {7, 9, 8, 10}, &before, 1);
  if (!PerformOnce(scene)) {
    state.SkipWithError("the command failed");
    return;
  }
  CopyPlaneRowsOut(*scene.document->GetChannelRef(0), {7, 9, 8, 10}, &after, 1);
  if (after != table[before]) {
    state.SkipWithError("the command did not map the document");
    return;
  }
  VipsPeer& vips = VipsPeer::Instance();
  void* image = nullptr;
  if (vips.available())
    image = scene.mode == kModeRGB ? vips.WrapRGB(scene.interleaved.data(), scene.width, scene.height)
                                   : vips.WrapGray(scene.interleaved.data(), scene.width, scene.height);
  double ours = 0, theirs = 0;
  bool compared = image != nullptr;
  for (auto _ : state) {
    double start = ProcessSeconds();
    if (!PerformOnce(scene)) {
      state.SkipWithError("the command failed");
      break;
    }
    const double mine = ProcessSeconds() - start;
    ours += mine;
    state.SetIterationTime(mine);
    if (compared) {
      start = ProcessSeconds();
      compared = vips.MapLut(image, table, scene.mode == kModeRGB ? 3 : 1);
      theirs += ProcessSeconds() - start;
    }
  }
  vips.Release(image);
  const double done = double(state.iterations()) * scene.Megapixels();
  state.counters["MP/s"] = done / ours;
  if (compared) {
    state.counters["vips_MP/s"] = done / theirs;
    state.counters["x_vips"] = theirs / ours;
  } else {
    state.SetLabel("no vips: " + vips.problem());
  }
}

void TableOverPlane(benchmark::State& state) { Compare(state, Plane()); }
void TableOverRGBDocument(benchmark::State& state) { Compare(state, RGBDocument()); }

void Configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

BENCHMARK(TableOverPlane)->Apply(Configure);
BENCHMARK(TableOverRGBDocument)->Apply(Configure);

}  // namespace
