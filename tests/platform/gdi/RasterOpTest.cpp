/*
 * Checks the span routine for ternary raster operations against a slow bit-by-bit evaluation, then
 * the mapping from named codes and pen modes to operation bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/gdi/RasterOp.h"

namespace {

uint32_t Reference(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int bit = 0; bit < 24; ++bit) {
    // Pattern, source and destination bits form a number from 0 to 7 that picks a bit of the
    // operation byte: 1, 0, 1 give 5, and bit 5 of 0xF0 is 1, the pattern's value.
    const int index = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    r |= uint32_t((rop >> index) & 1) << bit;
  }
  return r;
}

TEST(RasterOp, EveryTernaryOperationFollowsItsTruthTable) {
  std::mt19937 random(7);
  uint32_t p[16], s[16], d[16], expected[16];
  for (int rop = 0; rop < 256; ++rop) {
    for (int i = 0; i < 16; ++i) {
      p[i] = random() & 0xFFFFFF;
      s[i] = random() & 0xFFFFFF;
      d[i] = random() & 0xFFFFFF;
      expected[i] = Reference(uint8_t(rop), p[i], s[i], d[i]);
    }
    // The span overwrites d, so the expected values are worked out before it.
    RasterOpSpan(d, s, p, 16, uint8_t(rop));
    for (int i = 0; i < 16; ++i) ASSERT_EQ(d[i], expected[i]) << "rop " << rop;
  }
}

TEST(RasterOp, NamedCodesAndPenModes) {
  EXPECT_EQ(RopIndex(PATCOPY), 0xF0);
  EXPECT_EQ(RopIndex(PATINVERT), 0x5A);
  EXPECT_TRUE(RopUsesSource(RopIndex(SRCCOPY)));
  EXPECT_FALSE(RopUsesSource(RopIndex(PATINVERT)));
  EXPECT_FALSE(RopUsesPattern(RopIndex(DSTINVERT)));
  const struct {
    int mode;
    uint8_t rop;
  } cases[] = {{R2_BLACK, 0x00}, {R2_NOT, 0x55},  {R2_XORPEN, 0x5A}, {R2_NOP, 0xAA},
               {R2_COPYPEN, 0xF0}, {R2_MERGEPEN, 0xFA}, {R2_MASKPEN, 0xA0}, {R2_WHITE, 0xFF}};
  for (const auto& c : cases) EXPECT_EQ(RopFromBinary(c.mode), c.rop) << c.mode;
}

}  // namespace
