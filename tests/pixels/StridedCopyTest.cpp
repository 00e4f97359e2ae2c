#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "pixels/StridedCopy.h"
#include "tests/pixels/EveryTarget.h"

namespace {

// Interleaved samples into a plane and back, for every step the fast path
// takes and some it does not, on widths around the vector sizes: the bytes
// between the copied samples must stay as they were.
TEST(StridedCopy, MatchesThePlainLoopOnRandomRows) {
  OnEveryTarget([] {
    std::mt19937 rng(5);
    const std::pair<int, int> steps[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 2}, {1, 3}, {1, 4}, {3, 2}};
    for (auto [sourceStep, destinationStep] : steps)
      for (size_t count : {size_t(1), size_t(7), size_t(16), size_t(17), size_t(33), size_t(64), size_t(65),
                           size_t(129), size_t(1001)}) {
        std::vector<uint8_t> source(count * size_t(sourceStep));
        std::vector<uint8_t> fast(count * size_t(destinationStep));
        for (auto& b : source) b = uint8_t(rng());
        for (auto& b : fast) b = uint8_t(rng());
        std::vector<uint8_t> slow = fast;
        CopyStridedRow(source.data(), fast.data(), count, sourceStep, destinationStep);
        CopyStridedRowReference(source.data(), slow.data(), count, sourceStep, destinationStep);
        EXPECT_EQ(fast, slow) << sourceStep << " -> " << destinationStep << ", " << count;
      }
  });
}

// A row copied onto itself shifted (a smear to the right) keeps the plain
// loop's byte-by-byte result.
TEST(StridedCopy, OverlappingRowsKeepThePlainLoopsResult) {
  OnEveryTarget([] {
    for (auto [offset, sourceStep, destinationStep] : {std::tuple{1, 1, 1}, {1, 3, 1}, {2, 1, 3}, {-3, 1, 2}}) {
      std::vector<uint8_t> fast(600), slow;
      for (size_t i = 0; i < fast.size(); ++i) fast[i] = uint8_t(i * 7);
      slow = fast;
      const size_t count = 100;
      CopyStridedRow(fast.data() + 150, fast.data() + 150 + offset, count, sourceStep, destinationStep);
      CopyStridedRowReference(slow.data() + 150, slow.data() + 150 + offset, count, sourceStep, destinationStep);
      EXPECT_EQ(fast, slow) << offset << " " << sourceStep << " -> " << destinationStep;
    }
  });
}

}  // namespace
