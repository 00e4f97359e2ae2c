// Band iterators and band buffers: bands that never cross a tile line, and
// buffers that shrink when memory runs short.
#include <gtest/gtest.h>

#include <vector>

#include "imagedata/BandBuffers.h"
#include "imagedata/BandIterator.h"
#include "imagedata/ChannelPlanes.h"
#include "tests/imagedata/PlaneTestSupport.h"
#include "toolbox/PageStoreInterface.h"
#include "toolbox/Progress.h"

namespace {

// Charges to the memory budget pass through, except that the first
// `failures` charges of at least `smallest` bytes raise `error`.
class FailingCharges final : public PageStoreInterface {
 public:
  // Registering comes last because previous_ is declared last: the limits are already set when
  // this object becomes the page store. The destructor puts the former store back, so these
  // objects must end in the reverse order of their making.
  FailingCharges(int failures, ErrorCode error, int32_t smallest)
      : failures_(failures), error_(error), smallest_(smallest), previous_(RegisterPageStore(this)) {}
  ~FailingCharges() override { RegisterPageStore(previous_); }
  int32_t AdjustReserve(int32_t delta) override {
    // Releases are negative and small charges fall below the limit, so neither is recorded nor
    // made to fail.
    if (delta >= smallest_) {
      // Recorded before the failure is raised, so the list holds the refused attempts as well as
      // the granted one. A refused charge never reaches the previous store.
      charges.push_back(delta);
      if (failures_ > 0) {
        --failures_;
        RaiseFailure(error_);
      }
    }
    return previous_->AdjustReserve(delta);
  }
  void ReleaseOneBuffer() override { previous_->ReleaseOneBuffer(); }

  std::vector<int32_t> charges;

