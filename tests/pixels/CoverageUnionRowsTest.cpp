// The SIMD coverage union against the scalar loop: every pair of coverages,
// widths around the vector length, and rows that share their bytes.
#include <gtest/gtest.h>

#include <vector>

#include "pixels/CoverageUnionRows.h"
#include "tests/pixels/EveryTarget.h"

namespace {

TEST(CoverageUnionRows, EveryPairMatchesTheScalarLoop) {
  OnEveryTarget([] {
    // Row p of the 256 x 256 grid holds p everywhere; column q of q holds q.
    std::vector<uint8_t> p(256 * 256), q(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
      p[i] = uint8_t(i / 256);
      q[i] = uint8_t(i % 256);
    }
    for (int cols : {1, 7, 16, 31, 64, 100, 256}) {
      std::vector<uint8_t> fastP = p, fastQ = q, slowP = p, slowQ = q;
      CoverageUnionRows(fastP.data(), fastQ.data(), 256, cols, 256, 256);
      CoverageUnionRowsReference(slowP.data(), slowQ.data(), 256, cols, 256, 256);
      ASSERT_EQ(fastP, slowP) << cols << " columns";
      ASSERT_EQ(fastQ, slowQ) << cols << " columns";
    }
  });
}

TEST(CoverageUnionRows, RowsSharingTheirBytesKeepTheScalarOrder) {
  OnEveryTarget([] {
    for (int offset : {0, 1, 5}) {
      std::vector<uint8_t> fast(200), slow;
      for (size_t i = 0; i < fast.size(); ++i) fast[i] = uint8_t(i * 37);
      slow = fast;
      CoverageUnionRows(fast.data(), fast.data() + offset, 2, 90, 100, 100);
      CoverageUnionRowsReference(slow.data(), slow.data() + offset, 2, 90, 100, 100);
      ASSERT_EQ(fast, slow) << "offset " << offset;
    }
  });
}

}  // namespace
