// Rendering thumbnails: planes reduced to the cache's size over the
// channel's background, laid out by kind; resampling kernels and maps; a
// failure part way leaves the cache as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/RenderCache.h"
#include "imagedata/document/Sheet.h"
#include "operations/filters/AreaFilters.h"
#include "operations/Resampling.h"
#include "operations/filters/ThumbnailReduction.h"
#include "tests/imagedata/DocumentDigest.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Renders small documents into a TRenderCache and compares its raw bytes with values computed by
// hand, then checks the resampling and convolution routines separately. Flat fills a document's
// channels with constants, so that reduction cannot alter them and the layout of the bytes can be
// checked exactly. CompositeOf supplies the planes for Render, and Bytes and Repeated give the
// actual and expected buffers. Both the preferences and the render cache services are global state
// that tests change, so TearDown resets them.
class ThumbnailRenderingTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    saved_ = CurrentPreferences();
    InstallThumbnailReduction();
  }
  void TearDown() override {
    CurrentPreferences() = saved_;
    // Fresh services also drop a reducePlane that a test replaced, whose captured locals no longer
    // exist by now.
    GetRenderCacheServices() = RenderCacheServices{};
    CommandTest::TearDown();
  }

  // A flat document whose channels are uniformly the values given.
  TImageDocument* Flat(ImageMode mode, std::initializer_list<int> values) {
    TImageDocument* document = Document(40, 60, false, mode);
    int16_t c = 0;
    // The values go to the composite channels in order, starting from channel 0.
    for (int value : values) document->GetCompositeChannelRef(c++)->FillAll(uint8_t(value));
    return document;
  }
  static ChannelPlanes CompositeOf(TImageDocument* document) {
    ChannelPlanes planes;
    document->GetLayeredImage()->GetCompositeChannels(planes);
    return planes;
  }
  static std::vector<uint8_t> Bytes(const TRenderCache& cache) {
    // Copies the bytes, so the result stays valid when the cache is rendered again.
    const auto* data = static_cast<const uint8_t*>(cache.Buffer()->data);
    return {data, data + GetHandleLogicalSize(cache.Buffer())};
  }
  // The bytes as a repeated pixel: every pixel of every plane as given.
  static std::vector<uint8_t> Repeated(std::vector<uint8_t> pixel, size_t count) {
    std::vector<uint8_t> all;
    for (size_t i = 0; i < count; ++i) all.insert(all.end(), pixel.begin(), pixel.end());
    return all;
  }

  PreferencesRecord saved_;
};

TEST_F(ThumbnailRenderingTest, EachModeAndChannelGivesItsKindAndLayout) {
  struct Case {
    const char* name;
    ImageMode mode;
    std::initializer_list<int> values;
    int16_t channel;
    bool inColour;
    int32_t kind;
    std::vector<uint8_t> perPixel;  // interleaved samples of one pixel, or the planes' values in turn
    bool planar;
  };
  const Case cases[] = {
      {"grey", kModeGrayscale, {77}, 0, false, kRenderGrey, {77}, false},
      {"rgb composite", kModeRGB, {10, 20, 30}, kRGBCompositeChannel, false, kRenderRGB, {10, 20, 30}, false},
      {"rgb channel", kModeRGB, {10, 20, 30}, 1, false, kRenderGrey, {20}, false},
      {"green in colour", kModeRGB, {10, 20, 30}, 1, true, kRenderInColour, {20, 0, 20, 0}, true},
      {"cmyk composite", kModeCMYK, {1, 2, 3, 4}, kCMYKCompositeChannel, false, kRenderCMYK, {1, 2, 3, 4}, false},
      {"lab composite", kModeLab, {200, 128, 90}, kLabCompositeChannel, false, kRenderLab, {200, 128, 90}, false},
      {"indexed", kModeIndexed, {5}, 0, false, kRenderIndexed, {5, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same RGB channel 1 appears twice in the table; only this preference turns the grey
    // rendering into the one in colour.
    CurrentPreferences().channelsDisplay = c.inColour ? 1 : 0;
    TImageDocument* document = Flat(c.mode, c.values);
    TRenderCache cache;
    // The size is given as height, then width: 4 rows of 6 make the 24 pixels counted below.
    ASSERT_FALSE(CatchAnyFailure([&] { cache.Render(CompositeOf(document), c.channel, {4, 6}, document); }).raised);
    EXPECT_TRUE(cache.IsValid());
    EXPECT_EQ(cache.Kind(), c.kind);
    EXPECT_EQ(cache.Height(), 4);
    EXPECT_EQ(cache.Width(), 6);
    std::vector<uint8_t> expected;
    // Planar kinds store one whole plane after another. For the indexed case that is 24 bytes of 5
    // followed by 72 zeros, while the interleaved RGB case repeats 10, 20, 30.
    if (c.planar) {
      for (uint8_t v : c.perPixel) expected.insert(expected.end(), 24, v);
    } else {
      expected = Repeated(c.perPixel, 24);
    }
    EXPECT_EQ(Bytes(cache), expected);
  }
}

TEST_F(ThumbnailRenderingTest, CmykOfAnotherInkSetIsMappedToTheDefaultRange) {
  TImageDocument* document = Flat(kModeCMYK, {0, 100, 200, 255});
  // The range has to be set before both the expected map and the rendering are made, as both
  // depend on it.
  document->GrayRange() = {50, 250};
  uint8_t map[256];
  document->GrayRange().BuildLevelMap(DefaultGrayRange(), map);
  TRenderCache cache;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 cache.Render(CompositeOf(document), kCMYKCompositeChannel, {2, 2}, document);
               }).raised);
  // The expected map comes from BuildLevelMap itself, so this checks that rendering applies it to
  // each of the four inks, not that the map's own numbers are right.
  EXPECT_EQ(Bytes(cache), Repeated({map[0], map[100], map[200], map[255]}, 4));
}

