#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "imagedata/BufferPool.h"
#include "imagedata/TransferQueue.h"
#include "tests/imagedata/ScratchTestSupport.h"

namespace {

class TransferQueueTest : public ScratchTest {
 protected:
  // A table of pages, every one written and then pushed out to disk.
  void MakePages(uint16_t count) {
    ASSERT_FALSE(
        CatchAnyFailure([&] { table_ = NewTileTable(count, false, true, &WholePages, nullptr); })
            .raised);
    auto caught = CatchAnyFailure([&] {
      for (uint16_t i = 0; i < count; ++i) WriteSeed(table_->Id(i), i + 1);
    });
    ASSERT_FALSE(caught.raised) << caught.error;
  }
  void TearDown() override {
    table_.Clear();
    ScratchTest::TearDown();
  }
  // Transfers still in flight when a failure was raised end, each failure
  // reported once.
  static void Settle() {
    for (int i = 0; i < kTransferSlotCount + 1; ++i)
      if (!CatchAnyFailure([] { WaitAllTransfers(); }).raised) return;
    ADD_FAILURE() << "transfers kept failing";
  }
  TRef<TTileTable> table_;
};

TEST_F(TransferQueueTest, WithdrawnWriteKeepsItsPageChanged) {
  // The option is on but no worker runs: queued requests wait in its list.
  SetIniFlag(kIniFlagVMAsyncIO, 1);
  StartVM(kTwoMiB, false);
  ASSERT_TRUE(GetScratchFileState().primaryAsynchronous);
  ASSERT_NO_FATAL_FAILURE(MakePages(3));
  for (uint16_t i = 0; i < 3; ++i) {
    PageBuffer& buffer = *table_->Block(i).buffer;
    buffer.Examine();
    ASSERT_EQ(buffer.state, BufferState::kDirty);
  }
  ASSERT_FALSE(CatchAnyFailure([&] {
                 BeginWriteBatch(64);
                 for (uint16_t i = 0; i < 3; ++i) AddToWriteBatch(table_->Id(i), false);
                 RunWriteBatch();
               }).raised);
  EXPECT_EQ(OutstandingTransfers(), 3);
  // Two are with the requests; the third still waits in the queue.
  PageBuffer& third = *table_->Block(2).buffer;
  ASSERT_EQ(third.state, BufferState::kWriting);
  CancelTransfer(third.value);
  EXPECT_EQ(third.state, BufferState::kDirty);
  EXPECT_EQ(third.diskPage, 3);
  EXPECT_EQ(OutstandingTransfers(), 2);
  // Waiting performs the listed requests.
  ASSERT_FALSE(CatchAnyFailure([] { WaitAllTransfers(); }).raised);
  EXPECT_EQ(table_->Block(0).buffer->state, BufferState::kClean);
  EXPECT_LT(GetScratchPageStored(1), 0);  // structured pages are stored compressed
  ExpectConsistent();
}

TEST_F(TransferQueueTest, SixtyFifthTransferWaitsForASlot) {
  SetIniFlag(kIniFlagVMAsyncIO, 1);
  StartVM(8 * kTwoMiB, false);
  ASSERT_NO_FATAL_FAILURE(MakePages(70));
  ASSERT_FALSE(CatchAnyFailure([&] {
                 for (int pass = 0; pass < 2; ++pass) {
                   BeginWriteBatch(6 * 64);
                   for (uint16_t i = uint16_t(pass * 35); i < uint16_t(pass * 35 + 35); ++i) {
                     table_->Block(i).buffer->Examine();
                     AddToWriteBatch(table_->Id(i), false);
                   }
                   RunWriteBatch();
                 }
               }).raised);
  EXPECT_LE(OutstandingTransfers(), kTransferSlotCount);
  ASSERT_FALSE(CatchAnyFailure([] { WaitAllTransfers(); }).raised);
  EXPECT_EQ(OutstandingTransfers(), 0);
  for (uint16_t i = 0; i < 70; ++i) ASSERT_TRUE(ReadSeed(table_->Id(i), i + 1)) << i;
}

// The idle pass writes changed pages out one at a time and collects each
// write once it is done, so that it runs out of work and the program can
// sleep: with the worker thread and without one.
class IdleWriteTest : public TransferQueueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IdleWriteTest, IdlePassesWriteEveryChangedPageAndThenRest) {
  const bool worker = GetParam();
  SetIniFlag(kIniFlagVMAsyncIO, 1);
  StartVM(kTwoMiB, worker);
  ASSERT_TRUE(GetScratchFileState().primaryAsynchronous);
  ASSERT_NO_FATAL_FAILURE(MakePages(3));
  ASSERT_EQ(vm::MakeScratchReady::Call(), 0);
  int passes = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 while (VMBufferPool()->IdleStep() && std::chrono::steady_clock::now() < deadline)
                   ++passes;
               }).raised);
  EXPECT_FALSE(VMBufferPool()->IdleStep()) << "the idle pass still has work after " << passes;
  EXPECT_EQ(OutstandingTransfers(), 0);
  for (uint16_t i = 0; i < 3; ++i)
    EXPECT_EQ(table_->Block(i).buffer->state, BufferState::kClean) << i;
  for (uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(ReadSeed(table_->Id(i), i + 1)) << i;
  ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(WorkerOrNot, IdleWriteTest, ::testing::Bool());

// A page changed while its write is still queued, or already copied for the
// worker, keeps the change: the old write must not mark it clean afterwards.
// No worker runs, so the write stays exactly where it is until waited for.
class ChangeDuringWriteTest : public TransferQueueTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(ChangeDuringWriteTest, ChangeSurvivesEvictionAndReadBack) {
  const bool throughWriteLock = GetParam();
  SetIniFlag(kIniFlagVMAsyncIO, 1);
  StartVM(kTwoMiB, false);
  ASSERT_NO_FATAL_FAILURE(MakePages(3));
  for (uint16_t i = 0; i < 3; ++i) table_->Block(i).buffer->Examine();
  ASSERT_FALSE(CatchAnyFailure([&] {
                 BeginWriteBatch(64);
                 for (uint16_t i = 0; i < 3; ++i) AddToWriteBatch(table_->Id(i), false);
                 RunWriteBatch();
               }).raised);
  // Pages 0 and 1 are copied into the two requests; page 2 waits in the queue.
  ASSERT_EQ(OutstandingTransfers(), 3);
  for (uint16_t i = 0; i < 3; ++i)
    ASSERT_EQ(table_->Block(i).buffer->state, BufferState::kWriting) << i;

  auto caught = CatchAnyFailure([&] {
    if (throughWriteLock) {
      table_->Invert();
      return;
    }
    // A caller that changes the memory first and marks it changed after.
    for (uint16_t i = 0; i < 3; ++i) {
      PageBuffer& buffer = *table_->Block(i).buffer;
      auto* p = static_cast<uint8_t*>(buffer.Address());
      for (int32_t b = 0; b < VMPageSize(); ++b) p[b] = uint8_t(~p[b]);
      buffer.MarkChanged();
    }
  });
  ASSERT_FALSE(caught.raised) << caught.error;
  ASSERT_FALSE(CatchAnyFailure([] { WaitAllTransfers(); }).raised);
  for (uint16_t i = 0; i < 3; ++i)
    EXPECT_EQ(table_->Block(i).buffer->state, BufferState::kChanged) << i;

  // Pushed out and read back from scratch, every page holds the change.
  ASSERT_FALSE(CatchAnyFailure([] { VMBufferPool()->EvictLeastRecentlyUsed(3); }).raised);
  std::vector<uint8_t> expected(static_cast<size_t>(VMPageSize()));
  auto again = CatchAnyFailure([&] {
    for (uint16_t i = 0; i < 3; ++i) {
      ASSERT_EQ(table_->Block(i).state, BlockState::kOnDisk) << i;
      FillPage(expected.data(), i + 1u);
      for (uint8_t& b : expected) b = uint8_t(~b);
      const uint8_t* p = Acquire(table_->Id(i));
      const bool same = std::equal(expected.begin(), expected.end(), p);
      Release(table_->Id(i));
      EXPECT_TRUE(same) << "page " << i << " came back without its change";
    }
  });
  EXPECT_FALSE(again.raised) << again.error;
  ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(QueuedIO, ChangeDuringWriteTest, ::testing::Values(true, false),
                         [](const auto& info) {
                           return info.param ? "ThroughWriteLock" : "MarkedAfterwards";
                         });

// The clean-up before a save renumbers blocks into the ids that freed
// blocks left, while the background writes of a changed picture (and a read)
// are still queued, or under way on the worker: every transfer ends under the
// id it was queued with, the moved blocks keep their data, and the books agree.
class CompactionDuringTransfersTest : public TransferQueueTest,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(CompactionDuringTransfersTest, BlocksMovedDownKeepTheirData) {
  const bool worker = GetParam();
  SetIniFlag(kIniFlagVMAsyncIO, 1);
  StartVM(kTwoMiB, worker);
  // Blocks freed later leave the first ids empty.
  TRef<TTileTable> freed;
  ASSERT_FALSE(CatchAnyFailure([&] { freed = NewTileTable(4, false, false, &WholePages, nullptr); }).raised);
  ASSERT_NO_FATAL_FAILURE(MakePages(3));
  ASSERT_EQ(table_->Id(0), 5u);
  // Page 0 goes out to disk and is being read back; pages 1 and 2 are
  // changed and being written.
  auto queued = CatchAnyFailure([&] {
    BeginWriteBatch(64);
    for (uint16_t i = 0; i < 3; ++i) {
      table_->Block(i).buffer->Examine();
      AddToWriteBatch(table_->Id(i), false);
    }
    RunWriteBatch();
    WaitAllTransfers();
    VMBufferPool()->EvictLeastRecentlyUsed(3);
    for (uint16_t i = 1; i < 3; ++i) WriteSeed(table_->Id(i), 100u + i);
    VMLoadBlock(table_->Id(0));
    BeginBlockReadBatch();
    AddBlockToReadBatch(table_->Id(0), false);
    RunBlockReadBatch();
    BeginWriteBatch(64);
    for (uint16_t i = 1; i < 3; ++i) {
      table_->Block(i).buffer->Examine();
      AddToWriteBatch(table_->Id(i), false);
    }
    RunWriteBatch();
  });
  ASSERT_FALSE(queued.raised) << queued.error;
  if (!worker) {
    EXPECT_EQ(OutstandingTransfers(), 3);
    EXPECT_EQ(table_->Block(0).buffer->state, BufferState::kReading);
    EXPECT_EQ(table_->Block(2).buffer->state, BufferState::kWriting);
  }

  freed.Clear();
  auto cleaned = CatchAnyFailure([] { VMCleanUp(true); });
  ASSERT_FALSE(cleaned.raised) << cleaned.error;
  EXPECT_EQ(OutstandingTransfers(), 0);
  // The last block takes the first free id, and so on down.
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(table_->Id(i), VMBlockId(3 - i)) << i;
  EXPECT_EQ(BlockTableSize(), 3);
  ExpectConsistent();
  // Out to disk and back under the new ids, every page holds its data.
  auto back = CatchAnyFailure([&] {
    VMBufferPool()->EvictLeastRecentlyUsed(3);
    for (uint16_t i = 0; i < 3; ++i)
      EXPECT_TRUE(ReadSeed(table_->Id(i), i == 0 ? 1u : 100u + i)) << "page " << i;
  });
  EXPECT_FALSE(back.raised) << back.error;
  ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(QueuedIO, CompactionDuringTransfersTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnTheWorker" : "Listed"; });

// A failing disk under the worker: the failure reaches the caller quickly,
// and the pages keep their data.
class ScratchFaultTest : public TransferQueueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScratchFaultTest, WriteErrorIsReportedAndNothingIsLost) {
  StartVM(kTwoMiB, GetParam());
  const uint16_t pages = uint16_t(3 * kTwoMiB / VMPageSize());
  ASSERT_NO_FATAL_FAILURE(MakePages(pages));
  InjectWriteFault(ERROR_NOT_READY);
  std::vector<uint32_t> seeds(pages);
  for (uint16_t i = 0; i < pages; ++i) seeds[i] = i + 1;
  const auto start = std::chrono::steady_clock::now();
  auto caught = CatchAnyFailure([&] {
    for (uint16_t i = 0; i < pages; ++i) {
      WriteSeed(table_->Id(i), 1000u + i);
      seeds[i] = 1000u + i;
    }
  });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(caught.raised);
  EXPECT_NE(caught.error, 0);
  EXPECT_LT(elapsed, std::chrono::seconds(1));
  ClearFileFaults();
  Settle();
  ExpectConsistent();
  auto again = CatchAnyFailure([&] {
    for (uint16_t i = 0; i < pages; ++i) ASSERT_TRUE(ReadSeed(table_->Id(i), seeds[i])) << i;
  });
  EXPECT_FALSE(again.raised) << again.error;
}

TEST_P(ScratchFaultTest, ReadErrorIsReportedAndThePageStaysOnDisk) {
  StartVM(kTwoMiB, GetParam());
  const uint16_t pages = uint16_t(3 * kTwoMiB / VMPageSize());
  ASSERT_NO_FATAL_FAILURE(MakePages(pages));
  InjectReadFault(ERROR_NOT_READY);
  const auto start = std::chrono::steady_clock::now();
  auto caught = CatchAnyFailure([&] { ReadSeed(table_->Id(0), 1); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(caught.raised);
  ClearFileFaults();
  Settle();
  ExpectConsistent();
  auto again = CatchAnyFailure([&] {
    for (uint16_t i = 0; i < pages; ++i) ASSERT_TRUE(ReadSeed(table_->Id(i), i + 1)) << i;
  });
  EXPECT_FALSE(again.raised) << again.error;
}

INSTANTIATE_TEST_SUITE_P(QueuedIO, ScratchFaultTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Queued" : "Immediate"; });

}  // namespace
