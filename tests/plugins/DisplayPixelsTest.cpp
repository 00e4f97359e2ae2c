// Showing pixel maps: conversion to 24-bit rows and drawing into a port,
// in bands, with the requests the host refuses; render caches drawn framed
// into a port and copied out through it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/RenderCache.h"
#include "plugins/DisplayPixels.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/toolbox/DrawingPortFixture.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// A map over samples in memory: planar (plane after plane) or interleaved.
DisplayPixelMap MapOf(const std::vector<uint8_t>& samples, ImageMode mode, int32_t height, int32_t width,
                      int32_t channels, bool interleaved) {
  DisplayPixelMap map;
  map.mode = mode;
  map.bounds = {0, 0, height, width};
  map.baseAddr = samples.data();
  map.colBytes = interleaved ? channels : 1;
  map.rowBytes = interleaved ? width * channels : width;
  map.planeBytes = interleaved ? 1 : height * width;
  return map;
}

// Converted rows (blue, green, red; rows padded to 4 bytes).
std::vector<uint8_t> Tiled(const DisplayPixelMap& map, bool* accepted = nullptr) {
  const int32_t height = map.bounds.bottom - map.bounds.top, width = map.bounds.right - map.bounds.left;
  const int32_t rowBytes = (width * 24 + 31) / 32 * 4;
  std::vector<uint8_t> rows(size_t(rowBytes) * size_t(height), 0xEE);
  const bool ok = DisplayPixelsTiled(map, map.bounds, 0, 0, rows.data(), rowBytes);
  if (accepted != nullptr) *accepted = ok;
  return rows;
}

TEST(DisplayPixelsTest, ModesConvertToBlueGreenRed) {
  // Two pixels per map: the first pixel's samples, then the second's.
  struct Case {
    const char* name;
    ImageMode mode;
    int32_t channels;
    std::vector<uint8_t> first, second;
    std::vector<uint8_t> expected;  // blue, green, red of both, then the padding
  };
  const Case cases[] = {
      {"grey", kModeGrayscale, 1, {7}, {200}, {7, 7, 7, 200, 200, 200, 0xEE, 0xEE}},
      {"multichannel", kModeMultichannel, 1, {9}, {1}, {9, 9, 9, 1, 1, 1, 0xEE, 0xEE}},
      {"rgb", kModeRGB, 3, {10, 20, 30}, {255, 0, 128}, {30, 20, 10, 128, 0, 255, 0xEE, 0xEE}},
      {"cmyk without ink", kModeCMYK, 4, {255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 0, 0, 0, 0xEE, 0xEE}},
      {"lab white and black", kModeLab, 3, {255, 128, 128}, {0, 128, 128}, {255, 255, 255, 0, 0, 0, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> interleaved = c.first;
    interleaved.insert(interleaved.end(), c.second.begin(), c.second.end());
    EXPECT_EQ(Tiled(MapOf(interleaved, c.mode, 1, 2, c.channels, true)), c.expected);
    std::vector<uint8_t> planar;
    for (int32_t p = 0; p < c.channels; ++p) planar.insert(planar.end(), {c.first[size_t(p)], c.second[size_t(p)]});
    EXPECT_EQ(Tiled(MapOf(planar, c.mode, 1, 2, c.channels, false)), c.expected);
  }
}

TEST(DisplayPixelsTest, RequestsTheHostCannotShowAreRefused) {
  const std::vector<uint8_t> samples(4000, 50);
  std::vector<uint8_t> rows(4000 * 3);
  DisplayPixelMap map = MapOf(samples, kModeGrayscale, 1, 1000, 1, false);
  EXPECT_TRUE(DisplayPixelsTiled(map, map.bounds, 0, 0, rows.data(), 3000));
  map.version = 0;
  EXPECT_TRUE(DisplayPixelsTiled(map, map.bounds, 0, 0, rows.data(), 3000));
  map.version = 2;
  EXPECT_FALSE(DisplayPixelsTiled(map, map.bounds, 0, 0, rows.data(), 3000));
  map.version = 1;
  EXPECT_FALSE(DisplayPixels(map, map.bounds, 0, 32000));  // past the coordinate range
  map.mode = kModeIndexed;  // no indexed document in the active view
  EXPECT_FALSE(DisplayPixelsTiled(map, map.bounds, 0, 0, rows.data(), 3000));
  map.mode = kModeHSB;
  EXPECT_FALSE(DisplayPixelsTiled(map, map.bounds, 0, 0, rows.data(), 3000));
  map.mode = kModeGrayscale;
  EXPECT_FALSE(DisplayPixelsTiled(map, {0, 0, 1, 0}, 0, 0, rows.data(), 3000));
  EXPECT_FALSE(DisplayPixelsTiled(map, {0, 0, 2, 10}, 0, 0, rows.data(), 3000));  // beyond the map
}

TEST(DisplayPixelsTest, LargeRequestsGoInBandsAndStrips) {
  // More than one band of the shared buffer, and wider than a strip.
  const int32_t height = 1 + DisplayPixelsBandBytes() / 4 / 1024 * 2, width = 2500;
  std::vector<uint8_t> samples(size_t(height) * size_t(width));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7 + i / 3);
  const std::vector<uint8_t> rows = Tiled(MapOf(samples, kModeGrayscale, height, width, 1, false));
  const int32_t rowBytes = (width * 24 + 31) / 32 * 4;
  int wrong = 0;
  for (int32_t v = 0; v < height; ++v)
    for (int32_t h = 0; h < width; ++h)
      for (int c = 0; c < 3; ++c)
        wrong += rows[size_t(v) * size_t(rowBytes) + size_t(h) * 3 + size_t(c)] != samples[size_t(v) * size_t(width) + size_t(h)];
  EXPECT_EQ(wrong, 0);
}

class RenderCacheDrawingTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InitScreenDevice();
    InitDefaultAppPalette();
    port_ = NewTestOffscreenPort({0, 0, 40, 60});
    // The new port became current before it had its device context: it is
    // let go and made current again, so that its pen is selected there.
    SetCurrentPort(nullptr);
    SetScratchPort(port_);
    SetCurrentPort(port_);
    InstallDisplayPixels();
  }
  void TearDown() override {
    GetDisplayPixelsEntries() = DisplayPixelsEntries{};
    SetCurrentPort(nullptr);
    DisposePort(port_);
    SetScratchPort(nullptr);
    ShutdownAppPalettes();
    ShutdownDrawingPortCore();
    CommandTest::TearDown();
  }
  // A rendering of the kind whose every pixel is the samples given (planar
  // kinds: each plane uniformly its value).
  static void Store(TRenderCache& cache, int32_t kind, int16_t height, int16_t width, std::vector<uint8_t> values,
                    bool planar) {
    const size_t pixels = size_t(height) * size_t(width);
    MemoryHandle buffer = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { buffer = NewBudgetedHandle(int32_t(pixels * values.size())); }).raised);
    auto* bytes = static_cast<uint8_t*>(buffer->data);
    for (size_t p = 0; p < pixels; ++p)
      for (size_t c = 0; c < values.size(); ++c)
        (planar ? bytes[c * pixels + p] : bytes[p * values.size() + c]) = values[c];
    cache.StoreRendering(buffer, height, width, kind);
  }
  uint32_t At(int h, int v) const { return PortPixel(port_, h, v) & 0xFFFFFF; }

  DrawingPort* port_ = nullptr;
};

