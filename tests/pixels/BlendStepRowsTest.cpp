// The SIMD step rows against the scalar loop: every step, with and without
// source and mask, full and partial opacity, widths around the vector length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixels/BlendStepRows.h"
#include "tests/pixels/EveryTarget.h"

namespace {

// Runs BlendStepRows and BlendStepRowsReference on the same parameters and requires their
// destination buffers to match byte for byte. The first test draws random rows for several widths
// and all eight mixes of source, mask and opacity; the second covers every pair of destination and
// mask value. Both walk this list, so a step left out of it goes untested here.
const BlendStep kSteps[] = {
    BlendStep::Normal,        BlendStep::Multiply,        BlendStep::Screen,
    BlendStep::Overlay,       BlendStep::HardLight,       BlendStep::Difference,
    BlendStep::Darken,        BlendStep::Lighten,         BlendStep::Dissolve,
    BlendStep::SoftLight,     BlendStep::Desaturate,      BlendStep::DodgeMidtones,
    BlendStep::BurnMidtones,  BlendStep::DodgeHighlights, BlendStep::BurnShadows};

TEST(BlendStepRows, EveryStepMatchesTheScalarLoop) {
  OnEveryTarget([] {
    std::mt19937 rng(3);
    for (BlendStep step : kSteps)
      for (int cols : {1, 15, 16, 33, 64, 100, 130})
        for (int variant = 0; variant < 8; ++variant) {
          // Bit 1 of variant turns the source on, bit 2 the mask and bit 4 full opacity, so
          // variant 5 has a source, no mask and opacity 255.
          const bool source = variant & 1, mask = variant & 2;
          // Three bytes of padding follow the columns of each row. They are compared along with
          // the pixels, so a vector write that runs past the last column shows up.
          const int rows = 5, rowBytes = cols + 3;
          std::vector<uint8_t> src(size_t(rows * rowBytes)), msk(src.size()), dst(src.size());
          for (size_t i = 0; i < src.size(); ++i) {
            // Row 0 holds the extremes; the rest is random.
            const bool edge = i < size_t(rowBytes);
            // The three patterns repeat after 2, 4 and 8 bytes, so eight neighbouring columns hold
            // each mix of source 0 or 255, destination 128 or 255 and mask 0 or 255.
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
  });
}

// Every destination value under every mask value (the table steps look up
// each destination; the dodge scale is computed from each m), with light and
// dark sources.
TEST(BlendStepRows, EveryDestinationUnderEveryMask) {
  constexpr int kSide = 256;
  std::vector<uint8_t> src(kSide * kSide), msk(src.size()), dst(src.size());
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      const size_t i = size_t(r * kSide + c);
      dst[i] = uint8_t(c);
      msk[i] = uint8_t(r);
      // 37 is odd, so each row meets all 256 source values once, and 11 shifts them from row to
      // row.
      src[i] = uint8_t(c * 37 + r * 11);
    }
  OnEveryTarget([&] {
    for (BlendStep step : kSteps)
      for (int opacity : {255, 200}) {
        BlendParams p;
        p.rows = kSide;
        p.columns = kSide;
        p.source = src.data();
        p.sourceRowBytes = kSide;
        p.mask = msk.data();
        p.maskRowBytes = kSide;
        p.destinationRowBytes = kSide;
        p.opacity = uint8_t(opacity);
        std::vector<uint8_t> fast = dst, slow = dst;
        p.destination = fast.data();
        BlendStepRows(step, p);
        p.destination = slow.data();
        BlendStepRowsReference(step, p);
        ASSERT_EQ(fast, slow) << "step " << int(step) << ", opacity " << opacity;
      }
  });
}

}  // namespace
