// Tiled planes over the virtual memory: the tile grid, walking a rectangle
// tile by tile, pixels through tile locks, fills, content and clear tests,
// copies between depths, views, swaps and tile markers.
#include <gtest/gtest.h>

#include <vector>

#include "imagedata/ScratchFile.h"
#include "imagedata/TileSet.h"
#include "toolbox/FileErrors.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace {

class TiledPlaneTest : public PlaneTest {
 protected:
  // Collects the pieces in the order the iterator gives them. Without a plane there is no grid to
  // cut along, so the rectangle comes back as one piece.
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
  // Indices run along a tile row first. Row 138 lies 128 below the top, in tile row 1, and column
  // 409 lies 389 from the left, in tile column 3, so the index is 1 * 8 + 3 = 11.
  EXPECT_EQ(plane->TileIndexAt(10 + 128, 20 + 3 * 128 + 5), 8 + 3);
  LongRect last;
  plane->TileRect(63, last);
  EXPECT_EQ(last, (LongRect{10 + 7 * 128, 20 + 7 * 128, 1010, 1020}));  // clipped
  int16_t rows = 0;
  int32_t used = 0, stride = 0;
  plane->Tiles().Geometry(63, rows, used, stride);
  // The last tile holds only the remaining 104 rows and 104 bytes of each row, but its stride
  // stays that of a full tile.
  EXPECT_EQ(rows, 1000 - 7 * 128);
  EXPECT_EQ(used, 1000 - 7 * 128);
  EXPECT_EQ(stride, 128);
  // Row 130 of the plane is row 2 of its tile and column 129 is column 1, which gives 2 * 128 + 1
  // = 257.
  EXPECT_EQ(plane->OffsetInTile(10 + 130, 20 + 129), 1 + 2 * 128);
  // An empty rectangle cannot be a plane.
  PlaneRef none;
  EXPECT_FAILURE(-1, none = NewTiledPlane({0, 0, 0, 10}, 8));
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
    // Bottom and right are exclusive, so the last pixel is one less in each direction. First and
    // last pixel in the same tile means that the piece crosses no tile edge.
    EXPECT_EQ(plane->TileIndexAt(p.rect.top, p.rect.left), plane->TileIndexAt(p.rect.bottom - 1, p.rect.right - 1));
  }
  // A lost or doubled piece would change the sum of the areas.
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
  // The last pixel inside the filled rectangle; rows from 260 and columns from 300 must keep their
  // 7.
  EXPECT_EQ(plane->GetPixel(259, 299), 200);
  EXPECT_EQ(plane->GetPixel(99, 100), 7);
  EXPECT_EQ(plane->GetPixel(260, 150), 7);
  EXPECT_EQ(plane->GetPixel(150, 300), 7);
  ASSERT_EQ(plane->TileWidth(), 136);  // tile (1, 1) covers rows 120-239 and columns 136-271
  ASSERT_EQ(plane->TileHeight(), 120);
  EXPECT_TRUE(plane->Tiles().Block(plane->TileIndexAt(130, 140)).IsUniform());
  // Tile (1, 0) covers columns 0-135 but the fill starts at column 100, so it holds both 7 and 200
  // and needs real memory.
  EXPECT_FALSE(plane->Tiles().Block(plane->TileIndexAt(130, 130)).IsUniform());
  {
    TTileWriteLock lock(plane, 5, 6);
    uint8_t* p = lock.Pixels();
    p[0] = 1;
    p[lock.RowStride()] = 2;
  }
  // The write lock ended with its block above, so no lock may remain before the pixels are read
  // back.
  EXPECT_EQ(LiveTileLockCount(), 0);
  EXPECT_EQ(plane->GetPixel(5, 6), 1);
  EXPECT_EQ(plane->GetPixel(6, 6), 2);
  EXPECT_EQ(plane->GetPixel(5, 7), 7);
  // A single-block plane answers its value everywhere; a one-bit plane reads bits.
  PlaneRef uniform;
  ASSERT_FALSE(CatchAnyFailure([&] { uniform = NewSingleBlockPlane({0, 0, 1000, 1000}, 8, 99); }).raised);
  EXPECT_EQ(uniform->BlockCount(), 1);
  EXPECT_EQ(uniform->GetPixel(999, 3), 99);
  PlaneRef bits = Plane({0, 0, 16, 16}, 1);
  bits->FillAll(0x20);
  // 0x20 sets the third bit from the left of each byte. Column 2 is therefore set and reads 255,
  // column 3 is clear, and column 10 is the same bit of the next byte.
  EXPECT_EQ(bits->GetPixel(0, 2), 255);
  EXPECT_EQ(bits->GetPixel(0, 3), 0);
  EXPECT_EQ(bits->GetPixel(3, 10), 255);
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, ShapesAtTheEdgesOfTheTileRule) {
  PlaneRef tiny = Plane({0, 0, 1, 1});
  EXPECT_EQ(tiny->TileWidth(), 1);
  EXPECT_EQ(tiny->TileHeight(), 1);
  EXPECT_EQ(tiny->RowStride(), 4);
  EXPECT_EQ(tiny->BlockCount(), 1);
  // 520 row bytes would be needed: 508 is the most, so two tiles across.
  int16_t rows = 0, columns = 0, rowBytes = 0;
  vm::TileGeometry::Call(1000, 260, 16, 65536, &rows, &columns, &rowBytes);
  EXPECT_EQ(rowBytes, 508);
  // 508 bytes hold 254 samples of two bytes, and 65536 / 508 leaves room for 129 rows.
  EXPECT_EQ(columns, 254);
  EXPECT_EQ(rows, 129);
  // Eight tiles of 128 cover 1000 pixels in each direction, so the total is 64 whole pages, more
  // than the pixels alone would take.
  EXPECT_EQ(TileGeometryFor(1000, 1000, 8), 64 * 16384);
  // 182 x 181 tiles is too many; nothing is left allocated.
  const int32_t live = LiveBlockCount();
  PlaneRef huge;
  // With tiles of 128, 23168 rows make 181 tile rows and 23296 columns make 182 tiles across,
  // 32942 tiles in all.
  EXPECT_FAILURE(kMemFullErr, huge = NewTiledPlane({0, 0, 23168, 23296}, 8));
  EXPECT_FALSE(huge);
  EXPECT_EQ(LiveBlockCount(), live);

  PlaneRef plane = Plane({10, 20, 1010, 1020});
  plane->SetBounds({50, 60, 900, 950});
  LongRect tile;
  plane->TileBoundsAt(60, 70, tile);
  // New bounds do not move the grid: tiles still start from the old corner (10, 20), so the first
  // one ends at 138 and 148. Only its top and left are cut to the new bounds.
  EXPECT_EQ(tile, (LongRect{50, 60, 138, 148}));
  LongRect rect{200, 300, 210, 310};
  plane->AlignRectToTiles(rect);
  // The tile edges around the rectangle are 10 + 128 = 138 and 10 + 256 = 266 down, 20 + 256 = 276
  // and 20 + 384 = 404 across.
  EXPECT_EQ(rect, (LongRect{138, 276, 266, 404}));
  rect = {100, 100, 890, 940};
  plane->AlignRectToTiles(rect);
  // Rounding out would reach past the bounds, for example to 10 + 7 * 128 = 906 at the bottom, so
  // the result is cut back to them.
  EXPECT_EQ(rect, (LongRect{50, 60, 900, 950}));
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, ContentBoundsAndClearTests) {
  PlaneRef plane = Plane({0, 0, 300, 400});  // tiles of 120 x 136
  ASSERT_FALSE(CatchAnyFailure([&] {
    plane->FillAll(0);
    LongRect content;
    plane->GetContentBounds(content, 0);
    EXPECT_TRUE(content.IsEmpty());
    EXPECT_TRUE(Accessed().empty()) << "a uniform plane is trimmed without locks";

    { TTileWriteLock(plane, 5, 6).Pixels()[0] = 9; }
    { TTileWriteLock(plane, 250, 390).Pixels()[0] = 9; }
    plane->GetContentBounds(content, 0);
    // The corners are the two changed pixels, (5, 6) and (250, 390), with one added at the bottom
    // and right because those sides are exclusive.
    EXPECT_EQ(content, (LongRect{5, 6, 251, 391}));
    LongRect inside{100, 100, 200, 200};
    plane->TrimToContent(inside, 0);
    // Both changed pixels lie outside this rectangle, although it touches a tile that has data.
    EXPECT_TRUE(inside.IsEmpty());
    // A uniform tile of another value counts whole, cut to the rectangle.
    plane->FillRect({120, 136, 240, 272}, 7);
    inside = {100, 100, 200, 200};
    plane->TrimToContent(inside, 0);
    EXPECT_EQ(inside, (LongRect{120, 136, 200, 200}));

    EXPECT_TRUE(plane->IsClearInRect({-50, -50, -1, -1}));  // outside the bounds
    plane->FillAll(127);
    // 127 is the highest value that still counts as clear; the uniform tile of 128 below no longer
    // does.
    EXPECT_TRUE(plane->IsClearInRect(plane->Bounds()));
    plane->FillRect({0, 0, 120, 136}, 128);  // one uniform tile of 128
    EXPECT_FALSE(plane->IsClearInRect({0, 0, 10, 10}));
    // The fill stops one pixel short of each tile edge, so the tile cannot become uniform and its
    // pixels have to be examined.
    plane->FillRect({121, 1, 239, 135}, 0);  // a data tile of 127s and 0s
    EXPECT_TRUE(plane->IsClearInRect({120, 0, 240, 136}));
    // Drops the accesses made while the tile was examined, so an empty list after the second
    // question means that no pixels were looked at again.
    Accessed().clear();
    EXPECT_TRUE(plane->IsClearInRect({120, 0, 240, 136}));
    EXPECT_TRUE(Accessed().empty()) << "the answer is remembered";
    { TTileWriteLock(plane, 130, 3).Pixels()[0] = 128; }
    EXPECT_FALSE(plane->IsClearInRect({120, 0, 240, 136})) << "a change drops the remembered answer";
  }).raised);
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, FillsMapsInversionsAndDiscards) {
  PlaneRef plane = Plane({0, 0, 300, 400});
  ASSERT_FALSE(CatchAnyFailure([&] {
    plane->FillAll(10);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i + 1);
    // Whole uniform tiles change their value; a cut tile is mapped pixel by pixel.
    plane->ApplyTableToRect({0, 0, 120, 200}, table);
    EXPECT_TRUE(plane->TileIsUniformWith(0, 0, 11));
    EXPECT_EQ(plane->GetPixel(0, 199), 11);
    EXPECT_EQ(plane->GetPixel(0, 200), 10);
    // The rectangle ends at column 200, inside the tile that covers columns 136-271, so that tile
    // now holds both 11 and 10.
    EXPECT_FALSE(plane->TileIsUniformAt(0, 136));
    plane->InvertRect({0, 0, 120, 136});
    EXPECT_TRUE(plane->TileIsUniformWith(0, 0, 244));
    // Inverting a uniform tile changes only its value, 11 to 244, so the cut tile is still the
    // only one with data.
    EXPECT_EQ(plane->DataBytes(), 120 * 136);
    plane->Invert();
    EXPECT_EQ(plane->GetPixel(5, 5), 11);
    // Column 150 was mapped to 11 earlier and this is its first inversion, while tile 0 has been
    // inverted twice and is back at 11.
    EXPECT_EQ(plane->GetPixel(5, 150), 244);
    // Only tiles wholly inside are emptied.
    plane->DiscardRect({0, 0, 130, 300});
    // The rectangle covers all of tile row 0 but only part of the next, and columns up to 271 in
    // full but not the last tile. Just the first two tiles are emptied.
    EXPECT_FALSE(plane->TileHasDataAt(0, 0));
    EXPECT_FALSE(plane->TileHasDataAt(0, 150));
    EXPECT_TRUE(plane->TileHasDataAt(0, 280));
    EXPECT_TRUE(plane->TileHasDataAt(125, 0));
    plane->FillEmptyTiles(3);
    EXPECT_TRUE(plane->TileIsUniformWith(0, 150, 3));
    // The only tile with data was among those discarded, so filling the empty ones with a value
    // leaves no data at all.
    EXPECT_EQ(plane->DataBytes(), 0);
    // The tiles that were not discarded still hold 245, the inverse of 10.
    EXPECT_TRUE(plane->IsUniform(3, true) == false);
    plane->FillAll(3);
    EXPECT_TRUE(plane->IsUniform(3, true));
    EXPECT_FALSE(plane->IsUniform(3, false));
  }).raised);
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, CopiesConvertBetweenDepths) {
  // A failed ASSERT inside the lambda leaves only the lambda, so the consistency check at the end
  // still runs.
  ASSERT_FALSE(CatchAnyFailure([&] {
    PlaneRef bytes = Plane({0, 0, 300, 400});
    const Samples original = FillNoise(*bytes, 1);
    PlaneRef bits = Plane({0, 0, 300, 400}, 1);
    bytes->CopyTo(bits, bytes->Bounds(), false);
    // The origin (-5, -7) puts the tile edges elsewhere than in the source, so the copy has to be
    // cut along both grids.
    PlaneRef back = Plane({-5, -7, 295, 393});  // another grid
    bits->CopyTo(back, bits->Bounds(), false);
    PlaneRef wide = Plane({0, 0, 300, 400}, 16);
    FillNoise(*wide, 2);
    PlaneRef high = Plane({0, 0, 300, 400});
    wide->CopyTo(high, {10, 10, 290, 390}, true);
    // The limits are the bottom and right of the shifted plane, so each pixel asked for lies
    // inside all the planes compared.
    for (int32_t v = 0; v < 295; v += 7)
      for (int32_t h = 0; h < 393; h += 5) {
        const uint8_t sample = original[size_t(v * 400 + h)];
        ASSERT_EQ(bits->GetPixel(v, h), sample < 128 ? 255 : 0);  // a set bit is sample 0
        ASSERT_EQ(back->GetPixel(v, h), sample < 128 ? 0 : 255);
        if (v >= 10 && v < 290 && h >= 10 && h < 390) {
          ASSERT_EQ(high->GetPixel(v, h), 255 - wide->GetPixel(v, h));
        }
      }
    // A uniform source fills whole destination tiles without locking either.
    bytes->FillAll(77);
    Accessed().clear();
    bytes->CopyTo(high, high->Bounds(), true);
    // The copy inverts as it goes: 255 - 77 = 178.
    EXPECT_TRUE(high->IsUniform(178, true));
    EXPECT_TRUE(Accessed().empty());
  }).raised);
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, DuplicatesViewsAndShiftedCopies) {
  ASSERT_FALSE(CatchAnyFailure([&] {
    PlaneRef plane = Plane({0, 0, 300, 400});
    FillNoise(*plane, 3);
    plane->FillRect({120, 136, 240, 272}, 50);
    const Samples before = Rows(*plane);
    PlaneRef copy, inverse;
    plane->Duplicate(copy, false);
    plane->Duplicate(inverse, true);
    EXPECT_EQ(Rows(*copy), before);
    EXPECT_TRUE(copy->TileIsUniformWith(130, 140, 50));
    // The duplicate has blocks of its own, so a later write to one plane does not reach the other.
    EXPECT_NE(copy->Tiles().Id(0), plane->Tiles().Id(0));
    Samples inverted = before;
    for (uint8_t& b : inverted) b = uint8_t(255 - b);
    EXPECT_EQ(Rows(*inverse), inverted);

    // A view shares the tiles, moved; a view of a view names the first plane.
    PlaneRef view, viewOfView;
    view = NewPlaneView(plane, {1000, 2000});
    viewOfView = NewPlaneView(view, {1, 1});
    // The offset is added to the bounds, so (1005, 2006) in the view is (5, 6) in the plane
    // beneath.
    EXPECT_EQ(view->GetPixel(1005, 2006), plane->GetPixel(5, 6));
    EXPECT_EQ(viewOfView->Owner().Get(), plane.Get());
    { TTileWriteLock(view, 1005, 2006).Pixels()[0] = 1; }
    EXPECT_EQ(plane->GetPixel(5, 6), 1);

    // Shifting within one plane reads every source pixel before it changes.
    const Samples start = Rows(*plane);
    plane->CopyRectShifted({10, 20}, plane, plane->Bounds(), false);
    const Samples shifted = Rows(*plane);
    for (int32_t v = 0; v < 300; ++v)
      for (int32_t h = 0; h < 400; ++h) {
        // Rows above 10 and columns left of 20 receive nothing and keep their old value. Elsewhere
        // the old sample is wanted: (20, 40) must get what (10, 20) held at the start, not the
        // value of (0, 0) that has since been copied there.
        const uint8_t want = v >= 10 && h >= 20 ? start[size_t((v - 10) * 400 + h - 20)] : start[size_t(v * 400 + h)];
        ASSERT_EQ(shifted[size_t(v * 400 + h)], want) << v << ", " << h;
      }
  }).raised);
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, SwappingWholeTilesExchangesBlocksAndMovesNoPixel) {
  ASSERT_FALSE(CatchAnyFailure([&] {
    PlaneRef a = Plane({0, 0, 300, 400}), b = Plane({0, 0, 300, 400});
    const Samples rowsA = FillNoise(*a, 4), rowsB = FillNoise(*b, 5);
    std::vector<VMBlockId> idsA, idsB;
    for (uint16_t i = 0; i < a->BlockCount(); ++i) {
      idsA.push_back(a->Tiles().Id(i));
      idsB.push_back(b->Tiles().Id(i));
    }
    Accessed().clear();
    a->SwapRect(b, a->Bounds());
    EXPECT_TRUE(Accessed().empty());
    for (uint16_t i = 0; i < a->BlockCount(); ++i) {
      EXPECT_EQ(a->Tiles().Id(i), idsB[i]);
      EXPECT_EQ(b->Tiles().Id(i), idsA[i]);
      // The block records have to follow the exchange of ids; otherwise a block would still name
      // the table and place it came from.
      EXPECT_EQ(GetVMBlockRecord(idsB[i]).owner, &a->Tiles());
      EXPECT_EQ(GetVMBlockRecord(idsB[i]).index, i);
    }
    EXPECT_EQ(Rows(*a), rowsB);
    EXPECT_EQ(Rows(*b), rowsA);

    // A rectangle that cuts tiles exchanges only what it covers.
    const LongRect cut{5, 7, 130, 150};
    // After the full swap a holds rowsB and b holds rowsA, so inside the cut each plane gets its
    // first contents back. The cut covers no tile completely, so no whole blocks can be exchanged
    // here.
    b->SwapRect(a, cut);
    const Samples nowA = Rows(*a), nowB = Rows(*b);
    for (int32_t v = 0; v < 300; v += 3)
      for (int32_t h = 0; h < 400; h += 3) {
        const bool in = cut.ContainsPoint({v, h});
        ASSERT_EQ(nowA[size_t(v * 400 + h)], (in ? rowsA : rowsB)[size_t(v * 400 + h)]);
        ASSERT_EQ(nowB[size_t(v * 400 + h)], (in ? rowsB : rowsA)[size_t(v * 400 + h)]);
      }
    // Bits swap through the row buffer.
    PlaneRef c = Plane({0, 0, 40, 70}, 1), d = Plane({0, 0, 40, 70}, 1);
    const Samples bitsC = FillNoise(*c, 6), bitsD = FillNoise(*d, 7);
    // Columns 5 and 61 both fall inside a byte, so the bits beside them in the same byte must stay
    // as they are.
    c->SwapRect(d, {3, 5, 30, 61});
    for (int32_t v = 0; v < 40; ++v)
      for (int32_t h = 0; h < 70; ++h) {
        const bool in = v >= 3 && v < 30 && h >= 5 && h < 61;
        auto bit = [&](const Samples& rows) {
          // A row of 70 bits takes 9 bytes, with the leftmost pixel in the top bit. Column 10 is
          // byte 1 with the mask 0x20.
          return (rows[size_t(v * 9 + h / 8)] & (0x80 >> (h % 8))) != 0 ? 255 : 0;
        };
        ASSERT_EQ(c->GetPixel(v, h), bit(in ? bitsD : bitsC));
        ASSERT_EQ(d->GetPixel(v, h), bit(in ? bitsC : bitsD));
      }
    PlaneRef deep = Plane({0, 0, 40, 70}, 16);
    // Planes of different depth cannot be exchanged, and the swap raises instead of converting.
    EXPECT_FAILURE(kParamErr, c->SwapRect(deep, c->Bounds()));
  }).raised);
  ExpectConsistent();
}

