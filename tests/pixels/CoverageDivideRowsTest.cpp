// The SIMD division by coverage against the scalar loop: every pair of colour
// and coverage for each neutral value, widths around the vector length, the
// colour divided in place, and rows that share their bytes.
#include <gtest/gtest.h>

#include <vector>

#include "pixels/CoverageDivideRows.h"
#include "tests/pixels/EveryTarget.h"

namespace {

constexpr CoverageNeutral kNeutrals[] = {CoverageNeutral::kBlack, CoverageNeutral::kWhite, CoverageNeutral::kGrey};

TEST(CoverageDivideRows, EveryPairMatchesTheScalarLoop) {
  OnEveryTarget([] {
    // Row a of the 256 x 256 grid holds a everywhere; column b of b holds b.
    std::vector<uint8_t> a(256 * 256), b(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = uint8_t(i / 256);
      b[i] = uint8_t(i % 256);
    }
    for (CoverageNeutral neutral : kNeutrals)
      for (int cols : {1, 7, 16, 31, 64, 100, 256}) {
        std::vector<uint8_t> fast(a.size(), 7), slow = fast;
        CoverageDivideRows(neutral, a.data(), fast.data(), b.data(), 256, cols, 256, 256, 256);
        CoverageDivideRowsReference(neutral, a.data(), slow.data(), b.data(), 256, cols, 256, 256, 256);
        ASSERT_EQ(fast, slow) << int(neutral) << ", " << cols << " columns";
        // In place, as the composite divides a tile.
        std::vector<uint8_t> inPlace = a;
        CoverageDivideRows(neutral, inPlace.data(), inPlace.data(), b.data(), 256, cols, 256, 256, 256);
        for (size_t i = 0; i < a.size(); ++i)
          if (int(i % 256) >= cols) slow[i] = a[i];
        ASSERT_EQ(inPlace, slow) << int(neutral) << ", " << cols << " columns in place";
      }
  });
}

TEST(CoverageDivideRows, RowsSharingTheirBytesKeepTheScalarOrder) {
  OnEveryTarget([] {
    for (CoverageNeutral neutral : kNeutrals)
      for (int offset : {1, 5}) {
        std::vector<uint8_t> fast(200), slow, b(200);
        for (size_t i = 0; i < fast.size(); ++i) {
          fast[i] = uint8_t(i * 37);
          b[i] = uint8_t(255 - i * 11);
        }
        slow = fast;
        CoverageDivideRows(neutral, fast.data(), fast.data() + offset, b.data(), 2, 90, 100, 100, 100);
        CoverageDivideRowsReference(neutral, slow.data(), slow.data() + offset, b.data(), 2, 90, 100, 100, 100);
        ASSERT_EQ(fast, slow) << int(neutral) << ", offset " << offset;
      }
  });
}

}  // namespace
