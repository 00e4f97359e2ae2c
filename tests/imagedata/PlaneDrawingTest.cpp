// Drawing a plane into a pixel record at a zoom, strip by strip, through the
// tile walk and row buffer the image data model hands the drawing layer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/objects/RowBuffer.h"
#include "imagedata/PlaneDrawingHooks.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TiledPlane.h"
#include "tests/imagedata/ScratchTestSupport.h"
#include "toolbox/DisplayConversion.h"

namespace {

uint8_t Sample(int32_t v, int32_t h) { return uint8_t(v * 7 + h * 3); }

class PlaneDrawingTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    StartVM(kTwoMiB, false);
    ASSERT_FALSE(CatchAnyFailure([&] { NewTiledPlane(plane_, {0, 0, 1000, 1000}, 8); }).raised);
    TTileIterator tiles;
    tiles.InitOnPlane(plane_.Get(), plane_->Bounds(), false);
    TilePiece piece;
    while (tiles.Next(piece)) {
      TTileWriteLock lock(plane_, piece.rect.top, piece.rect.left);
      uint8_t* row = lock.Pixels();
      for (int32_t v = piece.rect.top; v < piece.rect.bottom; ++v, row += lock.RowStride())
        for (int32_t h = piece.rect.left; h < piece.rect.right; ++h) row[h - piece.rect.left] = Sample(v, h);
    }
    InstallPlaneDrawingHooks();
    PlaneDrawingServices& services = ThePlaneDrawingServices();
    // Plain pixel routines: replicate, and an 8-bit copy of the strip.
    services.magnifySamples = [](const uint8_t* in, int inStride, uint8_t* out, int outStride, int rows, int columns,
                                 int m, int phaseV, int phaseH) {
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) out[r * outStride + c] = in[(phaseV + r) / m * inStride + (phaseH + c) / m];
    };
    services.convertStrip = [this](const uint8_t* strip, int stride, int rows, int width, PortPixelRecord* record,
                                   int recordRow, int16_t mode) {
      modes_.push_back(mode);
      ++strips_;
      for (int c = 0; c < width + 2; ++c) borderSet_ += strip[c] != 0 || strip[(rows + 1) * stride + c] != 0;
      auto* base = static_cast<uint8_t*>(record->baseAddress);
      for (int r = 0; r < rows; ++r)
        std::memcpy(base + (recordRow + r) * (record->rowBytes & 0x3FFF), strip + (r + 1) * stride + 1, size_t(width));
    };
  }
  void TearDown() override {
    ThePlaneDrawingServices() = PlaneDrawingServices{};
    SetRowBuffer(nullptr, 0);
    plane_.Clear();
    ScratchTest::TearDown();
  }
  // Draws the view rectangle into a fresh 8-bit record and answers its pixels.
  std::vector<uint8_t> Draw(const LongRect& view, int16_t zoom, const LongRect& source) {
    const int w = view.right - view.left, h = view.bottom - view.top;
    std::vector<uint8_t> pixels(size_t(w * h), 0xAA);
    PortPixelRecord record;
    record.baseAddress = pixels.data();
    record.rowBytes = uint16_t(w | kPixelRecordFlag);
    record.bounds = {0, 0, int16_t(h), int16_t(w)};
    record.pixelSize = 8;
    auto caught = CatchAnyFailure([&] { DrawPlaneIntoPortPixels(&record, view, plane_.Get(), 3, source, zoom); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return pixels;
  }
  // Counts the record pixels that differ from what the view shows.
  template <class Expected>
  int Wrong(const std::vector<uint8_t>& pixels, const LongRect& view, Expected expected) {
    const int w = view.right - view.left;
    int wrong = 0;
    for (int r = 0; r < view.bottom - view.top; ++r)
      for (int c = 0; c < w; ++c) wrong += pixels[size_t(r * w + c)] != expected(view.top + r, view.left + c);
    return wrong;
  }

  PlaneRef plane_;
  std::vector<int16_t> modes_;
  int strips_ = 0;
  int borderSet_ = 0;
};

TEST_F(PlaneDrawingTest, OneToOneReducedAndMagnifiedAcrossTiles) {
  const LongRect all = plane_->Bounds();
  // 1:1 over a corner where four tiles meet.
  LongRect view{120, 110, 140, 150};
  EXPECT_EQ(Wrong(Draw(view, 1, all), view, [](int32_t v, int32_t h) { return Sample(v, h); }), 0);
  // Reduced 1:3: view sample (v, h) shows plane sample (3v, 3h).
  view = {30, 35, 60, 80};
  EXPECT_EQ(Wrong(Draw(view, 3, all), view, [](int32_t v, int32_t h) { return Sample(3 * v, 3 * h); }), 0);
  // Magnified 4:1 from a view point inside a replicated block.
  view = {509, 502, 530, 541};
  EXPECT_EQ(Wrong(Draw(view, -4, all), view, [](int32_t v, int32_t h) { return Sample(v / 4, h / 4); }), 0);
  EXPECT_EQ(borderSet_, 0);  // the strip's border stays clear
  EXPECT_EQ(modes_.back(), 3);
}

TEST_F(PlaneDrawingTest, TheSourceLimitsWhatIsDrawnAndStripsFollowTheRowBuffer) {
  std::vector<uint8_t> shared(64 * 10);
  SetRowBuffer(shared.data(), shared.size());
  const LongRect view{90, 100, 130, 160};  // 60 wide: strips of 640 / 62 - 2 = 8 rows
  const LongRect source{0, 0, 95, 1000};
  const std::vector<uint8_t> pixels = Draw(view, 1, source);
  EXPECT_EQ(strips_, 5);
  EXPECT_FALSE(IsRowBufferBusy());
  EXPECT_EQ(Wrong(pixels, view, [](int32_t v, int32_t h) { return v < 95 ? Sample(v, h) : uint8_t(0); }), 0);
  // A strip wholly outside the source is converted blank.
  const LongRect below{900, 0, 905, 10};
  EXPECT_EQ(Wrong(Draw(below, 1, source), below, [](int32_t, int32_t) { return uint8_t(0); }), 0);
  // No plane: blank strips.
  const LongRect inside{10, 10, 15, 20};
  const std::vector<uint8_t> blank = [&] {
    PlaneRef none;
    std::swap(none, plane_);
    std::vector<uint8_t> result = Draw(inside, 1, source);
    std::swap(none, plane_);
    return result;
  }();
  EXPECT_EQ(Wrong(blank, inside, [](int32_t, int32_t) { return uint8_t(0); }), 0);
  // Without the pixel routines the call is not available.
  ThePlaneDrawingServices().convertStrip = nullptr;
  PortPixelRecord record;
  EXPECT_FAILURE(0x8001, DrawPlaneIntoPortPixels(&record, view, plane_.Get(), 3, source, 1));
  EXPECT_EQ(LiveTileLockCount(), 0);
}

}  // namespace
