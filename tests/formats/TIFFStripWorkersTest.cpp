// The strip workers: every job runs once, each slot on one thread, round
// after round; a failure raised by a job reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "formats/TIFFStripWorkers.h"
#include "toolbox/Failure.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileErrors.h"

namespace {

TEST(TIFFStripWorkersTest, EveryJobOnceOnItsThreadsSlot) {
  TStripWorkers workers(4);
  ASSERT_GE(workers.Slots(), 1);
  ASSERT_LE(workers.Slots(), 4);
  for (int32_t count : {0, 1, 3, 500, 7}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    std::vector<std::thread::id> owners(size_t(workers.Slots()));
    std::atomic<bool> shared{false};
    workers.Start(count, [&](int32_t job, int slot) {
      ASSERT_GE(slot, 0);
      ASSERT_LT(slot, workers.Slots());
      ++runs[size_t(job)];
      // A slot belongs to one thread.
      if (owners[size_t(slot)] != std::thread::id() && owners[size_t(slot)] != std::this_thread::get_id())
        shared = true;
      owners[size_t(slot)] = std::this_thread::get_id();
    });
    workers.Finish();
    for (int32_t job = 0; job < count; ++job) EXPECT_EQ(runs[size_t(job)], 1) << count << ": job " << job;
    EXPECT_FALSE(shared) << count;
  }
}

TEST(TIFFStripWorkersTest, AFailureReachesTheCaller) {
  TStripWorkers workers(2);
  std::atomic<int> runs{0};
  workers.Start(50, [&](int32_t job, int) {
    ++runs;
    if (job == 17) throw Failure(kParamErr, 0);
  });
  EXPECT_FAILURE(kParamErr, workers.Finish());
  // The other jobs still ran, and the workers take the next round.
  EXPECT_EQ(runs, 50);
  workers.Start(3, [&](int32_t, int) { ++runs; });
  workers.Finish();
  EXPECT_EQ(runs, 53);
}

// A job that raises on a helper thread, where no frame of the caller's is:
// the failure, with its message, is raised again on the calling thread.
TEST(TIFFStripWorkersTest, ARaiseOnAHelperThreadReachesTheCallersFrame) {
  TStripWorkers workers(4);
  if (workers.Slots() < 2) GTEST_SKIP() << "one processor: no helper threads";
  std::atomic<int> onHelpers{0};
  workers.Start(40, [&](int32_t, int slot) {
    if (slot == 0) {
      // The calling thread waits until a helper has raised.
      while (onHelpers == 0) std::this_thread::yield();
      return;
    }
    ++onHelpers;
    const DefaultFailureMessage message(0x00820007);
    RaiseFailure(kParamErr, 0);
  });
  const CaughtFailure caught = CatchAnyFailure([&] { workers.Finish(); });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, kParamErr);
  EXPECT_EQ(caught.message, 0x00820007u);
  EXPECT_GT(onHelpers, 0);
}

}  // namespace
