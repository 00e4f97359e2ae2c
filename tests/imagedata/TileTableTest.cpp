/*
 * Checks how page sizes and tile shapes are chosen, and how a table of tiles manages its blocks
 * over a running virtual memory. The first two tests are pure arithmetic and need no memory. The
 * others share a fixture that starts a two-megabyte memory without queued I/O and makes tables of
 * whole pages. They compare counters for ids, scratch pages, recent blocks and reserve before and
 * after an operation, so what a table takes must show up there and go away again.
 */
#include <gtest/gtest.h>

#include <array>

#include "imagedata/Reserve.h"
#include "imagedata/VMHousekeeping.h"
#include "tests/imagedata/ScratchTestSupport.h"

namespace {

TEST(PageSize, ChosenFromTheBudget) {
  struct Case {
    int64_t budget;
    int32_t pageSize;
  };
  // The budgets sit on both sides of each limit: 8388607 still gets the small page and 8388608 the
  // middle one, and 12582912 is the first to get the largest.
  for (const Case& c : {Case{1048576, 16384}, Case{8388607, 16384}, Case{8388608, 32768},
                        Case{12582911, 32768}, Case{12582912, 65536}, Case{2147483647, 65536}}) {
    EXPECT_EQ(ChoosePageSize(c.budget), c.pageSize) << c.budget;
  }
}

TEST(TileGeometry, ShapesOfPlanes) {
  struct Case {
    int32_t height, width;
    int16_t depth;
    int32_t page;
    TileShape shape;
  };
  // Rows are what fits in the page, up to the plane's height: 16384 / 132 gives 124, 16384 / 48
  // gives 341 and 65536 / 508 gives 129. Row bytes are multiples of four, so a single one-byte
  // column still takes 4.
  const Case cases[] = {
      {2000, 3000, 8, 16384, {124, 132, 132}},    // side 128, 23 across, 131 bytes
      {20000, 10000, 1, 16384, {341, 384, 48}},   // side 362, 28 across, 45 bytes
      {10, 3000, 8, 16384, {10, 132, 132}},       // a short plane: rows = height
      {2000, 3000, 16, 32768, {124, 132, 264}},   // 16-bit
      {2000, 271, 16, 65536, {129, 254, 508}},    // one tile across: row bytes capped at 508
      {5, 1, 8, 16384, {5, 1, 4}},                // one pixel wide
  };
  for (const Case& c : cases) {
    const TileShape s = TileGeometry(c.height, c.width, c.depth, c.page);
    EXPECT_EQ(s.rows, c.shape.rows) << c.width << "x" << c.height << "x" << c.depth;
    EXPECT_EQ(s.columns, c.shape.columns) << c.width << "x" << c.height << "x" << c.depth;
    EXPECT_EQ(s.rowBytes, c.shape.rowBytes) << c.width << "x" << c.height << "x" << c.depth;
  }
}

class TileTableTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    StartVM(kTwoMiB, false);
  }
  TRef<TTileTable> Table(uint16_t count, bool reserve = false) {
    TRef<TTileTable> table;
    // A raised failure is reported here and leaves the returned reference empty.
    auto caught = CatchAnyFailure(
        [&] { table = NewTileTable(count, false, reserve, &WholePages, nullptr); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return table;
  }
};

TEST_F(TileTableTest, NewTableWithPagesGetsConsecutivePages) {
  TRef<TTileTable> table = Table(6, true);
  ASSERT_TRUE(table);
  EXPECT_TRUE(IsScratchReady());
  // Disk pages count from 1, so block 0 has page 1 and block 5 has page 6.
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(table->Block(i).DiskPage(), i + 1);
  EXPECT_EQ(AssignedScratchPages(), 6);
  table.Clear();
  EXPECT_EQ(AssignedScratchPages(), 0);
  ExpectConsistent();
}

TEST_F(TileTableTest, GrowingUsesSpareIdsFirst) {
  TRef<TTileTable> table = Table(4);
  const int32_t reserved = ReservedBlockIds();
  table->SetCount(2);  // two ids become spare
  EXPECT_EQ(SpareBlockIds(), 2);
  table->SetCount(7);  // 5 needed: 3 more reserved
  EXPECT_EQ(ReservedBlockIds(), reserved + 3);
  EXPECT_EQ(SpareBlockIds(), 0);
  EXPECT_EQ(table->Count(), 7);
}

TEST_F(TileTableTest, WholeTableOperationsOnUniformBlocksTouchNoMemory) {
  TRef<TTileTable> table = Table(5);
  table->SetAllUniform(10);
  std::array<uint8_t, 256> invert{};
  for (int i = 0; i < 256; ++i) invert[size_t(i)] = uint8_t(255 - i);
  table->ApplyTable(invert.data());
  for (uint16_t i = 0; i < 5; ++i) {
    EXPECT_FALSE(table->Block(i).IsResident());
    EXPECT_EQ(table->UniformValue(i), 245);
  }
  table->Invert();
  EXPECT_EQ(table->UniformValue(3), 10);
  table->Discard(2);
  // Only the discarded block 2 is empty, so it alone takes 99 and block 1 keeps its 10.
  table->FillEmpty(99);
  EXPECT_EQ(table->UniformValue(2), 99);
  EXPECT_EQ(table->UniformValue(1), 10);
}

TEST_F(TileTableTest, CopiesFromASingleBlockSourceAndMapsPixels) {
  TRef<TTileTable> source;
  auto made = CatchAnyFailure([&] { source = NewTileTable(1, true, false, &WholePages, nullptr); });
  ASSERT_FALSE(made.raised);
  WriteSeed(source->Id(0), 7);
  TRef<TTileTable> copy = Table(3);
  // The source has a single block, which supplies the contents of all three destination blocks.
  copy->CopyAllFrom(*source, false);
  for (uint16_t i = 0; i < 3; ++i) EXPECT_TRUE(ReadSeed(copy->Id(i), 7)) << i;

  std::array<uint8_t, 256> plusOne{};
  // The cast wraps, so 255 maps to 0; the comparison below wraps in the same way.
  for (int i = 0; i < 256; ++i) plusOne[size_t(i)] = uint8_t(i + 1);
  copy->ApplyTable(plusOne.data());
  std::vector<uint8_t> expected(static_cast<size_t>(VMPageSize()));
  FillPage(expected.data(), 7);
  const uint8_t* p = Acquire(copy->Id(1));
  for (size_t i = 0; i < expected.size(); ++i)
    if (p[i] != uint8_t(expected[i] + 1)) {
      // Reports the first wrong byte only, and leaves the loop instead of the test so that the
      // block is still released.
      ADD_FAILURE() << "byte " << i;
      break;
    }
  Release(copy->Id(1));
  ExpectConsistent();
}

TEST_F(TileTableTest, RecentBlockListHoldsSeventy) {
  TRef<TTileTable> table = Table(72);
  EmptyRecentBlocks();
  // All 72 blocks are different, yet the count stops at the capacity: extra uses do not make the
  // list grow.
  for (uint16_t i = 0; i < 72; ++i) table->NoteUse(i);
  EXPECT_EQ(RecentBlockCount(), kRecentBlockCapacity);
  PinRecentBlocks();
  EXPECT_EQ(PinnedRecentBlockCount(), kRecentBlockCapacity);
  UnpinRecentBlocks();
  EXPECT_EQ(RecentBlockCount(), 0);
  ExpectConsistent();
}

TEST_F(TileTableTest, ReserveTakesWhatTheBudgetAllows) {
  const int64_t before = VMScratchStore()->Reserve();
  {
    // Far more than the budget can give, so the reserve settles for part of it. Leaving the scope
    // hands that part back, which the check after the block relies on.
    TVMReserve reserve(100000000);
    EXPECT_GT(reserve.Reserved(), 0);
    EXPECT_LT(reserve.Reserved(), 100000000);
    EXPECT_EQ(VMScratchStore()->Reserve(), before + reserve.Reserved());
    // Nothing more fits: the largest amount was taken.
    EXPECT_FAILURE(kMemFullErr, VMAdjustReserve(int32_t(VMPageSize())));
  }
  EXPECT_EQ(VMScratchStore()->Reserve(), before);
  TVMReserve small(1000);
  // A request that fits is granted to the byte, not rounded up to a page.
  EXPECT_EQ(small.Reserved(), 1000);
}

}  // namespace
