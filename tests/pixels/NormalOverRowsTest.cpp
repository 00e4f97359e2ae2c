// The one-pass Normal composite against the scalar loop: every pair of
// coverages, random and extreme colours, one to four channels, widths
// around the vector length; and the scalar loop against the two steps it
// fuses (the coverage union, then the masked Normal blend of each channel).
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "pixels/BlendArithmetic.h"
#include "pixels/CoverageUnionRows.h"
#include "pixels/NormalOverRows.h"
#include "tests/pixels/EveryTarget.h"

namespace {

constexpr int kSide = 256;

// A 256 x 256 picture: row m's coverage is m, column t's destination
// coverage t; the colours are random, with 0 and 255 on some rows.
struct Picture {
  std::vector<uint8_t> mask, transparency;
  std::array<std::vector<uint8_t>, 4> source, destination;
  explicit Picture(uint32_t seed) : mask(kSide * kSide), transparency(mask.size()) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < mask.size(); ++i) {
      mask[i] = uint8_t(i / kSide);
      transparency[i] = uint8_t(i % kSide);
    }
    for (int c = 0; c < 4; ++c) {
      source[size_t(c)].resize(mask.size());
      destination[size_t(c)].resize(mask.size());
      for (size_t i = 0; i < mask.size(); ++i) {
        const int row = int(i % 7);
        source[size_t(c)][i] = row == 0 ? 0 : row == 1 ? 255 : uint8_t(random());
        destination[size_t(c)][i] = row == 2 ? 0 : row == 3 ? 255 : uint8_t(random());
      }
    }
  }
  NormalOverRowSet Set(int channels, int rowBytes = kSide) {
    NormalOverRowSet set{};
    set.mask = mask.data();
    set.transparency = transparency.data();
    set.maskRowBytes = set.transparencyRowBytes = rowBytes;
    set.channels = channels;
    for (int c = 0; c < channels; ++c) {
      set.source[c] = source[size_t(c)].data();
      set.destination[c] = destination[size_t(c)].data();
      set.sourceRowBytes[c] = set.destinationRowBytes[c] = rowBytes;
    }
    return set;
  }
};

TEST(NormalOverRows, EveryTargetMatchesTheScalarLoop) {
  OnEveryTarget([] {
    for (int channels = 1; channels <= 4; ++channels)
      for (int cols : {1, 7, 16, 31, 64, 100, 256}) {
        Picture fast{uint32_t(cols)}, slow{uint32_t(cols)};
        NormalOverRows(fast.Set(channels), kSide, cols);
        NormalOverRowsReference(slow.Set(channels), kSide, cols);
        ASSERT_EQ(fast.transparency, slow.transparency) << channels << " channels, " << cols << " columns";
        ASSERT_EQ(fast.destination, slow.destination) << channels << " channels, " << cols << " columns";
      }
  });
}

// Rows that follow each other without a gap are taken as one long row; its
// end, past the last whole vector, must still come out right.
TEST(NormalOverRows, RowsWithoutGapsMatchTheScalarLoop) {
  OnEveryTarget([] {
    for (int cols : {7, 100, 256}) {
      const int rows = kSide * kSide / cols - 1;
      Picture fast{3}, slow{3};
      NormalOverRows(fast.Set(3, cols), rows, cols);
      NormalOverRowsReference(slow.Set(3, cols), rows, cols);
      ASSERT_EQ(fast.transparency, slow.transparency) << cols << " columns";
      ASSERT_EQ(fast.destination, slow.destination) << cols << " columns";
    }
  });
}

TEST(NormalOverRows, TheScalarLoopIsTheUnionFollowedByEachChannelsBlend) {
  Picture fused{5}, steps{5};
  NormalOverRowsReference(fused.Set(3), kSide, kSide);
  std::vector<uint8_t> share = steps.mask;
  CoverageUnionRowsReference(share.data(), steps.transparency.data(), kSide, kSide, kSide, kSide);
  for (size_t c = 0; c < 3; ++c)
    for (size_t i = 0; i < share.size(); ++i)
      steps.destination[c][i] = uint8_t(blend::MoveToward(steps.destination[c][i], steps.source[c][i], share[i]));
  EXPECT_EQ(fused.transparency, steps.transparency);
  EXPECT_EQ(fused.destination, steps.destination);
}

}  // namespace