TEST_F(ThumbnailRenderingTest, LayersShowTheirTransparencyOverTheBackground) {
  TImageDocument* document = Document(40, 60, true);
  const SheetRef& layer = document->GetLayeredImage()->GetSheet(0);
  for (int16_t c = 0; c < 3; ++c) layer->GetColorRef(c, kLivePlanes)->FillAll(0);
  const PlaneRef& transparency = layer->GetTransparencyRef(kLivePlanes);
  ChannelPlanes planes;
  // The planes are fetched once, before the loop. Filling the transparency later must still show
  // in the renderings, so the planes have to be the layer's live ones.
  document->GetLayeredImage()->GetLayerChannels(0, planes);
  for (int t : {0, 128, 255}) {
    SCOPED_TRACE(t);
    transparency->FillAll(uint8_t(t));
    TRenderCache cache;
    ASSERT_FALSE(CatchAnyFailure([&] { cache.Render(planes, kRGBCompositeChannel, {3, 3}, document); }).raised);
    std::vector<uint8_t> pixel;
    for (int16_t c = 0; c < 3; ++c) {
      const int b = document->ChannelBackgroundValue(0, c);
      // Adding 127 rounds the division to nearest. With b = 255 and t = 128 the product term is
      // 32767 / 255 = 128, leaving 127; t = 0 leaves b and t = 255 leaves 0.
      pixel.push_back(uint8_t(b - (t * b + 127) / 255));  // black seen through t over b
    }
    EXPECT_EQ(Bytes(cache), Repeated(pixel, 9));
  }
  // Half the layer opaque black, half transparent: a dark left and a light
  // right side, each flat away from the edge between them.
  transparency->FillAll(0);
  // Columns 0..29 of 60 become opaque. At 12 pixels across, each covers 5 columns, so the edge
  // falls between pixels 5 and 6.
  transparency->FillRect({0, 0, 40, 30}, 255);
  TRenderCache cache;
  ASSERT_FALSE(CatchAnyFailure([&] { cache.Render(planes, 0, {4, 12}, document); }).raised);
  const std::vector<uint8_t> bytes = Bytes(cache);
  for (int v = 0; v < 4; ++v) {
    // A single channel gives one byte per pixel, so a row is 12 bytes long. Only the outermost
    // pixels are compared, as the reduction may soften those near the edge.
    EXPECT_EQ(bytes[size_t(v) * 12], 0);
    EXPECT_EQ(bytes[size_t(v) * 12 + 11], document->ChannelBackgroundValue(0, 0));
  }
}

TEST_F(ThumbnailRenderingTest, BitmapPlanesAreReducedToGreyFirst) {
  TImageDocument* document = Document(16, 16, false, kModeGrayscale);
  PlaneRef bits = Plane({0, 0, 16, 16}, 1);
  // Every other column set: half black.
  std::vector<uint8_t> rows(2 * 16, 0xAA);
  SetRows(*bits, {0, 0, 16, 16}, rows);
  ChannelPlanes planes;
  // The bitmap is not a channel of the document; it is handed to Render directly in the first
  // slot.
  planes[0] = bits;
  TRenderCache cache;
  ASSERT_FALSE(CatchAnyFailure([&] { cache.Render(planes, 0, {4, 4}, document); }).raised);
  // Each result pixel covers a 4 x 4 block with 8 bits set, and half of 255 rounds up to 128.
  EXPECT_EQ(Bytes(cache), std::vector<uint8_t>(16, 128));
}

