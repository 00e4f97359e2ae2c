/*
 * Compares LookUpBytes with LookUpBytesReference over three tables and several lengths, zero
 * included, both into a separate buffer and onto its own source.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "pixels/ByteLookup.h"
#include "tests/pixels/EveryTarget.h"

namespace {

TEST(ByteLookup, MatchesThePlainLoopInPlaceOrNot) {
  OnEveryTarget([] {
    std::mt19937 rng(17);
    std::vector<uint8_t> table(256);
    for (int kind = 0; kind < 3; ++kind) {
      // Identity, inversion, random.
      for (int i = 0; i < 256; ++i) table[size_t(i)] = kind == 0 ? uint8_t(i) : kind == 1 ? uint8_t(255 - i) : uint8_t(rng());
      for (size_t count : {size_t(0), size_t(1), size_t(15), size_t(64), size_t(255), size_t(1000)}) {
        std::vector<uint8_t> src(count);
        std::iota(src.begin(), src.end(), uint8_t(0));  // every byte value appears in the long runs
        // Only the first half keeps the rising run. At length 1000 that is positions 0 to 499,
        // enough to cover all 256 values, and the random half then breaks up the order.
        for (size_t i = count / 2; i < count; ++i) src[i] = uint8_t(rng());
        std::vector<uint8_t> fast(count, 7), slow(count, 7), inPlace = src;
        LookUpBytes(table.data(), src.data(), fast.data(), count);
        LookUpBytesReference(table.data(), src.data(), slow.data(), count);
        LookUpBytes(table.data(), inPlace.data(), inPlace.data(), count);
        EXPECT_EQ(fast, slow) << count;
        EXPECT_EQ(inPlace, slow) << count;
      }
    }
  });
}

}  // namespace
