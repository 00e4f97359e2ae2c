// The mask routines of the blend suite for transparency, layer masks and
// blend-if ranges.
#include <gtest/gtest.h>

#include <vector>

#include "pixels/BlendKernels.h"
#include "pixels/BlendTables.h"
#include "tests/pixels/BlendTestSupport.h"

using namespace blendtest;

// Shared inputs for the mask routines, used as 3 rows of 100 with no padding. googletest builds a
// new fixture for each test and the seeds are fixed, so every test starts from the same planes.
// Tests copy a plane before letting a routine write to it, because the originals are needed for
// the expected values.
class BlendMaskRoutines : public ::testing::Test {
 protected:
  void SetUp() override { PrepareBlendRoutines(); }
  static constexpr int kN = 300;
  std::vector<uint8_t> a = RandomMask(kN, 11), b = RandomMask(kN, 12), c = RandomBytes(kN, 13),
                       d = RandomMask(kN, 14), table = RandomBytes(256, 15);
};

TEST_F(BlendMaskRoutines, ZeroMasksAndUnion) {
  auto dst = d;
  MaskZeroToFull(a.data(), dst.data(), 3, 100, 100, 100);
  for (int i = 0; i < kN; ++i) EXPECT_EQ(dst[i], a[i] == 0 ? 255 : d[i]);
  dst = d;
  MaskZeroToValue(a.data(), dst.data(), 3, 100, 100, 100, 77);
  for (int i = 0; i < kN; ++i) EXPECT_EQ(dst[i], a[i] == 0 ? 77 : d[i]);

  // Both planes are rewritten in place, so the expectations come from the untouched a and b. The
  // coverage becomes the union u, and values becomes the part that a adds, u - b, put in relation
  // to u.
  auto values = a, coverage = b;
  MaskUnionShare(values.data(), coverage.data(), 3, 100, 100, 100);
  for (int i = 0; i < kN; ++i) {
    const int u = 255 - M(255 - b[i], 255 - a[i]);
    EXPECT_EQ(coverage[i], u);
    EXPECT_EQ(values[i], D(u - b[i], u));
  }
}

TEST_F(BlendMaskRoutines, MaskMultiplyWithInversions) {
  // The three bits run through all eight combinations: 1 inverts the first input, 2 the second and
  // 4 the result. Flags 5, for example, inverts a and the product but leaves b alone.
  for (int flags = 0; flags < 8; ++flags) {
    std::vector<uint8_t> out(kN);
    MaskMultiply(a.data(), b.data(), out.data(), 3, 100, 100, 100, 100, flags & 1, flags & 2,
                 flags & 4);
    for (int i = 0; i < kN; ++i) {
      const int av = flags & 1 ? 255 - a[i] : a[i], bv = flags & 2 ? 255 - b[i] : b[i];
      const int r = M(av, bv);
      ASSERT_EQ(out[i], flags & 4 ? 255 - r : r) << flags;
    }
  }
}

TEST_F(BlendMaskRoutines, StridedMultiplyAndDivide) {
  // Every other source sample into every third destination sample.
  std::vector<uint8_t> src = RandomMask(2 * 50, 21);
  struct Case {
    const char* name;
    int (*expected)(int s, int d);
  };
  // Every call rebuilds the destination from the same seed, so one routine's output never feeds
  // the next. The switch is needed because the multiply takes an extra last argument, which at 1
  // inverts the source.
  const auto run = [&](int which, auto expected) {
    std::vector<uint8_t> dst = RandomMask(3 * 50, 22);
    const auto before = dst;
    switch (which) {
      case 0:
        MaskMultiplyStrided(src.data(), dst.data(), 2, 25, 50, 75, 2, 3, 0);
        break;
      case 1:
        MaskMultiplyStrided(src.data(), dst.data(), 2, 25, 50, 75, 2, 3, 1);
        break;
      case 2:
        MaskDivideStrided(src.data(), dst.data(), 2, 25, 50, 75, 2, 3);
        break;
      case 3:
        MaskDivideCentredStrided(src.data(), dst.data(), 2, 25, 50, 75, 2, 3);
        break;
      case 4:
        MaskDivideInverseStrided(src.data(), dst.data(), 2, 25, 50, 75, 2, 3);
        break;
    }
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < 75; ++j) {
        const size_t i = size_t(r * 75 + j);
        // Destination byte 6 of a row pairs with source byte 4, while bytes 7 and 8 are skipped by
        // the step and must survive.
        if (j % 3 == 0)
          ASSERT_EQ(dst[i], expected(src[size_t(r * 50 + 2 * (j / 3))], before[i]))
              << which << " " << i;
        else
          ASSERT_EQ(dst[i], before[i]);
      }
  };
  run(0, [](int s, int d) { return M(s, d); });
  run(1, [](int s, int d) { return M(255 - s, d); });
  run(2, [](int s, int d) { return D(d, s); });
  // The centred divide works on the distance from 128 and clamps at both ends. Above the centre a
  // quotient of 127 already gives 255, so larger ones stop there; below it a quotient of 128 or
  // more gives 0.
  run(3, [](int s, int d) {
    if (d >= 128) return D(d - 128, s) > 126 ? 255 : D(d - 128, s) + 128;
    return D(128 - d, s) >= 128 ? 0 : 128 - D(128 - d, s);
  });
  run(4, [](int s, int d) { return 255 - D(255 - d, s); });
}

