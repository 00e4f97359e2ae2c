// The block table: ids, records, scratch pages and compaction.
#include "tests/imagedata/VMTestSupport.h"

namespace {

class VMBlockTableTest : public VMTest {
 protected:
  // Pages of 16,384 bytes and StartVM's default minimum of 16 buffers; the free-buffer count
  // checked below relies on that 16.
  void SetUp() override { StartVM(kEightMiB, 16384); }
};

// Ids run from 1 to 5 and indexes from 0 to 4. Freeing id 2 leaves a gap, so block 5 (index 4)
// moves into it and the table shrinks to 4. Whatever names the old id must follow: the owner
// through SetBlockId, the buffer and the scratch page.
TEST_F(VMBlockTableTest, CompactionMovesTheLastBlockIntoTheGap) {
  ReserveBlockIds(5);
  VMBlockId ids[5];
  for (uint16_t i = 0; i < 5; ++i) ids[i] = NewBlockId(&owner_, i);
  EXPECT_EQ(ids[4], 5u);
  const int32_t page = Record(5).EnsureDiskPage(5, 0);
  WritePattern(5, 8);
  DisposeBlockId(ids[1]);
  UnreserveBlockIds(5);
  CompactVM(true);
  EXPECT_EQ(BlockTableSize(), 4);
  EXPECT_EQ(owner_.renumbered[4], 2u);
  EXPECT_EQ(Buffer(2).blockId, 2u);
  EXPECT_EQ(Record(2).index, 4);
  EXPECT_EQ(ScratchPageOwner(page), 2);
  EXPECT_TRUE(HoldsPattern(2, 8));
  ExpectConsistent();
}

TEST_F(VMBlockTableTest, DisposedIdsAreReusedAndGiveBackTheirPages) {
  const VMBlockId a = NewBlock(0);
  const VMBlockId b = NewBlock(1);
  Record(b).EnsureDiskPage(b, 0);
  WritePattern(b, 1);
  EXPECT_EQ(AssignedScratchPages(), 1);
  DisposeBlockId(b);
  EXPECT_EQ(AssignedScratchPages(), 0);
  EXPECT_EQ(LiveBlockCount(), 1);
  EXPECT_EQ(Store().Count(BufferState::kFree), 16);
  // No new reservation is needed: the disposal was not paired with UnreserveBlockIds, so the one
  // made by NewBlock still stands.
  EXPECT_EQ(NewBlockId(&owner_, 2), b);
  EXPECT_NE(a, b);
  ExpectConsistent();
}

TEST_F(VMBlockTableTest, ReleasingDiskPagesKeepsDataBlocksPages) {
  const VMBlockId data = NewBlock(0);
  const VMBlockId uniform = NewBlock(1);
  Record(data).EnsureDiskPage(data, 0);
  Record(uniform).EnsureDiskPage(uniform, 0);
  WritePattern(data, 2);
  uint8_t* p = Acquire(uniform, true);
  std::memset(p, 0x55, size_t(VMPageSize()));
  Release(uniform);
  // A page filled with one value can be rebuilt from that value, so its scratch page can go; the
  // patterned block still needs its own.
  Record(data).ReleaseDiskPage();
  Record(uniform).ReleaseDiskPage();
  EXPECT_NE(Record(data).DiskPage(), 0);
  EXPECT_EQ(Record(uniform).state, BlockState::kUniform);
  EXPECT_EQ(Record(uniform).value, 0x55);
  EXPECT_EQ(Record(uniform).DiskPage(), 0);
  EXPECT_EQ(AssignedScratchPages(), 1);
  ExpectConsistent();
}

TEST_F(VMBlockTableTest, TotalBytesCountAssignedPagesAndTheReserve) {
  const VMBlockId id = NewBlock();
  Record(id).EnsureDiskPage(id, 0);
  const int64_t reserve = Store().Reserve();
  int32_t total = 0;
  int32_t usable = 0;
  VMTotalBytes(total, usable);
  EXPECT_EQ(total, 16384 + reserve);
}

TEST_F(VMBlockTableTest, NewBlockWithoutReservedIdStopsTheProgram) {
  // The threadsafe style runs the test again in a child process, so SetUp is repeated there and
  // the exit leaves this process running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(NewBlockId(&owner_, 0), ::testing::ExitedWithCode(1), "Virtual memory failure -1");
}

}  // namespace
