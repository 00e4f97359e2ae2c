#include <gtest/gtest.h>

#include <algorithm>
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

// Whole planes into interleaved rows and back, one to five planes, widths
// around the vector sizes: every byte of the row comes from its plane, and
// each plane's row gets its samples back.
TEST(StridedCopy, PlaneRowsMatchThePlainLoop) {
  OnEveryTarget([] {
    std::mt19937 rng(9);
    for (size_t planes = 1; planes <= 5; ++planes)
      for (size_t count : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(63), size_t(64), size_t(65),
                           size_t(100), size_t(256), size_t(1001)}) {
        std::vector<std::vector<uint8_t>> rows(planes, std::vector<uint8_t>(count));
        std::vector<const uint8_t*> sources;
        for (auto& row : rows) {
          for (auto& b : row) b = uint8_t(rng());
          sources.push_back(row.data());
        }
        std::vector<uint8_t> fast(count * planes), slow(count * planes);
        MergePlaneRows(sources.data(), planes, fast.data(), count);
        MergePlaneRowsReference(sources.data(), planes, slow.data(), count);
        ASSERT_EQ(fast, slow) << planes << " planes, " << count;
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(slow[i * planes + planes - 1], rows[planes - 1][i]);

        std::vector<std::vector<uint8_t>> back(planes, std::vector<uint8_t>(count + 1, 0xA5)), plain = back;
        std::vector<uint8_t*> fastRows, plainRows;
        for (size_t k = 0; k < planes; ++k) {
          fastRows.push_back(back[k].data());
          plainRows.push_back(plain[k].data());
        }
        SplitPlaneRows(fast.data(), planes, fastRows.data(), count);
        SplitPlaneRowsReference(fast.data(), planes, plainRows.data(), count);
        EXPECT_EQ(back, plain) << planes << " planes, " << count;
        for (size_t k = 0; k < planes; ++k) {
          EXPECT_TRUE(std::equal(rows[k].begin(), rows[k].end(), back[k].begin())) << k;
          EXPECT_EQ(back[k][count], 0xA5) << "past the row, plane " << k;
        }
      }
  });
}

}  // namespace
