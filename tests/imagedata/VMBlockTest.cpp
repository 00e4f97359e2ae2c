// VM blocks (budgeted working memory) and VM buffers (byte arrays over pages).
#include <numeric>

#include "imagedata/VMBlock.h"
#include "imagedata/VMBuffer.h"
#include "tests/imagedata/VMTestSupport.h"

namespace {

class VMBlockTest : public VMTest {
 protected:
  void SetUp() override { StartVM(kEightMiB, 16384); }
};

// Five bytes are rounded up to 8 and counted in the reserve. A block laid over the caller's memory
// keeps its exact size and is not counted: the reserve is back to 0 while that block still exists.
TEST_F(VMBlockTest, SizesAndAddresses) {
  TRef<TVMBlock> block = NewVMBlock(5);
  EXPECT_EQ(block->Size(), 8u);
  EXPECT_EQ(Store().Reserve(), 8);
  uint8_t mine[5];
  TRef<TVMBlock> over = NewVMBlockOver(mine, 5);
  EXPECT_EQ(over->Size(), 5u);
  EXPECT_EQ(over->Address(), mine);
  over->Lock();
  EXPECT_EQ(over->Address(), mine);
  over->Unlock();
  block.Clear();
  EXPECT_EQ(Store().Reserve(), 0);
}

TEST_F(VMBlockTest, NestedLocks) {
  TRef<TVMBlock> block = NewVMBlock(100);
  block->Lock();
  block->Lock();
  EXPECT_EQ(block->Unlock(), 1);
  EXPECT_EQ(block->LockCount(), 1);
  EXPECT_EQ(block->Unlock(), 0);
  // An unlock too many stays at 0 instead of going negative, so the next Lock starts from a
  // correct count.
  EXPECT_EQ(block->Unlock(), 0);
  EXPECT_EQ(block->LockCount(), 0);
  block->Fill(0x3C);
  block->Lock();
  const auto* bytes = static_cast<const uint8_t*>(block->Address());
  EXPECT_EQ(bytes[0], 0x3C);
  EXPECT_EQ(bytes[99], 0x3C);
  block->Unlock();
}

TEST_F(VMBlockTest, BlockBeyondTheBudgetFailsAndLeavesNothing) {
  // The request equals the whole budget. The failure must take back whatever it had reserved and
  // leave the 16 starting buffers with their memory.
  EXPECT_FAILURE(kMemFullErr, NewVMBlock(int32_t(kEightMiB)));
  EXPECT_EQ(Store().Reserve(), 0);
  EXPECT_EQ(Store().BuffersWithMemory(), 16);
  ExpectConsistent();
}

// 40,000 bytes need three pages of 16,384. The last one holds 40,000 - 32,768 = 7,232 bytes, which
// at 1,024 a row is rounded up to 8 rows; a full page has 16.
TEST_F(VMBlockTest, BufferPagesAndTheirGeometry) {
  TRef<TVMBuffer> buffer = NewVMBuffer(40000);
  ASSERT_EQ(buffer->PageCount(), 3);
  int16_t rows = 0;
  int32_t width = 0;
  int32_t stride = 0;
  buffer->PageGeometry(2, rows, width, stride);
  EXPECT_EQ(rows, 8);  // 7,232 bytes
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(stride, 1024);
  buffer->PageGeometry(0, rows, width, stride);
  EXPECT_EQ(rows, 16);
  EXPECT_EQ(AssignedScratchPages(), 3);
  // Even an empty buffer has one page. This temporary is gone at the end of the statement, so it
  // does not disturb the live count below.
  EXPECT_EQ(NewVMBuffer(0)->PageCount(), 1);
  buffer.Clear();
  EXPECT_EQ(LiveBlockCount(), 0);
  EXPECT_EQ(AssignedScratchPages(), 0);
  ExpectConsistent();
}

TEST_F(VMBlockTest, BufferBytesSurvivePagingOut) {
  TRef<TVMBuffer> buffer = NewVMBuffer(40000);
  std::vector<uint8_t> data(40000);
  std::iota(data.begin(), data.end(), uint8_t(1));
  buffer->WriteBytes(0, 40000, data.data());
  // The pages have to leave memory here, otherwise the read counts below would not show which
  // pages each range touches.
  for (uint16_t i = 0; i < 3; ++i) Buffer(buffer->PageBlock(i)).Examine();
  Pool().EvictLeastRecentlyUsed(3);
  for (uint16_t i = 0; i < 3; ++i)
    EXPECT_EQ(Record(buffer->PageBlock(i)).state, BlockState::kOnDisk);

  // A range across the first boundary reads both pages; one inside a page, one.
  std::vector<uint8_t> back(100);
  // Bytes 16,334 to 16,433 lie half in page 0 and half in page 1. The later range from 39,000 lies
  // wholly in page 2, so the count rises by one only.
  buffer->ReadBytes(16384 - 50, 100, back.data());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 16384 - 50));
  EXPECT_EQ(ScratchMemoryStats().pagesRead, 2);
  buffer->ReadBytes(39000, 100, back.data());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 39000));
  EXPECT_EQ(ScratchMemoryStats().pagesRead, 3);
  ExpectConsistent();
}

// Fill records one value for each page instead of writing its bytes. Cheap buffers are dropped
// beforehand, so the residency check shows that Fill itself brought no page in.
TEST_F(VMBlockTest, BufferFillTouchesNoPageMemory) {
  TRef<TVMBuffer> buffer = NewVMBuffer(40000);
  Pool().DropCheapBuffers();
  buffer->Fill(0xA5);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(Record(buffer->PageBlock(i)).IsResident());
    EXPECT_TRUE(Record(buffer->PageBlock(i)).IsUniform());
  }
  uint8_t byte = 0;
  buffer->ReadBytes(39999, 1, &byte);
  EXPECT_EQ(byte, 0xA5);
  // A write into a uniform page keeps the rest of the page.
  buffer->WriteBytes(10, 1, "x");
  buffer->ReadBytes(11, 1, &byte);
  EXPECT_EQ(byte, 0xA5);
  ExpectConsistent();
}

}  // namespace