TEST_F(BlendMaskRoutines, BlendIfRanges) {
  // The cut to eight bits keeps the luminance a valid index into the 256-entry table.
  const auto lum3 = [&](int i) { return Luminance(a[i], b[i], c[i]) & 255; };
  const auto lum4 = [&](int i) { return M(lum3(i), d[i]); };
  std::vector<uint8_t> mask = RandomMask(kN, 30);

  auto dst = d;
  MaskMultiplyByLut(a.data(), dst.data(), 3, 100, 100, 100, table.data(), 1, 2);
  for (int i = 0; i < kN; ++i) EXPECT_EQ(dst[i], M(table[a[i]], d[i]));

  // Without a mask, each blend-if routine hands over to its multiply.
  auto viaLut = d;
  MaskApplyBlendIf1(a.data(), viaLut.data(), nullptr, 3, 100, 100, 100, 100, table.data(), 1, 2);
  // Compares with the multiply result still held in dst, so this must come before dst is reset.
  EXPECT_EQ(viaLut, dst);

  dst = d;
  MaskApplyBlendIf1(a.data(), dst.data(), mask.data(), 3, 100, 100, 100, 100, table.data(), 1, 2);
  for (int i = 0; i < kN; ++i)
    EXPECT_EQ(dst[i], mask[i] ? d[i] - M(M(255 - table[a[i]], d[i]), mask[i]) : d[i]);

  // The planes change roles here: d is the third colour plane and c the destination.
  dst = c;
  MaskMultiplyByLumLut3(a.data(), b.data(), d.data(), dst.data(), 3, 100, 100, 100, table.data(), 1,
                        2);
  for (int i = 0; i < kN; ++i) {
    const int l = Luminance(a[i], b[i], d[i]) & 255;
    EXPECT_EQ(dst[i], c[i] ? M(table[l], c[i]) : 0);
  }

  // Now d serves as the mask and the random mask plane is the destination. Where either is 0 the
  // expected value stays at its start.
  auto out3 = mask;
  auto expected3 = mask;
  MaskApplyBlendIf3(a.data(), b.data(), c.data(), out3.data(), d.data(), 3, 100, 100, 100, 100,
                    table.data(), 1, 2);
  for (int i = 0; i < kN; ++i)
    if (d[i] && mask[i])
      expected3[i] = uint8_t(mask[i] - M(M(255 - table[lum3(i)], mask[i]), d[i]));
  EXPECT_EQ(out3, expected3);

  // Without a fourth plane the four-plane form is the three-plane one.
  auto out4 = mask;
  MaskApplyBlendIf4(a.data(), b.data(), c.data(), nullptr, out4.data(), d.data(), 3, 100, 100, 100,
                    100, table.data(), 1, 2);
  EXPECT_EQ(out4, expected3);

  // The fourth colour plane takes over d, so the mask has to come from a separate plane.
  std::vector<uint8_t> k4 = RandomMask(kN, 31);
  out4 = mask;
  auto expected4 = mask;
  MaskApplyBlendIf4(a.data(), b.data(), c.data(), d.data(), out4.data(), k4.data(), 3, 100, 100,
                    100, 100, table.data(), 1, 2);
  for (int i = 0; i < kN; ++i)
    if (k4[i] && mask[i])
      expected4[i] = uint8_t(mask[i] - M(M(255 - table[lum4(i)], mask[i]), k4[i]));
  EXPECT_EQ(out4, expected4);

  // Without a mask but with the fourth plane, the result is a plain multiply by the table entry
  // for the scaled luminance.
  out4 = mask;
  MaskApplyBlendIf4(a.data(), b.data(), c.data(), d.data(), out4.data(), nullptr, 3, 100, 100, 100,
                    100, table.data(), 1, 2);
  for (int i = 0; i < kN; ++i) EXPECT_EQ(out4[i], mask[i] ? M(table[lum4(i)], mask[i]) : 0);
}