TEST_F(TiledPlaneTest, MarkersVisitMarkedTilesOnceFromTheirPosition) {
  PlaneRef plane = Plane({0, 0, 300, 400});  // 3 x 3 tiles
  ASSERT_FALSE(CatchAnyFailure([&] {
    TTileMarker marker(plane);
    TilePiece piece;
    marker.Mark(0, 280);  // tile 2
    ASSERT_TRUE(marker.NextMarked(piece));
    EXPECT_EQ(piece.rect, (LongRect{0, 272, 120, 400}));
    EXPECT_EQ(piece.columns, 128);
    marker.Mark(130, 280);  // tile 5
    marker.Mark(0, 280);
    marker.Mark(-1, 0);  // outside: nothing
    // The search goes on from tile 2, where the last visit ended, so tile 5 comes first and tile 2
    // only after wrapping round. A visit uses up the mark, which is why the fourth call finds
    // nothing.
    ASSERT_TRUE(marker.NextMarked(piece));
    EXPECT_EQ(plane->TileIndexAt(piece.rect.top, piece.rect.left), 5);
    ASSERT_TRUE(marker.NextMarked(piece));
    EXPECT_EQ(plane->TileIndexAt(piece.rect.top, piece.rect.left), 2);
    EXPECT_FALSE(marker.NextMarked(piece));

    // A plain pointer that this test must free itself; the checks before Free only record a
    // failure and go on, so it is still reached.
    TTileSet* set = NewTileSet(plane);
    set->Clear();
    // Two by two pixels around the corner at (120, 136), where four tiles meet, so each of the
    // four gets a mark.
    set->MarkRect({119, 135, 121, 137});
    int marked = 0;
    for (uint16_t i = 0; i < set->Count(); ++i) marked += set->IsMarked(i) ? 1 : 0;
    EXPECT_EQ(marked, 4);
    set->Free();
  }).raised);
}

}  // namespace
