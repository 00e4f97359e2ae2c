// The composite cache of a 4000 x 3000 RGB document with five layers in
// mixed modes (normal, multiply, screen, overlay, difference), all with
// feathered transparency, built whole by EnsureComposite, in megapixels per
// second, beside libvips' composite of the same five images in the same
// modes over a transparent white base (VIPS_CONCURRENCY=1), in the same run;
// x_vips is how many times faster ours is. A second benchmark edits one
// pixel of the top layer and times the rebuild of the one tile it touched.
// Both are timed in this process's processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "bench/imagedata/BenchMemory.h"
#include "bench/pixels/VipsCounters.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
constexpr LongRect kBounds{0, 0, kHeight, kWidth};
constexpr int kLayers = 5;
constexpr BlendMode kModes[kLayers] = {kBlendNormal, kBlendMultiply, kBlendScreen, kBlendOverlay,
                                       kBlendDifference};
// libvips' names for the same modes, the base taking the first layer "over".
constexpr const char* kVipsModes[kLayers] = {"over", "multiply", "screen", "overlay", "difference"};

struct Document {
  TImageDocument* document = nullptr;
  // White with transparency 0, then each layer interleaved as RGBA.
  std::vector<uint8_t> rgba[kLayers + 1];
  bool ready = false;

  Document() {
    if (!StartMemoryForBenchmarks()) return;
    std::mt19937 random(5);
    rgba[0].assign(kPixels * 4, 255);
    for (size_t i = 0; i < kPixels; ++i) rgba[0][4 * i + 3] = 0;
    FailureFrame frame;
    ready = frame.Try([&] {
      document = new TImageDocument;
      document->Initialize(nullptr, -1);
      document->SetImageAttributes({kHeight, kWidth}, kModeRGB, 8, 3, -108);
      document->AllocateChannels(false, true);
      std::vector<uint8_t> rows(kPixels);
      for (int n = 0; n < kLayers; ++n) {
        SheetOptions options;
        options.blendMode = kModes[n];
        SheetRef layer;
        NewSheetFromOptions(layer, *document, options, true, false, false);
        std::vector<uint8_t>& interleaved = rgba[n + 1];
        interleaved.resize(kPixels * 4);
        for (int16_t c = 0; c < 4; ++c) {
          // Colour noise; transparency mostly opaque with soft patches.
          for (size_t i = 0; i < kPixels; ++i) {
            const uint32_t r = random();
            rows[i] = c < 3 || (r & 3) != 0 ? uint8_t(r >> 8) | (c == 3 ? 255 : 0) : uint8_t(r >> 8);
            interleaved[4 * i + size_t(c)] = rows[i];
          }
          const PlaneRef& plane = c < 3 ? layer->GetColorRef(c, kLivePlanes) : layer->GetTransparencyRef(kLivePlanes);
          CopyPlaneRowsIn(*plane, kBounds, rows.data(), kWidth);
        }
        document->GetLayeredImage()->InsertLayer(int16_t(n), layer, 0);
      }
      document->GetLayeredImage()->SetCurrentLayer(kLayers - 1, true);
    });
    frame.Catch();
    frame.Pop();
  }
};

Document& TheDocument() {
  static Document document;
  return document;
}

bool Run(const std::function<void()>& work) {
  FailureFrame frame;
  const bool ok = frame.Try(work);
  frame.Catch();
  frame.Pop();
  return ok;
}

void EnsureWholeComposite(benchmark::State& state) {
  Document& d = TheDocument();
  if (!d.ready) return state.SkipWithError("the document could not be made");
  TLayeredImage* image = d.document->GetLayeredImage();
  VipsPeer& vips = VipsPeer::Instance();
  std::vector<void*> images;
  if (vips.available())
    for (const std::vector<uint8_t>& pixels : d.rgba) images.push_back(vips.WrapRGBA(pixels.data(), kWidth, kHeight));
  const bool compareVips = vips.available() && std::find(images.begin(), images.end(), nullptr) == images.end();
  double ours = 0, theirs = 0;
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    image->InvalidateComposite();
    state.ResumeTiming();
    double start = ProcessSeconds();
    failed = !Run([&] { d.document->EnsureComposite(); });
    ours += ProcessSeconds() - start;
    if (failed) break;
    if (compareVips) {
      start = ProcessSeconds();
      if (!vips.Composite(images.data(), int(images.size()), kVipsModes)) break;
      theirs += ProcessSeconds() - start;
    }
  }
  for (void* i : images) vips.Release(i);
  if (failed) return state.SkipWithError("the composite failed");
  ReportBesideVips(state, double(kPixels) * double(state.iterations()) / 1e6, ours, theirs);
}

// One pixel of the top layer changes, in a tile in the middle of the image.
void RebuildOneTile(benchmark::State& state) {
  Document& d = TheDocument();
  if (!d.ready) return state.SkipWithError("the document could not be made");
  TLayeredImage* image = d.document->GetLayeredImage();
  if (!Run([&] { d.document->EnsureComposite(); })) return state.SkipWithError("the composite failed");
  const PlaneRef& red = image->GetSheet(kLayers - 1)->GetColorRef(0, kLivePlanes);
  const LongRect pixel{1500, 2000, 1501, 2001};
  double seconds = 0;
  int32_t pieces = 0;
  uint8_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool edited = Run([&] {
      red->FillRect(pixel, value++);
      d.document->InvalidateChannelsInRect(ChannelMask(0), pixel);
    });
    const int32_t before = image->CompositePiecesBuilt();
    state.ResumeTiming();
    if (!edited) return state.SkipWithError("the edit failed");
    const double start = ProcessSeconds();
    if (!Run([&] { d.document->EnsureComposite(); })) return state.SkipWithError("the composite failed");
    seconds += ProcessSeconds() - start;
    pieces += image->CompositePiecesBuilt() - before;
  }
  const double iterations = double(state.iterations());
  state.counters["us/rebuild"] = seconds * 1e6 / iterations;
  state.counters["tiles/rebuild"] = pieces / iterations;
}

}  // namespace

BENCHMARK(EnsureWholeComposite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(RebuildOneTile)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(10)->ReportAggregatesOnly(true);