TEST_F(RenderCacheDrawingTest, DrawsFramedAtItsSizeAndTheStalePatternOtherwise) {
  TImageDocument* rgb = Document(10, 10, false);
  TRenderCache cache;
  Store(cache, kRenderRGB, 4, 6, {10, 20, 30}, false);
  cache.DrawInto({2, 3, 8, 11}, rgb);  // 6 x 8: the rendering's size inside the frame
  SavePortPng(port_, "render-cache-drawn");
  EXPECT_EQ(At(3, 2), 0x000000u);   // frame
  EXPECT_EQ(At(10, 7), 0x000000u);
  EXPECT_EQ(At(4, 3), 0x0A141Eu);   // inside
  EXPECT_EQ(At(9, 6), 0x0A141Eu);
  EXPECT_EQ(At(11, 8), 0xFFFFFFu);  // outside untouched
  EXPECT_TRUE(cache.IsValid());

  // One pixel larger: the rendering is let go, the inside shows the pattern.
  cache.DrawInto({20, 3, 27, 11}, rgb);
  SavePortPng(port_, "render-cache-stale");
  EXPECT_EQ(cache.Buffer(), nullptr);
  EXPECT_FALSE(cache.IsValid());
  int black = 0;
  for (int v = 21; v < 26; ++v)
    for (int h = 4; h < 10; ++h) black += At(h, v) == 0;
  EXPECT_GT(black, 0);  // the dark pattern, not the rendering's colour
  EXPECT_LT(black, 30);
  EXPECT_NE(At(4, 21), 0x0A141Eu);
}

TEST_F(RenderCacheDrawingTest, IndexedRenderingsNeedAnIndexedDocument) {
  TImageDocument* indexed = Document(10, 10, false, kModeIndexed);
  indexed->ColorTable()[5] = 200;         // red of entry 5
  indexed->ColorTable()[256 + 5] = 100;   // green
  indexed->ColorTable()[512 + 5] = 50;    // blue
  TRenderCache cache;
  Store(cache, kRenderIndexed, 3, 3, {5, 0, 0, 0}, true);
  cache.DrawInto({0, 0, 5, 5}, indexed);
  EXPECT_EQ(At(2, 2), 0xC86432u);
  TImageDocument* rgb = Document(10, 10, false);
  cache.DrawInto({0, 0, 5, 5}, rgb);  // converted to RGB since: let go
  EXPECT_EQ(cache.Buffer(), nullptr);
  EXPECT_NE(At(2, 2), 0xC86432u);
}

TEST_F(RenderCacheDrawingTest, ColourChannelsDrawTheirColourPlanesAndCopyOutPadsRows) {
  TImageDocument* rgb = Document(10, 10, false);
  TRenderCache cache;
  Store(cache, kRenderInColour, 2, 10, {20, 0, 20, 0}, true);
  cache.DrawInto({0, 0, 4, 12}, rgb);
  EXPECT_EQ(At(5, 1), 0x001400u);

  std::vector<uint8_t> rows(2 * 32 + 4, 0xEE);
  ASSERT_TRUE(cache.CopyOut({0, 0, 2, 10}, rgb, rows.data()));
  for (int v = 0; v < 2; ++v) {
    for (int h = 0; h < 10; ++h) {
      const uint8_t* p = &rows[size_t(v) * 32 + size_t(h) * 3];
      EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{0, 20, 0}));
    }
    EXPECT_EQ(rows[size_t(v) * 32 + 30], 0xEE);  // padding left alone
  }
  EXPECT_EQ(rows[64], 0xEE);
  EXPECT_FALSE(cache.CopyOut({0, 0, 3, 10}, rgb, rows.data()));  // another size: nothing left to copy
}

}  // namespace
