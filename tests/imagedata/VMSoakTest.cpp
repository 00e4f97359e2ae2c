#include <gtest/gtest.h>

#include <random>

#include "tests/imagedata/ScratchTestSupport.h"

namespace {

// Data of four times the budget is written, evicted and read back, then
// rewritten in a shuffled order and read back again.
class VMSoakTest : public ScratchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VMSoakTest, FourTimesTheBudgetComesBackByteIdentical) {
  StartVM(kTwoMiB, GetParam());
  const uint16_t pages = uint16_t(4 * kTwoMiB / VMPageSize());
  TRef<TTileTable> table;
  ASSERT_FALSE(
      CatchAnyFailure([&] { table = NewTileTable(pages, false, true, &WholePages, nullptr); })
          .raised);
  EXPECT_EQ(GetScratchFileState().primaryAsynchronous, GetParam());

  std::vector<uint32_t> seeds(pages);
  auto caught = CatchAnyFailure([&] {
    for (uint16_t i = 0; i < pages; ++i) WriteSeed(table->Id(i), seeds[i] = i + 1);
    for (uint16_t i = 0; i < pages; ++i) ASSERT_TRUE(ReadSeed(table->Id(i), seeds[i])) << i;

    std::mt19937 random(99);
    for (int n = 0; n < 2 * pages; ++n) {
      const uint16_t i = uint16_t(random() % pages);
      if (random() % 2) WriteSeed(table->Id(i), seeds[i] = uint32_t(random()));
      else ASSERT_TRUE(ReadSeed(table->Id(i), seeds[i])) << i;
    }
    WaitAllTransfers();
    for (uint16_t i = 0; i < pages; ++i) ASSERT_TRUE(ReadSeed(table->Id(i), seeds[i])) << i;
  });
  EXPECT_FALSE(caught.raised) << caught.error;
  // Most pages went through the scratch files: far more than fit in memory.
  EXPECT_LT(VMScratchStore()->BuffersWithMemory(), pages / 3);
  ExpectConsistent();
  table.Clear();
}

INSTANTIATE_TEST_SUITE_P(QueuedIO, VMSoakTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Queued" : "Immediate"; });

}  // namespace
