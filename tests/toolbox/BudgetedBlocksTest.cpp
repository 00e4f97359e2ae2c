#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/Heap.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/PageStoreInterface.h"

namespace {

// A page store with a few buffers to give up; each one it gives up lets the
// platform's allocations through again once `buffersUntilRoom` reaches 0.
class FakePageStore final : public PageStoreInterface {
 public:
  int32_t AdjustReserve(int32_t delta) override {
    // The limit is checked before the sum changes, so a refused charge leaves the reserve as it
    // was. A negative refuseAbove switches the check off.
    if (refuseAbove >= 0 && reserve + delta > refuseAbove) RaiseFailure(kMemFullErr, 0);
    reserve += delta;
    return delta;
  }
  void ReleaseOneBuffer() override {
    // Counted before the empty check, so the call that raises is counted too: with three buffers
    // the count ends at 4.
    ++released;
    if (buffers == 0) RaiseFailure(kMemFullErr, 0);
    --buffers;
    // With 2 the second release makes room. The default of -1 counts away from 0, so a test that
    // leaves it alone keeps the platform refusing.
    if (--buffersUntilRoom == 0) roomMade = true;
  }
  int64_t reserve = 0;
  int64_t refuseAbove = -1;
  int buffers = 0;
  int buffersUntilRoom = -1;
  int released = 0;
  bool roomMade = false;
};

int gLowMemoryCalls = 0;

class MemoryBudget : public testing::Test {
 protected:
  void SetUp() override {
    previousStore_ = RegisterPageStore(&store_);
    gLowMemoryCalls = 0;
    // The previous routine and store are kept, since both are global and TearDown has to put them
    // back.
    previousRoutine_ = SetLowMemoryRoutine([] { ++gLowMemoryCalls; });
  }
  void TearDown() override {
    // The filter reads store_ through the fixture's pointer, so it must be gone before the fixture
    // is destroyed.
    SetAllocationFailureFilter(nullptr);
    RegisterPageStore(previousStore_);
    SetLowMemoryRoutine(previousRoutine_);
  }
  // The platform refuses every request until the store has made room.
  void RefuseUntilRoomIsMade() {
    SetAllocationFailureFilter([this](SIZE_T) { return !store_.roomMade; });
  }
  FakePageStore store_;