TEST_F(ThumbnailRenderingTest, AFailurePartWayLeavesTheCacheAsItWas) {
  TImageDocument* document = Flat(kModeRGB, {10, 20, 30});
  TTrackedRenderCache cache;
  // This first rendering, of channel 1 at 2 x 3, is the state that both failures below must leave
  // in place.
  ASSERT_FALSE(CatchAnyFailure([&] { cache.Render(CompositeOf(document), 1, {2, 3}, document); }).raised);
  const MemoryHandle before = cache.Buffer();
  EXPECT_TRUE(cache.IsValidFor(document->GetCompositeChannelRef(1)));

  // The second plane is interrupted by user input; then a cancel comes
  // before anything was reduced.
  int reduced = 0;
  // The replacement captures this variable and the counter by reference, so the second run can
  // change the failure without installing it again.
  ErrorCode failure = kBackgroundInterruptedError;
  const auto reduce = GetRenderCacheServices().reducePlane;
  GetRenderCacheServices().reducePlane = [&](const PlaneRef& s, const PlaneRef& t, LongPoint size, uint8_t b, bool i) {
    // The first plane is still reduced properly, so the failure arrives when part of the new
    // rendering already exists.
    if (++reduced == 2) RaiseFailure(failure, 0);
    return reduce(s, t, size, b, i);
  };
  const CaughtFailure interrupted =
      CatchAnyFailure([&] { cache.Render(CompositeOf(document), kRGBCompositeChannel, {5, 5}, document); });
  EXPECT_EQ(interrupted.error, kBackgroundInterruptedError);
  // Starting the count at 1 makes the very next call the second one, so the failure comes at the
  // first plane.
  reduced = 1;
  failure = 0;
  const CaughtFailure cancelled = CatchAnyFailure([&] { cache.Render(CompositeOf(document), 0, {5, 5}, document); });
  // A cancel carries error 0, so the code alone cannot tell it from success and the raised flag
  // has to be checked as well.
  EXPECT_TRUE(cancelled.raised);
  EXPECT_EQ(cancelled.error, 0);
  EXPECT_TRUE(cache.IsValidFor(document->GetCompositeChannelRef(1)));
  // The handle, kind, width and bytes all still belong to the first rendering: 6 pixels of channel
  // 1's value 20, not the 5 x 5 that was asked for.
  EXPECT_EQ(cache.Buffer(), before);
  EXPECT_EQ(cache.Kind(), kRenderGrey);
  EXPECT_EQ(cache.Width(), 3);
  EXPECT_EQ(Bytes(cache), std::vector<uint8_t>(6, 20));

  // A composite rendering remembers no plane.
  GetRenderCacheServices().reducePlane = reduce;
  ASSERT_FALSE(CatchAnyFailure([&] { cache.Render(CompositeOf(document), kRGBCompositeChannel, {2, 3}, document); }).raised);
  // The cache is valid but tied to no single plane, so asking about channel 1 must say no even
  // though its values went into the composite.
  EXPECT_FALSE(cache.IsValidFor(document->GetCompositeChannelRef(1)));
  EXPECT_TRUE(cache.IsValid());
}

// Resampling.

