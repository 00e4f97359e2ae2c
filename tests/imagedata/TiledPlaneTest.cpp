// Tiled planes over the virtual memory: the tile grid, walking a rectangle
// tile by tile, and pixels written and read back through tile locks.
#include <gtest/gtest.h>

#include <vector>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TiledPlane.h"
#include "tests/imagedata/ScratchTestSupport.h"

namespace {

class TiledPlaneTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    StartVM(kTwoMiB, false);
    ASSERT_EQ(VMPageSize(), 16384);
  }
  PlaneRef Plane(const LongRect& bounds, int16_t depth = 8) {
    PlaneRef plane;
    auto caught = CatchAnyFailure([&] { NewTiledPlane(plane, bounds, depth); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return plane;
  }
  std::vector<TilePiece> Walk(const TTiledPlane* plane, const LongRect& rect) {
    std::vector<TilePiece> pieces;
    TTileIterator tiles;
    tiles.InitOnPlane(plane, rect, false);
    TilePiece piece;
    while (tiles.Next(piece)) pieces.push_back(piece);
    tiles.Finish();
    return pieces;
  }
};

TEST_F(TiledPlaneTest, GridOfTilesAndTheirBlocks) {
  PlaneRef plane = Plane({10, 20, 1010, 1020});
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->TileWidth(), 128);
  EXPECT_EQ(plane->TileHeight(), 128);
  EXPECT_EQ(plane->TilesAcross(), 8);
  EXPECT_EQ(plane->TilesDown(), 8);
  EXPECT_EQ(plane->BlockCount(), 64);
  EXPECT_EQ(plane->TileIndexAt(10, 20), 0);
  EXPECT_EQ(plane->TileIndexAt(10 + 128, 20 + 3 * 128 + 5), 8 + 3);
  LongRect last;
  plane->TileRect(63, last);
  EXPECT_EQ(last, (LongRect{10 + 7 * 128, 20 + 7 * 128, 1010, 1020}));  // clipped
  int16_t rows = 0;
  int32_t used = 0, stride = 0;
  plane->Tiles().Geometry(63, rows, used, stride);
  EXPECT_EQ(rows, 1000 - 7 * 128);
  EXPECT_EQ(used, 1000 - 7 * 128);
  EXPECT_EQ(stride, 128);
  EXPECT_EQ(plane->OffsetInTile(10 + 130, 20 + 129), 1 + 2 * 128);
  // An empty rectangle cannot be a plane.
  PlaneRef none;
  EXPECT_FAILURE(-1, NewTiledPlane(none, {0, 0, 0, 10}, 8));
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, WalkingARectangleGivesPiecesInsideSingleTiles) {
  PlaneRef plane = Plane({0, 0, 1000, 1000});
  ASSERT_EQ(plane->TileWidth(), 128);
  // From inside tile (0, 0) to inside tile (2, 2): cut first and last pieces, a full middle one.
  const std::vector<TilePiece> pieces = Walk(plane.Get(), {100, 120, 270, 290});
  ASSERT_EQ(pieces.size(), 9u);
  EXPECT_EQ(pieces[0].rect, (LongRect{100, 120, 128, 128}));
  EXPECT_EQ(pieces[0].rows, 28);
  EXPECT_EQ(pieces[0].columns, 8);
  EXPECT_EQ(pieces[4].rect, (LongRect{128, 128, 256, 256}));
  EXPECT_EQ(pieces[8].rect, (LongRect{256, 256, 270, 290}));
  int64_t area = 0;
  for (const TilePiece& p : pieces) {
    area += int64_t(p.rows) * p.columns;
    EXPECT_EQ(plane->TileIndexAt(p.rect.top, p.rect.left), plane->TileIndexAt(p.rect.bottom - 1, p.rect.right - 1));
  }
  EXPECT_EQ(area, 170 * 170);
  EXPECT_EQ(Walk(plane.Get(), {3, 4, 10, 20}).size(), 1u);
  EXPECT_TRUE(Walk(plane.Get(), {50, 50, 50, 80}).empty());
  const std::vector<TilePiece> whole = Walk(nullptr, {5, 6, 500, 700});
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].rows, 495);
}

TEST_F(TiledPlaneTest, PixelsWrittenThroughLocksReadBack) {
  PlaneRef plane = Plane({0, 0, 300, 400});
  plane->FillAll(7);
  EXPECT_EQ(plane->GetPixel(299, 399), 7);
  // Whole tiles become uniform; the cut pieces are written through locks.
  plane->FillRect({100, 100, 260, 300}, 200);
  EXPECT_EQ(plane->GetPixel(100, 100), 200);
  EXPECT_EQ(plane->GetPixel(259, 299), 200);
  EXPECT_EQ(plane->GetPixel(99, 100), 7);
  EXPECT_EQ(plane->GetPixel(260, 150), 7);
  EXPECT_EQ(plane->GetPixel(150, 300), 7);
  ASSERT_EQ(plane->TileWidth(), 136);  // tile (1, 1) covers rows 120-239 and columns 136-271
  ASSERT_EQ(plane->TileHeight(), 120);
  EXPECT_TRUE(plane->Tiles().Block(plane->TileIndexAt(130, 140)).IsUniform());
  EXPECT_FALSE(plane->Tiles().Block(plane->TileIndexAt(130, 130)).IsUniform());
  {
    TTileWriteLock lock(plane, 5, 6);
    uint8_t* p = lock.Pixels();
    p[0] = 1;
    p[lock.RowStride()] = 2;
  }
  EXPECT_EQ(LiveTileLockCount(), 0);
  EXPECT_EQ(plane->GetPixel(5, 6), 1);
  EXPECT_EQ(plane->GetPixel(6, 6), 2);
  EXPECT_EQ(plane->GetPixel(5, 7), 7);
  // A single-block plane answers its value everywhere; a one-bit plane reads bits.
  PlaneRef uniform;
  ASSERT_FALSE(CatchAnyFailure([&] { NewSingleBlockPlane(uniform, {0, 0, 1000, 1000}, 8, 99); }).raised);
  EXPECT_EQ(uniform->BlockCount(), 1);
  EXPECT_EQ(uniform->GetPixel(999, 3), 99);
  PlaneRef bits = Plane({0, 0, 16, 16}, 1);
  bits->FillAll(0x20);
  EXPECT_EQ(bits->GetPixel(0, 2), 255);
  EXPECT_EQ(bits->GetPixel(0, 3), 0);
  EXPECT_EQ(bits->GetPixel(3, 10), 255);
  ExpectConsistent();
}

}  // namespace
