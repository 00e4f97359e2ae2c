/*
 * Checks that a fixed set of page-sized buffers is lent out through scoped locks and comes back on
 * each way out of a scope. The fixture starts the virtual memory before it makes the pool and
 * disposes of the pool before that memory shuts down, because the buffers are blocks of it. The
 * tests follow the pin count through exhaustion, deferred locking, a raised failure and a restart.
 */
#include <gtest/gtest.h>

#include <optional>

#include "imagedata/SharedBufferPool.h"
#include "tests/imagedata/ScratchTestSupport.h"

namespace {

class SharedBufferTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    StartVM(kTwoMiB, false);
    ASSERT_FALSE(CatchAnyFailure([] { InitSharedBufferPool(); }).raised);
  }
  void TearDown() override {
    DisposeSharedBufferPool();
    ScratchTest::TearDown();
  }
};

TEST_F(SharedBufferTest, FourBuffersThenMemoryFull) {
  auto caught = CatchAnyFailure([&] {
    TSharedBufferLock a, b, c;
    std::optional<TSharedBufferLock> d;
    d.emplace();
    EXPECT_EQ(PinnedSharedBuffers(), 4);
    EXPECT_EQ(d->Index(), 3);
    d->Buffer()[0] = 1;
    d->Buffer()[VMPageSize() - 1] = 2;  // a whole page
    EXPECT_FAILURE(kMemFullErr, TSharedBufferLock e);
    // Buffers 0 to 2 stay pinned by a, b and c, so the one given back here is the only one the
    // next lock can get.
    d.reset();
    TSharedBufferLock again;
    EXPECT_EQ(again.Index(), 3);
  });
  EXPECT_FALSE(caught.raised);
  EXPECT_EQ(PinnedSharedBuffers(), 0);
  ExpectConsistent();
}

TEST_F(SharedBufferTest, DeferredLockTakesNothingUntilAcquire) {
  auto caught = CatchAnyFailure([&] {
    {
      TSharedBufferLock deferred(true);
      EXPECT_EQ(deferred.Index(), -1);
      EXPECT_EQ(PinnedSharedBuffers(), 0);
    }
    EXPECT_EQ(PinnedSharedBuffers(), 0);
    TSharedBufferLock later(true);
    later.Acquire();
    later.Acquire();  // holds one already
    EXPECT_EQ(later.Index(), 0);
    EXPECT_EQ(PinnedSharedBuffers(), 1);
  });
  EXPECT_FALSE(caught.raised);
  EXPECT_EQ(PinnedSharedBuffers(), 0);
}

TEST_F(SharedBufferTest, AFailureGivesTheBufferBack) {
  auto caught = CatchAnyFailure([] {
    TSharedBufferLock lock;
    RaiseFailure(kGeneralErr);
  });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(PinnedSharedBuffers(), 0);
}

// A shut-down of the virtual memory takes the pool with it: the next memory
// makes a pool of its own, and nothing of the old pool reaches its blocks.
TEST_F(SharedBufferTest, AShutDownTakesThePoolWithIt) {
  RemoveVMCleanUpCommands();
  VMShutDown();
  EXPECT_FALSE(SharedBufferPoolExists());
  StartVM(kTwoMiB, false);
  ASSERT_FALSE(CatchAnyFailure([] { InitSharedBufferPool(); }).raised);
  // The new pool's blocks must be the only live ones; a block kept from the first pool would push
  // the count higher.
  EXPECT_EQ(LiveBlockCount(), kSharedBufferCount);
  auto caught = CatchAnyFailure([] {
    TSharedBufferLock lock;
    lock.Buffer()[0] = 7;
  });
  EXPECT_FALSE(caught.raised) << caught.error;
  ExpectConsistent();
}

}  // namespace
