// The memory budget of the virtual memory: the buffer estimate, the scratch
// store's figures, reserve adjustments and the shortfall after a refused
// allocation.
#include <functional>

#include "platform/kernel/Heap.h"
#include "tests/imagedata/VMTestSupport.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

TEST(BudgetEstimateTest, EstimateFromBudgetAndPageSize) {
  struct Case {
    int64_t budget;
    int32_t pageSize;
    int32_t estimate;  // 0: the estimate fails with -108
  } cases[] = {
      {8388608, 32768, 243},           // n = 249
      {196608, 16384, 0},              // nothing above the fixed part
      {196608 + 16447, 16384, 0},      // not one buffer
      {196608 + 16448, 16384, 1},      // exactly one
      {0, 16384, 0},
      {int64_t(0x7FFFFFFF), 65536, 31915},  // n = 32,733
  };
  for (const Case& c : cases) {
    int32_t answer = -1;
    auto caught = CatchAnyFailure([&] { answer = VMBufferEstimate(c.budget, c.pageSize); });
    if (c.estimate == 0) {
      EXPECT_TRUE(caught.raised) << c.budget;
      EXPECT_EQ(caught.error, kMemFullErr) << c.budget;
    } else {
      EXPECT_FALSE(caught.raised) << c.budget;
      EXPECT_EQ(answer, c.estimate) << c.budget;
    }
  }
}

class BudgetTest : public VMTest {};

TEST_F(BudgetTest, EightMegabytesWithThirtyTwoKilobytePages) {
  StartVM();
  EXPECT_EQ(Store().Budget(), 7962624);
  EXPECT_EQ(Store().Headroom(), 262144);
  EXPECT_EQ(Store().Maximum(), 235);
  EXPECT_EQ(Store().Minimum(), 16);
  EXPECT_EQ(Store().BuffersWithMemory(), 16);
  EXPECT_EQ(Store().Allocated(), 16 * 32768);
  EXPECT_EQ(Store().Count(BufferState::kFree), 16);
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), 236 - 16);
  EXPECT_EQ(Store().FreeBytes(), 7962624 - 16 * 32768);
  int32_t total = -1;
  int32_t usable = -1;
  VMTotalBytes(total, usable);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(usable, 7962624);
  ExpectConsistent();
}

// A buffer record is made when it first takes memory; the records never made
// count as waiting for memory all the same.
TEST_F(BudgetTest, RecordsAreMadeWhenTheyFirstTakeMemory) {
  StartVM();
  EXPECT_EQ(Store().Records().size(), size_t(kBufferStateCount) + 16);
  EXPECT_EQ(Store().UnmadeRecords(), 236 - 16);
  const PageBuffer* first = Store().FirstBufferRecord();
  Store().Grow(100);
  EXPECT_EQ(Store().BuffersWithMemory(), 116);
  EXPECT_EQ(Store().Records().size(), size_t(kBufferStateCount) + 116);
  EXPECT_EQ(Store().FirstBufferRecord(), first);  // made records never move
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), 236 - 116);
  ExpectConsistent();
  // Given back, a record waits on the list; new ones are made while any
  // remain unmade, as the never-used records stood first.
  Store().ReleaseOneBuffer();
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), 236 - 115);
  ExpectConsistent();
  Store().Grow(1000);  // to the budget
  const int32_t full = Store().BuffersWithMemory();
  EXPECT_EQ(Store().Records().size(), size_t(kBufferStateCount) + size_t(full) + 1);
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), 236 - full);
  ExpectConsistent();
}

TEST_F(BudgetTest, BudgetTooSmallForTheMinimumFails) {
  StartBlockTable();
  OpenScratchMemory();
  EXPECT_FAILURE(kMemFullErr, VMSetUpMemory(196608, 16384));
  EXPECT_EQ(VMScratchStore(), nullptr);
  // Ten buffers' worth cannot hold a minimum of 16.
  EXPECT_FAILURE(kMemFullErr, VMSetUpMemory(196608 + 10 * 16448 * 40 / 39, 16384));
  EXPECT_EQ(VMScratchStore(), nullptr);
}

TEST_F(BudgetTest, LargeMachineFiguresAreClamped) {
  StartVM(int64_t(24) << 30, 65536);
  EXPECT_EQ(Store().Budget(), int64_t(31915) * 65536);
  int32_t total = -1;
  int32_t usable = -1;
  VMTotalBytes(total, usable);
  EXPECT_EQ(usable, 31915 * 65536);
  EXPECT_GT(VMStoreFreeBytes(), 0);
  EXPECT_EQ(VMFirstStoreFreeBytes(), 0xFEFC00);
}

