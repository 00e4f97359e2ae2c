// Drawing a plane's outline into a 1-bit pixel record at a zoom, strip by
// strip, through the tile walk, row buffer and pixel routines the image data
// model hands the drawing layer.
#include <gtest/gtest.h>

#include <vector>

#include "framework/objects/RowBuffer.h"
#include "imagedata/PlaneDrawingHooks.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TiledPlane.h"
#include "tests/imagedata/ScratchTestSupport.h"
#include "toolbox/DisplayConversion.h"

namespace {

// A selection: a firmly selected rectangle with a one-sample hole, a weak
// (half-transparent) square and nothing elsewhere.
uint8_t Sample(int32_t v, int32_t h) {
  if (v == 400 && h == 300) return 0;
  if (v >= 100 && v < 700 && h >= 150 && h < 650) return 255;
  if (v >= 800 && v < 900 && h >= 800 && h < 900) return 60;
  return 0;
}

class PlaneDrawingTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    StartVM(kTwoMiB, false);
    ASSERT_FALSE(CatchAnyFailure([&] { plane_ = NewTiledPlane({0, 0, 1000, 1000}, 8); }).raised);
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
  }
  void TearDown() override {
    ThePlaneDrawingServices() = PlaneDrawingServices{};
    SetRowBuffer(nullptr, 0);
    plane_.Clear();
    ScratchTest::TearDown();
  }
  // Draws the view rectangle into a fresh 1-bit record and answers its rows.
  std::vector<uint8_t> Draw(const LongRect& view, int16_t zoom, const LongRect& source, int16_t mode = 0) {
    const int w = view.right - view.left, h = view.bottom - view.top;
    std::vector<uint8_t> bits(size_t(RowBytes(w) * h), 0xAA);
    PortPixelRecord record;
    record.baseAddress = bits.data();
    record.rowBytes = uint16_t(RowBytes(w) | kPixelRecordFlag);
    record.bounds = {0, 0, int16_t(h), int16_t(w)};
    record.pixelSize = 1;
    auto caught = CatchAnyFailure([&] { DrawPlaneIntoPortPixels(&record, view, plane_.Get(), mode, source, zoom); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return bits;
  }
  static int RowBytes(int width) { return (width + 15) / 16 * 2; }
  // Counts the bits that differ from the outline of what the view shows:
  // shown(v, h) is the view's sample, the outline its samples that count
  // (128 or more; for mode 1 any non-zero one) beside one that does not.
  template <class Shown>
  static int Wrong(const std::vector<uint8_t>& bits, const LongRect& view, int16_t mode, Shown shown) {
    auto counts = [&](int32_t v, int32_t h) {
      const uint8_t s = shown(v, h);
      return mode == 0 ? s >= 128 : s != 0;
    };
    const int w = view.right - view.left, rowBytes = RowBytes(w);
    int wrong = 0;
    for (int r = 0; r < view.bottom - view.top; ++r)
      for (int c = 0; c < w; ++c) {
        const int32_t v = view.top + r, h = view.left + c;
        const bool edge = counts(v, h) && (!counts(v - 1, h) || !counts(v + 1, h) || !counts(v, h - 1) ||
                                           !counts(v, h + 1));
        const bool set = (bits[size_t(r * rowBytes + c / 8)] & (0x80 >> (c & 7))) != 0;
        wrong += set != edge;
      }
    return wrong;
  }
  static int SetBits(const std::vector<uint8_t>& bits, const LongRect& view) {
    const int w = view.right - view.left, rowBytes = RowBytes(w);
    int set = 0;
    for (int r = 0; r < view.bottom - view.top; ++r)
      for (int c = 0; c < w; ++c) set += (bits[size_t(r * rowBytes + c / 8)] & (0x80 >> (c & 7))) != 0;
    return set;
  }
  // The plane's sample, 0 outside it.
  static uint8_t At(int32_t v, int32_t h) { return v < 0 || h < 0 || v >= 1000 || h >= 1000 ? 0 : Sample(v, h); }
  static int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

  PlaneRef plane_;
};

TEST_F(PlaneDrawingTest, OutlinesAtOneToOneReducedAndMagnifiedAcrossTiles) {
  const LongRect all = plane_->Bounds();
  // 1:1 over the selection's corner, across tile edges, and around the hole.
  for (const LongRect view : {LongRect{90, 140, 140, 200}, LongRect{380, 280, 420, 330}}) {
    const std::vector<uint8_t> bits = Draw(view, 1, all);
    EXPECT_EQ(Wrong(bits, view, 0, At), 0);
    EXPECT_GT(SetBits(bits, view), 0);
  }
  // Reduced 1:3: view sample (v, h) shows plane sample (3v, 3h).
  LongRect view{25, 40, 60, 80};
  std::vector<uint8_t> bits = Draw(view, 3, all);
  EXPECT_EQ(Wrong(bits, view, 0, [](int32_t v, int32_t h) { return At(3 * v, 3 * h); }), 0);
  EXPECT_GT(SetBits(bits, view), 0);
  // Magnified 4:1 from a view point inside a replicated block.
  view = {397, 598, 430, 641};
  bits = Draw(view, -4, all);
  EXPECT_EQ(Wrong(bits, view, 0, [](int32_t v, int32_t h) { return At(FloorDiv(v, 4), FloorDiv(h, 4)); }), 0);
  EXPECT_GT(SetBits(bits, view), 0);
  // Inside the selection, whose samples go on past the view, nothing is an edge.
  view = {200, 200, 240, 260};
  EXPECT_EQ(SetBits(Draw(view, 1, all), view), 0);
}

TEST_F(PlaneDrawingTest, WeakSamplesOutlineOnlyInTheSecondMode) {
  const LongRect all = plane_->Bounds();
  const LongRect view{790, 790, 820, 830};
  EXPECT_EQ(SetBits(Draw(view, 1, all, 0), view), 0);
  const std::vector<uint8_t> bits = Draw(view, 1, all, 1);
  EXPECT_EQ(Wrong(bits, view, 1, At), 0);
  EXPECT_GT(SetBits(bits, view), 0);
}

TEST_F(PlaneDrawingTest, StripsFollowTheRowBufferWithoutSeamsAndTheSourceLimitsWhatIsDrawn) {
  std::vector<uint8_t> shared(64 * 10);
  SetRowBuffer(shared.data(), shared.size());
  // 60 wide: strips of 640 / 62 - 2 = 8 rows, their seams inside the selection.
  const LongRect view{90, 100, 130, 160};
  const LongRect all = plane_->Bounds();
  EXPECT_EQ(Wrong(Draw(view, 1, all), view, 0, At), 0);
  EXPECT_FALSE(IsRowBufferBusy());
  // The source cuts the selection: its limit is an edge.
  const LongRect source{0, 0, 115, 1000};
  auto limited = [&](int32_t v, int32_t h) { return v < 115 ? At(v, h) : uint8_t(0); };
  const std::vector<uint8_t> bits = Draw(view, 1, source);
  EXPECT_EQ(Wrong(bits, view, 0, limited), 0);
  EXPECT_NE(bits[size_t((114 - 90) * 8 + 55 / 8)] & (0x80 >> (55 & 7)), 0);  // sample (114, 155)
  // A view wholly outside the source, and no plane at all: no bits.
  const LongRect below{300, 300, 305, 310};
  EXPECT_EQ(SetBits(Draw(below, 1, source), below), 0);
  const LongRect edge{95, 145, 110, 160};
  const std::vector<uint8_t> blank = [&] {
    PlaneRef none;
    std::swap(none, plane_);
    std::vector<uint8_t> result = Draw(edge, 1, all);
    std::swap(none, plane_);
    return result;
  }();
  EXPECT_EQ(SetBits(blank, edge), 0);
  // Without the pixel routines the call is not available.
  ThePlaneDrawingServices().convertStrip = nullptr;
  PortPixelRecord record;
  EXPECT_FAILURE(0x8001, DrawPlaneIntoPortPixels(&record, view, plane_.Get(), 0, source, 1));
  EXPECT_EQ(LiveTileLockCount(), 0);
}

}  // namespace
