// The SIMD step rows against the scalar loop: every step, with and without
// source and mask, full and partial opacity, widths around the vector length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixels/BlendStepRows.h"

namespace {

TEST(BlendStepRows, EveryStepMatchesTheScalarLoop) {
  const BlendStep steps[] = {BlendStep::Normal,     BlendStep::Multiply, BlendStep::Screen,
                             BlendStep::Overlay,    BlendStep::HardLight, BlendStep::Difference,
                             BlendStep::Darken,     BlendStep::Lighten,  BlendStep::Dissolve,
                             BlendStep::SoftLight,  BlendStep::Desaturate, BlendStep::DodgeMidtones,
                             BlendStep::BurnMidtones};
  std::mt19937 rng(3);
  for (BlendStep step : steps)
    for (int cols : {1, 15, 16, 33, 64, 100})
      for (int variant = 0; variant < 8; ++variant) {
        const bool source = variant & 1, mask = variant & 2;
        const int rows = 5, rowBytes = cols + 3;
        std::vector<uint8_t> src(size_t(rows * rowBytes)), msk(src.size()), dst(src.size());
        for (size_t i = 0; i < src.size(); ++i) {
          // Row 0 holds the extremes; the rest is random.
          const bool edge = i < size_t(rowBytes);
          src[i] = edge ? uint8_t(i & 1 ? 255 : 0) : uint8_t(rng());
          dst[i] = edge ? uint8_t(i & 2 ? 255 : 128) : uint8_t(rng());
          msk[i] = edge ? uint8_t(i & 4 ? 255 : 0) : uint8_t(rng());
        }
        BlendParams p;
        p.rows = int16_t(rows);
        p.columns = int16_t(cols);
        p.source = source ? src.data() : nullptr;
        p.sourceRowBytes = rowBytes;
        p.constantColour = uint8_t(rng());
        p.mask = mask ? msk.data() : nullptr;
        p.maskRowBytes = rowBytes;
        p.destinationRowBytes = rowBytes;
        p.opacity = variant & 4 ? 255 : uint8_t(1 + rng() % 254);
        std::vector<uint8_t> fast = dst, slow = dst;
        p.destination = fast.data();
        BlendStepRows(step, p);
        p.destination = slow.data();
        BlendStepRowsReference(step, p);
        ASSERT_EQ(fast, slow) << "step " << int(step) << ", " << cols << " columns, variant " << variant;
      }
}

}  // namespace