TEST_F(BudgetTest, BufferRecordsAreMadeWhenBuffersFirstGetMemory) {
  StartVM(int64_t(1) << 30, 65536);
  const int32_t records = Store().Maximum() + 1;
  EXPECT_EQ(Store().UnmadeRecords(), records - 16);
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), records - 16);
  Store().Grow(40);
  EXPECT_EQ(Store().BuffersWithMemory(), 56);
  EXPECT_EQ(Store().UnmadeRecords(), records - 56);
  ExpectConsistent();
  // Records that gave their memory back wait behind those that never had any.
  for (int i = 0; i < 10; ++i) Store().ReleaseOneBuffer();
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), records - 46);
  Store().Grow(5);
  EXPECT_EQ(Store().UnmadeRecords(), records - 61);
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), records - 51);
  ExpectConsistent();
}

TEST_F(BudgetTest, FailingReserveAdjustmentLeavesTheReserveUnchanged) {
  StartVM();
  EXPECT_EQ(VMAdjustReserve(100000), 100000);
  EXPECT_EQ(Store().Reserve(), 100000);
  // Leaving fewer buffers than the minimum of 16 is refused.
  EXPECT_FAILURE(kMemFullErr, VMAdjustReserve(7962624 - 15 * 32768));
  EXPECT_EQ(Store().Reserve(), 100000);
  EXPECT_EQ(Store().BuffersWithMemory(), 16);
  // A release below zero stops at zero.
  VMAdjustReserve(-200000);
  EXPECT_EQ(Store().Reserve(), 0);
  ExpectConsistent();
}

TEST_F(BudgetTest, GrowingTheReserveGivesBackBuffersWithoutLosingData) {
  StartVM();
  std::vector<VMBlockId> blocks;
  for (int i = 0; i < 100; ++i) {
    blocks.push_back(NewBlock(uint16_t(i)));
    Record(blocks.back()).EnsureDiskPage(blocks.back(), 0);
    WritePattern(blocks.back(), uint8_t(i));
  }
  EXPECT_GE(Store().BuffersWithMemory(), 100);
  // Room for 40 buffers besides the reserve.
  const int32_t reserve = int32_t(Store().Budget() - 40 * 32768);
  VMAdjustReserve(reserve);
  EXPECT_LE(Store().BuffersWithMemory(), 40);
  EXPECT_LE(Store().Allocated(), Store().Budget() - reserve);
  ExpectConsistent();
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(HoldsPattern(blocks[i], uint8_t(i))) << i;
  ExpectConsistent();
}

TEST_F(BudgetTest, BudgetedHandlesAreChargedToTheStore) {
  StartVM();
  MemoryHandle handle = nullptr;
  auto caught = CatchAnyFailure([&] { handle = NewBudgetedHandle(50000); });
  ASSERT_FALSE(caught.raised);
  EXPECT_EQ(Store().Reserve(), 50000);
  DisposeBudgetedHandle(handle);
  EXPECT_EQ(Store().Reserve(), 0);
}

TEST_F(BudgetTest, RefusedBufferMemoryBecomesAHardShortfall) {
  StartVM(kEightMiB, 16384);
  // Twenty buffers held, then the system refuses the next page.
  for (int i = 0; i < 20; ++i) VMLoadBlock(NewBlock(uint16_t(i)));
  ASSERT_EQ(Store().Allocated(), 20 * 16384);
  const int64_t avail = Store().Budget() - Store().Headroom();
  auto previous = SetAllocationFailureFilter([](SIZE_T bytes) { return bytes >= 16384; });
  Store().Grow(1);
  SetAllocationFailureFilter(previous);
  EXPECT_EQ(Store().Allocated(), 20 * 16384);
  // need = max(16 pages, A = 20 pages): K takes all that lies above it.
  EXPECT_EQ(Store().HardShortfall(), 16384 * ((avail - 20 * 16384) / 16384));
  EXPECT_EQ(Store().SoftShortfall(), Store().HardShortfall());
  EXPECT_FALSE(Store().CanGrow());
  int32_t total = 0;
  int32_t usable = 0;
  VMTotalBytes(total, usable);
  EXPECT_EQ(usable, Store().Budget() - Store().SoftShortfall());
  Store().ResetHardShortfall();
  EXPECT_TRUE(Store().CanGrow());
  ExpectConsistent();
}

TEST_F(BudgetTest, LowMemoryHookGivesUpOneBufferAboveTheMinimum) {
  StartVM(kEightMiB, 16384);
  for (int i = 0; i < 18; ++i) VMLoadBlock(NewBlock(uint16_t(i)));
  EXPECT_EQ(VMFreeOneBuffer(), 0);  // the VM is not set up yet
  SetVMSetUp(true);
  EXPECT_EQ(VMFreeOneBuffer(), 0);  // the scratch disk is not ready
  ASSERT_EQ(vm::MakeScratchReady::Call(), 0);
  EXPECT_EQ(VMFreeOneBuffer(), 1);
  EXPECT_EQ(VMFreeOneBuffer(), 1);
  EXPECT_EQ(Store().BuffersWithMemory(), 16);
  EXPECT_EQ(VMFreeOneBuffer(), 0);  // at the minimum
  SetVMSetUp(false);
  ExpectConsistent();
}

}  // namespace