 private:
  int failures_;
  ErrorCode error_;
  int32_t smallest_;
  PageStoreInterface* previous_;
};

class BandTest : public PlaneTest {};

// Collects the top and bottom of each band in the order the iterator gives them, checking on the
// way that a band spans the rectangle's full width, even where that covers several tiles.
std::vector<std::pair<int32_t, int32_t>> RowBands(const PlaneRef& plane, const LongRect& rect, int16_t height) {
  std::vector<std::pair<int32_t, int32_t>> bands;
  TBandIterator bandsOf(plane, rect, height);
  TilePiece band;
  while (bandsOf.Next(band)) {
    EXPECT_EQ(band.rect.left, rect.left);
    EXPECT_EQ(band.columns, rect.right - rect.left);
    EXPECT_EQ(band.rows, band.rect.bottom - band.rect.top);
    bands.emplace_back(band.rect.top, band.rect.bottom);
  }
  return bands;
}

TEST_F(BandTest, BandsEndAtTileLines) {
  using Bands = std::vector<std::pair<int32_t, int32_t>>;
  PlaneRef plane = Plane({0, 0, 300, 256});
  ASSERT_EQ(plane->TileHeight(), 128);
  // A band cut short at a tile line does not shift the next one: after 100 to 128 a full 100 rows
  // follow, 128 to 228.
  EXPECT_EQ(RowBands(plane, {0, 0, 300, 256}, 100), (Bands{{0, 100}, {100, 128}, {128, 228}, {228, 256}, {256, 300}}));
  EXPECT_EQ(RowBands(plane, {0, 0, 300, 256}, 200), (Bands{{0, 128}, {128, 256}, {256, 300}}));
  // Height 0 sets no limit of its own, so only tile lines and the rectangle's edges end a band.
  EXPECT_EQ(RowBands(plane, {50, 10, 300, 20}, 0), (Bands{{50, 128}, {128, 256}, {256, 300}}));
  EXPECT_TRUE(RowBands(plane, {50, 10, 50, 20}, 0).empty());

  // A plane whose grid starts elsewhere cuts at its own tile lines.
  PlaneRef moved = Plane({-28, 0, 272, 256});
  // The grid starts at -28, so with tiles 128 high its lines fall at 100 and 228.
  EXPECT_EQ(RowBands(moved, {0, 0, 272, 256}, 0), (Bands{{0, 100}, {100, 228}, {228, 272}}));

  Bands columns;
  TColumnBandIterator across(plane, {10, 20, 30, 256}, 50);
  TilePiece band;
  while (across.Next(band)) {
    EXPECT_EQ(band.rows, 20);
    columns.emplace_back(band.rect.left, band.rect.right);
  }
  EXPECT_EQ(columns, (Bands{{20, 70}, {70, 120}, {120, 128}, {128, 178}, {178, 228}, {228, 256}}));
}

TEST_F(BandTest, EachBandIsAProgressStep) {
  PlaneRef plane = Plane({0, 0, 300, 256});
  TProgressTask task(CountedString("bands"));
  const int16_t depth = ProgressRangeDepth();
  {
    // The inner scope ends the iterator while its first band is still open, which is the case
    // under test.
    TBandIterator bands(plane, {0, 0, 300, 256}, 0);
    TilePiece band;
    ASSERT_TRUE(bands.Next(band));
    EXPECT_EQ(ProgressRangeDepth(), depth + 1);
    // Left early: the destructor closes the open step.
  }
  EXPECT_EQ(ProgressRangeDepth(), depth);
}

TEST_F(BandTest, BufferShrinksRowByRowUntilOneFits) {
  PlaneRef plane = Plane({0, 0, 300, 256});
  ASSERT_GE(plane->TileHeight(), 64);
  // Row bytes that let exactly seven rows fit in the free memory.
  const int32_t rowBytes = VMAvailableBytes() / 7;
  struct Case {
    int failures;
    ErrorCode error;
    std::vector<int16_t> tried;
    int16_t rows;  // -1: the failure passes on
  };
  // Six refusals leave the seventh try, a single row, to succeed. A seventh refusal leaves nothing
  // smaller to try, so the memory error passes on. A cancel is not a shortage of memory and passes
  // on after the first try.
  for (const Case& c : {Case{6, kMemFullErr, {7, 6, 5, 4, 3, 2, 1}, 1},
                        Case{7, kMemFullErr, {7, 6, 5, 4, 3, 2, 1}, -1}, Case{1, kUserCancelled, {7}, -1}}) {
    FailingCharges charges(c.failures, c.error, rowBytes);
    PixelMapRef buffer;
    int16_t rows = 0;
    const CaughtFailure caught = CatchAnyFailure([&] { NewBandBuffer(buffer, plane, rowBytes, 0, rows); });
    std::vector<int16_t> tried;
    // The division turns a charge back into the number of rows asked for; anything less than a row
    // on top of them drops out.
    for (int32_t charge : charges.charges) tried.push_back(int16_t(charge / rowBytes));
    EXPECT_EQ(tried, c.tried) << c.failures;
    if (c.rows < 0) {
      EXPECT_TRUE(caught.raised);
      EXPECT_EQ(caught.error, c.error);
      EXPECT_FALSE(buffer);
      continue;
    }
    ASSERT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(buffer->Bounds(), (LongRect{0, 0, c.rows, 256}));
    EXPECT_EQ(buffer->RowBytes(), rowBytes);
  }
  // With nothing of a row to give, -108 at once.
  PixelMapRef none;
  int16_t rows = 0;
  // One row is already larger than the free memory, so there is no smaller buffer to fall back on.
  EXPECT_FAILURE(kMemFullErr, NewBandBuffer(none, plane, VMAvailableBytes() + 1, 0, rows));
  // Row bytes 0: the plane's width rounded to the alignment, at most a tile of rows.
  ASSERT_FALSE(CatchAnyFailure([&] { NewBandBufferForRef(none, plane, rows); }).raised);
  EXPECT_EQ(rows, plane->TileHeight());
  EXPECT_EQ(none->RowBytes(), 256);
}

TEST_F(BandTest, PairsAndColumnBuffers) {
  PixelMapRef source, destination;
  int16_t rows = 0;
  const int32_t available = VMAvailableBytes();
  ASSERT_FALSE(CatchAnyFailure([&] { AllocateBandPairDepth(1001, 3000, 8, rows, source, destination); }).raised);
  // Row bytes are rounded up to a multiple of four, 1001 to 1004, while 3000 stays. Both buffers
  // share the memory, so one row costs 4004 bytes, and the count is capped at the largest int16_t.
  EXPECT_EQ(rows, std::min(0x7FFF, available / (1004 + 3000)));
  EXPECT_EQ(source->Bounds(), (LongRect{0, 0, rows, 1001}));
  EXPECT_EQ(source->RowBytes(), 1004);
  EXPECT_EQ(destination->Bounds(), (LongRect{0, 0, rows, 3000}));
  // A count other than 0 on entry is an upper limit, kept here because five rows fit easily.
  rows = 5;
  ASSERT_FALSE(CatchAnyFailure([&] { AllocateBandPairDepth(10, 10, 8, rows, source, destination); }).raised);
  EXPECT_EQ(rows, 5);

  PlaneRef plane = Plane({0, 0, 300, 256});
  int16_t columns = 0;
  PixelMapRef column;
  ASSERT_FALSE(CatchAnyFailure([&] { NewColumnBufferForRef(column, plane, columns); }).raised);
  EXPECT_EQ(columns, plane->TileWidth());
  EXPECT_EQ(column->Bounds(), (LongRect{0, 0, 300, columns}));
  EXPECT_EQ(column->RowBytes(), columns);
  columns = 0;
  ASSERT_FALSE(CatchAnyFailure([&] { AllocateColumnPair(100, 7, 8, columns, source, destination); }).raised);
  // At 8 bits a pixel is one byte, so a column count divisible by four needs no padding in the
  // rows.
  EXPECT_EQ(columns % 4, 0);
  EXPECT_EQ(destination->Bounds(), (LongRect{0, 0, 7, columns}));
}

}  // namespace