 private:
  PageStoreInterface* previousStore_ = nullptr;
  LowMemoryRoutine previousRoutine_ = nullptr;
};

TEST_F(MemoryBudget, HandlesAndBlocksAreChargedAndGiveTheChargeBack) {
  MemoryHandle h = NewBudgetedHandle(5000);
  EXPECT_EQ(store_.reserve, 5000);
  SetBudgetedHandleSize(h, 12000);
  EXPECT_EQ(store_.reserve, 12000);
  SetBudgetedHandleSize(h, 100);
  EXPECT_EQ(store_.reserve, 100);
  EXPECT_EQ(GetHandleLogicalSize(h), 100);

  std::memset(h->data, 0x5A, 100);
  MemoryHandle copy = h;
  // The call replaces the handle it is given with a new one; h keeps the original, which still
  // needs its own disposal.
  DuplicateBudgetedHandle(copy);
  ASSERT_NE(copy, h);
  // Two handles of 100 bytes are now charged separately.
  EXPECT_EQ(store_.reserve, 200);
  EXPECT_EQ(HandleData(copy)[99], 0x5A);

  void* block = NewBudgetedBlock(3000);
  EXPECT_EQ(store_.reserve, 3200);
  DisposeBudgetedBlock(block);
  DisposeBudgetedHandle(copy);
  DisposeBudgetedHandle(h);
  // Null is accepted by both dispose calls and gives nothing back, so the reserve still ends at 0.
  DisposeBudgetedHandle(nullptr);
  DisposeBudgetedBlock(nullptr);
  EXPECT_EQ(store_.reserve, 0);
  EXPECT_EQ(store_.released, 0);
  EXPECT_EQ(gLowMemoryCalls, 0);
}

TEST_F(MemoryBudget, AFailingAllocationCallsTheLowMemoryRoutineThenTakesPageBuffers) {
  store_.buffers = 5;
  store_.buffersUntilRoom = 2;
  RefuseUntilRoomIsMade();
  MemoryHandle h = nullptr;
  EXPECT_FALSE(CatchAnyFailure([&] { h = NewBudgetedHandle(20000); }).raised);
  ASSERT_NE(h, nullptr);
  // The routine runs once for the request, while the store is asked twice before the filter lets
  // the allocation through.
  EXPECT_EQ(gLowMemoryCalls, 1);
  EXPECT_EQ(store_.released, 2);
  EXPECT_EQ(store_.reserve, 20000);
  SetAllocationFailureFilter(nullptr);
  DisposeBudgetedHandle(h);
}

TEST_F(MemoryBudget, WhenThePageStoreHasNothingLeftTheChargeIsReturnedAndMinus108Raised) {
  store_.buffers = 3;
  RefuseUntilRoomIsMade();
  MemoryHandle h = nullptr;
  EXPECT_FAILURE(kMemFullErr, h = NewBudgetedHandle(500));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(gLowMemoryCalls, 1);
  EXPECT_EQ(store_.released, 4);  // three buffers, then the raise
  EXPECT_EQ(store_.reserve, 0);

  // Blocks go to the page store every time, without the low-memory routine.
  store_.buffers = 2;
  store_.released = 0;
  void* block = nullptr;
  EXPECT_FAILURE(kMemFullErr, block = NewBudgetedBlock(500));
  EXPECT_EQ(block, nullptr);
  // Still the one call made for the handle above.
  EXPECT_EQ(gLowMemoryCalls, 1);
  EXPECT_EQ(store_.released, 3);
  EXPECT_EQ(store_.reserve, 0);
}

TEST_F(MemoryBudget, AFailedGrowthKeepsTheOldSizeBytesAndCharge) {
  MemoryHandle h = NewBudgetedHandle(1000);
  std::memset(h->data, 0x11, 1000);
  RefuseUntilRoomIsMade();
  EXPECT_FAILURE(kMemFullErr, SetBudgetedHandleSize(h, 50000));
  EXPECT_EQ(GetHandleLogicalSize(h), 1000);
  EXPECT_EQ(HandleData(h)[999], 0x11);
  // The growth of 49000 must not stay on the reserve after the failure, or disposing of the
  // 1000-byte handle would leave it too high.
  EXPECT_EQ(store_.reserve, 1000);
  SetAllocationFailureFilter(nullptr);
  DisposeBudgetedHandle(h);
}

TEST_F(MemoryBudget, AChargeTheStoreRefusesAllocatesNothing) {
  // 0 + 2000 passes this limit, so the raise comes from AdjustReserve; the platform itself refuses
  // nothing in this test.
  store_.refuseAbove = 1000;
  MemoryHandle h = nullptr;
  EXPECT_FAILURE(kMemFullErr, h = NewBudgetedHandle(2000));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(store_.reserve, 0);
}

TEST(PageStoreStandIn, TakesChargesAndHasNoBuffersToGiveUp) {
  // Registering answers the store that was there before, so this also requires that earlier tests
  // put theirs back.
  ASSERT_EQ(RegisterPageStore(nullptr), nullptr);
  int64_t before = StandInPageStoreReserve();
  MemoryHandle h = nullptr;
  EXPECT_FALSE(CatchAnyFailure([&] { h = NewBudgetedHandle(4000); }).raised);
  EXPECT_EQ(StandInPageStoreReserve(), before + 4000);
  DisposeBudgetedHandle(h);
  EXPECT_EQ(StandInPageStoreReserve(), before);
  EXPECT_FAILURE(kMemFullErr, CurrentPageStore().ReleaseOneBuffer());
}

}  // namespace
