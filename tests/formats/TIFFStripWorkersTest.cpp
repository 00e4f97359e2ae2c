// The strip workers: every job runs once, each slot on one thread, round
// after round; a failure raised by a job reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "formats/TIFFStripWorkers.h"
#include "toolbox/Failure.h"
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
  try {
    workers.Finish();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Error(), kParamErr);
  }
  // The other jobs still ran, and the workers take the next round.
  EXPECT_EQ(runs, 50);
  workers.Start(3, [&](int32_t, int) { ++runs; });
  workers.Finish();
  EXPECT_EQ(runs, 53);
}

}  // namespace