TEST(ResampleKernelTest, KernelsHaveTheirWeights) {
  struct Case {
    int16_t mode;
    double ratio;
    std::vector<int16_t> phase0, phase16;
  };
  // The two rows given are the kernel at a whole pixel and half a pixel further on. As the ratio
  // shrinks from 1.0 to 0.5 the cubic widens from 4 taps to 6 and then 8, with a zero filling the
  // unused tap at phase 0 where the kernel is symmetric.
  const Case cases[] = {
      {kInterpolateLinear, 0.5, {16384, 0}, {8192, 8192}},
      {kInterpolateByRatio, 1.0, {0, 16384, 0, 0}, {-1536, 9728, 9728, -1536}},
      {kInterpolateByRatio, 0.8, {-706, 2077, 13642, 2077, -706, 0}, {0, -1489, 9681, 9681, -1489, 0}},
      {kInterpolateByRatio, 0.7, {-1229, 3655, 11532, 3655, -1229, 0}, {-362, -468, 9022, 9022, -468, -362}},
      {kInterpolateByRatio, 0.6, {-266, -903, 4522, 9678, 4522, -903, -266, 0}, {0, -944, 952, 8184, 8184, 952, -944, 0}},
      {kInterpolateByRatio, 0.5, {-768, 0, 4864, 8192, 4864, 0, -768, 0}, {-288, -864, 2144, 7200, 7200, 2144, -864, -288}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    const ResampleKernel& k = ResampleKernelFor(c.mode, c.ratio);
    ASSERT_EQ(size_t(k.taps), c.phase0.size());
    EXPECT_EQ(std::vector<int16_t>(k.weights, k.weights + k.taps), c.phase0);
    // Weights are stored phase after phase, taps values each, so phase 16 starts at 16 * taps.
    EXPECT_EQ(std::vector<int16_t>(k.weights + 16 * k.taps, k.weights + 17 * k.taps), c.phase16);
    for (int p = 0; p < 32; ++p) {
      int sum = 0;
      for (int t = 0; t < k.taps; ++t) sum += k.weights[p * k.taps + t];
      // Every phase has to add up to 16384, or a flat area would change brightness with its
      // position.
      EXPECT_EQ(sum, 16384) << "phase " << p;
    }
  }
  const ResampleKernel& cubic = ResampleKernelFor(kInterpolateByRatio, 1.0);
  // Phase 1 of the 4-tap kernel, 1/32 of a pixel along: the centre weight is about 0.99784 * 16384
  // = 16349.
  EXPECT_EQ(std::vector<int16_t>(cubic.weights + 4, cubic.weights + 8), (std::vector<int16_t>{-360, 16349, 407, -12}));
}

class ResampleTest : public PlaneTest {};

TEST_F(ResampleTest, RowsCopyAverageAndInterpolate) {
  const LongRect source{0, 0, 1, 40};
  PlaneRef from = Plane(source);
  Samples ramp(40);
  // Steps of 6 reach 39 * 6 = 234 at the last pixel, so the ramp fits 8 bits without clipping.
  for (int i = 0; i < 40; ++i) ramp[size_t(i)] = uint8_t(i * 6);
  SetRows(*from, source, ramp);
  auto resample = [&](int32_t width, int16_t mode) {
    PlaneRef to = Plane({0, 0, 1, width});
    EXPECT_FALSE(CatchAnyFailure([&] {
                   ResampleImageGeneral(from, to, source, {0, 0, 1, width}, mode, 0x7fffffff);
                 }).raised);
    return Rows(*to);
  };
  EXPECT_EQ(resample(40, kInterpolateByRatio), ramp);  // same size: a copy
  // One pixel: the whole span averaged.
  EXPECT_EQ(resample(1, kInterpolateByRatio), Samples{uint8_t((39 * 40 / 2 * 6 + 20) / 40)});
  EXPECT_EQ(resample(1, kInterpolateLinear), Samples{uint8_t((39 * 40 / 2 * 6 + 20) / 40)});
  // Nearest: the pixel under each centre.
  const Samples nearest = resample(10, kInterpolateNearest);
  // Four source pixels go to each result pixel, whose centre lies at 4j + 2.
  for (int j = 0; j < 10; ++j) EXPECT_EQ(nearest[size_t(j)], ramp[size_t(j * 4 + 2)]);
  // A reduction of a straight ramp stays a straight ramp inside.
  const Samples smooth = resample(10, kInterpolateByRatio);
  // Measured between pixel centres the position is 4j + 1.5, so j = 2 expects 9.5 * 6 = 57. The
  // two pixels at each end are left out because the kernel reads past the edge there.
  for (int j = 2; j < 8; ++j) EXPECT_NEAR(smooth[size_t(j)], (j * 4 + 1.5) * 6, 1.0) << j;
  // An enlargement keeps the ends.
  const Samples large = resample(100, kInterpolateByRatio);
  EXPECT_EQ(large.front(), 0);
  EXPECT_NEAR(large.back(), 234, 1);
}

TEST_F(ResampleTest, SharpeningReadsTheEdgeOrTheOutsideValueBeyondThePlane) {
  const LongRect bounds{0, 0, 6, 6};
  PlaneRef flat = Plane(bounds);
  flat->FillAll(100);
  PlaneRef out = Plane(bounds);
  // With -1 the edge pixels are repeated outwards, so a flat plane stays flat. The next call
  // passes 0 as the value outside instead.
  ASSERT_FALSE(CatchAnyFailure([&] { ConvolveBlock(flat, out, bounds, -1); }).raised);
  EXPECT_EQ(Rows(*out), Samples(36, 100));
  ASSERT_FALSE(CatchAnyFailure([&] { ConvolveBlock(flat, out, bounds, 0); }).raised);
  const Samples edged = Rows(*out);
  // Pixel (2, 2) is far enough in that the kernel does not reach the outside value.
  EXPECT_EQ(edged[2 * 6 + 2], 100);  // inside: untouched by the outside
  EXPECT_GT(edged[0], 100);          // a corner sharpened against the dark outside
}

}  // namespace
