// The flat routines of the blend suite against their formulas, written here
// from the definitions, on random rectangles with padded rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "pixels/BlendRoutines.h"
#include "pixels/BlendSuite.h"
#include "pixels/BlendTables.h"
#include "tests/pixels/BlendTestSupport.h"

using namespace blendtest;

namespace {

constexpr int kRows = 7, kCols = 16, kRB = 21;  // rows are padded past the columns

// Padded test planes with fixed seeds, so two fresh instances are equal byte for byte; the hard
// light test compares whole buffers on that basis. Cases build a new one for each call because the
// routines write into dst.
struct Buffers {
  std::vector<uint8_t> src = RandomBytes(kRows * kRB, 1);
  std::vector<uint8_t> dst = RandomBytes(kRows * kRB, 2);
  std::vector<uint8_t> mask = RandomMask(kRows * kRB, 3);
  // Must stay below dst: members are initialised in the order of their declaration, and this one
  // copies the destination before a routine can change it.
  std::vector<uint8_t> before = dst;

  // Checks each covered sample against the expectation and that the padding
  // is untouched.
  void Check(const std::function<int(int s, int d, int k)>& expected) const {
    // Walks the full 21 bytes of a row: the first 16 are compared with the expectation, the last 5
    // with their old value. ASSERT_EQ leaves just this function on a mismatch, so the calling test
    // goes on to its next case.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kRB; ++c) {
        const int i = r * kRB + c;
        const int want = c < kCols ? expected(src[i], before[i], mask[i]) : before[i];
        ASSERT_EQ(dst[i], want) << "row " << r << " col " << c << " s " << int(src[i]) << " d "
                                << int(before[i]) << " k " << int(mask[i]);
      }
  }
};

int Lift(int d) { return SoftLightLiftTable[d]; }
int Drop(int d) { return SoftLightDropTable[d]; }
// The doubled values stop at 254 in either branch, so the cut to eight bits loses nothing.
int OverlayT(int s, int d) {
  return d < 128 ? M(s, (2 * d) & 255) : 255 - M(255 - s, (2 * (255 - d)) & 255);
}
// 511 - 2 * s is the inverse of the stretched source 2 * (s - 128): for s = 200 that is 255 - 144
// = 111. It runs from 255 at s = 128 down to 1 at s = 255, so it fits a byte.
int HardT(int s, int d) {
  return s < 128 ? M((2 * s) & 255, d) : 255 - M((511 - 2 * s) & 255, 255 - d);
}
int ScreenT(int s, int d) { return 255 - M(255 - s, 255 - d); }
// The source sets how strongly the destination moves: the weight is 0 at s = 128 and grows to 254
// at 255 on the lifting side, and goes from 1 at s = 127 to 255 at 0 on the dropping side.
int Soft(int s, int d, int k) {
  return s >= 128 ? d + M(M(2 * (s - 128), Lift(d)), k) : d - M(M(255 - 2 * s, Drop(d)), k);
}
// Division by 255 to the nearest whole number: 127 gives 254 / 255 = 0 and 128 gives 255 / 255 =
// 1. It holds for x of 0 or more; integer division would round a negative x the wrong way.
int Exact(int x) { return (x + 127) / 255; }
// The two branches keep the product passed to Exact from going negative, so moving up and down
// rounds alike. With f = 128, going from 100 to 200 and from 200 to 100 both end at 150, as
// Exact(12800) is 50.
int TowardExact(int d, int t, int f) {
  return t > d ? d + Exact(f * (t - d)) : d - Exact(f * (d - t));
}

}  // namespace

class BlendRoutines : public ::testing::Test {
 protected:
  void SetUp() override { PrepareBlendRoutines(); }
};

TEST_F(BlendRoutines, MaskedFamily) {
  // The expectation takes source, destination and mask in the order Buffers::Check passes them.
  struct Case {
    const char* name;
    MaskedRoutine* routine;
    std::function<int(int, int, int)> expected;
  };
  const Case cases[] = {
      {"MaskedNormal", &MaskedNormal,
       [](int s, int d, int k) { return k == 255 ? s : Toward(d, s, k); }},
      {"MaskedDarken", &MaskedDarken,
       [](int s, int d, int k) { return s < d ? d - M(k, d - s) : d; }},
      {"MaskedLighten", &MaskedLighten,
       [](int s, int d, int k) { return s > d ? d + M(k, s - d) : d; }},
      {"MaskedMultiply", &MaskedMultiply,
       [](int s, int d, int k) { return d - M(k, d - M(s, d)); }},
      {"MaskedScreen", &MaskedScreen,
       [](int s, int d, int k) { return d + M(k, ScreenT(s, d) - d); }},
      {"MaskedThresholdCopy", &MaskedThresholdCopy,
       [](int s, int d, int k) { return k >= 128 ? s : d; }},
      {"MaskedOverlay", &MaskedOverlay,
       [](int s, int d, int k) { return Toward(d, OverlayT(s, d), k); }},
      {"MaskedHardLight", &MaskedHardLight,
       [](int s, int d, int k) { return Toward(d, HardT(s, d), k); }},
      {"MaskedSoftLight", &MaskedSoftLight, Soft},
      {"InterpolateByDestWeight", &InterpolateByDestWeight,
       [](int s, int d, int w) {
         // Here the third plane weighs the destination, the reverse of the other routines in the
         // list: 0 gives the source and 255 keeps the destination. In between, the result starts
         // at the smaller of the two and adds its share of the difference, using 255 - w when the
         // source is the larger and w when the destination is.
         if (w == 0) return s;
         if (w == 255 || s == d) return d;
         return d < s ? d + M(255 - w, s - d) : s + M(w, d - s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new set of buffers per case, since the previous routine has overwritten its destination.
    Buffers b;
    c.routine(b.src.data(), b.dst.data(), b.mask.data(), kRows, kCols, kRB, kRB, kRB);
    b.Check(c.expected);
  }
}

TEST_F(BlendRoutines, ConstantFamily) {
  struct Case {
    const char* name;
    MaskedConstantRoutine* routine;
    std::function<int(int, int, int)> expected;  // (colour, d, k)
  };
  const Case cases[] = {
      {"MaskedNormalConstant", &MaskedNormalConstant,
       [](int c, int d, int k) { return Toward(d, c, k); }},
      {"MaskedDarkenConstant", &MaskedDarkenConstant,
       [](int c, int d, int k) { return c < d ? d - M(k, d - c) : d; }},
      {"MaskedLightenConstant", &MaskedLightenConstant,
       [](int c, int d, int k) { return c > d ? d + M(k, c - d) : d; }},
      {"MaskedMultiplyConstant", &MaskedMultiplyConstant,
       [](int c, int d, int k) { return d - M(k, d - M(d, c)); }},
      {"MaskedScreenConstant", &MaskedScreenConstant,
       [](int c, int d, int k) { return d + M(k, ScreenT(c, d) - d); }},
      {"MaskedThresholdFill", &MaskedThresholdFill,
       [](int c, int d, int k) { return k >= 128 ? c : d; }},
      {"MaskedOverlayConstant", &MaskedOverlayConstant,
       [](int c, int d, int k) { return Toward(d, OverlayT(c, d), k); }},
      {"MaskedSoftLightConstant", &MaskedSoftLightConstant,
       [](int c, int d, int k) { return c == 128 ? d : Soft(c, d, k); }},
  };
  for (const Case& c : cases) {
    // The ends of the range, the midpoint 128 where soft light does nothing, and one colour on
    // either side of it.
    for (int colour : {0, 77, 128, 200, 255}) {
      SCOPED_TRACE(std::string(c.name) + " colour " + std::to_string(colour));
      Buffers b;
      c.routine(uint8_t(colour), b.dst.data(), b.mask.data(), kRows, kCols, kRB, kRB);
      // The routine never receives the source plane, so the source value Check offers is dropped
      // and the colour takes its place.
      b.Check([&](int, int d, int k) { return c.expected(colour, d, k); });
    }
  }
}

TEST_F(BlendRoutines, PairAndOpacityFamilies) {
  struct Case {
    const char* name;
    PairRoutine* routine;
    std::function<int(int, int)> expected;
  };
  const Case pairs[] = {
      {"Multiply", &Multiply, [](int s, int d) { return M(s, d); }},
      {"Screen", &Screen, ScreenT},
      {"Maximum", &Maximum, [](int s, int d) { return std::max(s, d); }},
      {"Minimum", &Minimum, [](int s, int d) { return std::min(s, d); }},
      {"Difference", &Difference, [](int s, int d) { return std::abs(s - d); }},
      {"Overlay", &Overlay, OverlayT},
      {"HardLight", &HardLight, HardT},
      {"SoftLight", &SoftLight, [](int s, int d) { return Soft(s, d, 255); }},
      {"ExclusiveOr", &ExclusiveOr, [](int s, int d) { return s ^ d; }},
      {"DivideInPlace", &DivideInPlace, [](int s, int d) { return D(d, s); }},
  };
  for (const Case& c : pairs) {
    SCOPED_TRACE(c.name);
    Buffers b;
    c.routine(b.src.data(), b.dst.data(), kRows, kCols, kRB, kRB);
    // The mask value is ignored because these routines take no mask.
    b.Check([&](int s, int d, int) { return c.expected(s, d); });
  }

  // The third argument is one opacity for the whole rectangle, in contrast to the per-sample mask
  // of the masked routines. For WeightedMix it is the weight of the destination, so 0 leaves the
  // source part alone.
  struct OpacityCase {
    const char* name;
    PairOpacityRoutine* routine;
    std::function<int(int, int, int)> expected;  // (s, d, o)
  };
  const OpacityCase withOpacity[] = {
      {"WeightedMix", &WeightedMix, [](int s, int d, int w) { return M(255 - w, s) + M(w, d); }},
      {"MultiplyOpacity", &MultiplyOpacity,
       [](int s, int d, int o) { return d - Exact(o * (d - Exact(s * d))); }},
      {"ScreenOpacity", &ScreenOpacity,
       [](int s, int d, int o) { return d + Exact((ScreenT(s, d) - d) * o); }},
      {"OverlayOpacity", &OverlayOpacity,
       [](int s, int d, int o) {
         // The dark branch rounds the whole product once: s = 100 and d = 60 give Exact(12000) =
         // 47. TowardExact then applies the opacity as a second, separate rounding step.
         return o == 0 ? d
                       : TowardExact(
                             d, d < 128 ? Exact(2 * s * d) : 255 - M(2 * (255 - d), 255 - s), o);
       }},
      {"HardLightOpacity", &HardLightOpacity,
       [](int s, int d, int o) {
         return o == 0
                    ? d
                    : TowardExact(d, s < 128 ? Exact(2 * s * d) : 255 - M(511 - 2 * s, 255 - d), o);
       }},
      {"SoftLightOpacity", &SoftLightOpacity, Soft},
  };
  for (const OpacityCase& c : withOpacity)
    for (int o : {0, 1, 100, 254, 255}) {
      SCOPED_TRACE(std::string(c.name) + " opacity " + std::to_string(o));
      Buffers b;
      c.routine(b.src.data(), b.dst.data(), kRows, kCols, kRB, kRB, uint8_t(o));
      // Check's own mask value is replaced by the opacity of this run.
      b.Check([&](int s, int d, int) { return c.expected(s, d, o); });
    }

  for (int o : {0, 90, 255}) {
    SCOPED_TRACE(o);
    Buffers b;
    MaskedNormalOpacity(b.src.data(), b.dst.data(), b.mask.data(), kRows, kCols, kRB, kRB, kRB,
                        uint8_t(o));
    b.Check([o](int s, int d, int k) {
      if (k == 0) return d;
      // Opacity and mask are folded into one weight before the mix: 90 and 128 give Exact(11520) =
      // 45. The weight reaches 255 only when both are 255, since 254 * 255 already rounds to 254;
      // then the source is copied as it is.
      const int f = Exact(o * k);
      return f == 255 ? s : TowardExact(d, s, f);
    });
  }
}

TEST_F(BlendRoutines, CoverageAndToneFamilies) {
  struct Case {
    const char* name;
    CoverageRoutine* routine;
    std::function<int(int, int)> expected;  // (a, b)
  };
  const Case cases[] = {
      {"DivideBlack", &DivideBlack, D},
      {"DivideWhite", &DivideWhite, [](int a, int b) { return 255 - D(255 - a, b); }},
      {"DivideGrey", &DivideGrey,
       [](int a, int b) {
         // The grey forms treat 128 as neutral and scale the distance from it. A quotient of 127
         // or more saturates at 255, and on the dark side one of 128 or more saturates at 0.
         if (a >= 128) return D(a - 128, b) > 126 ? 255 : D(a - 128, b) + 128;
         return D(128 - a, b) >= 128 ? 0 : 128 - D(128 - a, b);
       }},
      {"MultiplyBlack", &MultiplyBlack, M},
      {"MultiplyWhite", &MultiplyWhite, [](int a, int b) { return 255 - M(255 - a, b); }},
      {"MultiplyGrey", &MultiplyGrey,
       [](int a, int b) { return a >= 128 ? 128 + M(b, a - 128) : a + M(255 - b, 128 - a); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffers b;  // a = src, out = dst, b = mask
    c.routine(b.src.data(), b.dst.data(), b.mask.data(), kRows, kCols, kRB, kRB, kRB);
    // The destination is pure output in this family, so its old value plays no part in the
    // expectation.
    b.Check([&](int a, int, int bv) { return c.expected(a, bv); });
  }

  // Tone routines have no source: they change the plane in place under a mask, so the expectation
  // needs the old value and the mask alone.
  struct ToneCase {
    const char* name;
    ToneRoutine* routine;
    std::function<int(int, int)> expected;  // (d, k)
  };
  const ToneCase tones[] = {
      {"DodgeHighlights", &DodgeHighlights,
       [](int d, int k) { return k ? std::min(255, (DodgeScaleTable[k] * d) >> 15) : d; }},
      {"BurnShadows", &BurnShadows,
       [](int d, int k) {
         // The table holds factors with 15 fractional bits, so 32768 would mean one and 65536 two.
         // Burning scales the inverted value and inverts back; a product above 255 would turn
         // negative there and is clamped to 0 instead.
         const int x = (DodgeScaleTable[k] * (255 - d)) >> 15;
         return k == 0 ? d : x > 255 ? 0 : 255 - x;
       }},
      {"DodgeMidtones", &DodgeMidtones, [](int d, int k) { return d + M(Lift(d), k); }},
      {"BurnMidtones", &BurnMidtones, [](int d, int k) { return d - M(Drop(d), k); }},
      {"MaskedDesaturate", &MaskedDesaturate,
       [](int d, int k) {
         // Moves the value halfway to 128 at full mask: d = 200 has 200 / 2 - 64 = 36 to lose, and
         // d = 40 has 44 to gain.
         return k == 0 ? d : d >= 128 ? d - M(d / 2 - 64, k) : d + M((128 - d) / 2, k);
       }},
  };
  for (const ToneCase& c : tones) {
    SCOPED_TRACE(c.name);
    Buffers b;
    c.routine(b.dst.data(), b.mask.data(), kRows, kCols, kRB, kRB);
    b.Check([&](int, int d, int k) { return c.expected(d, k); });
  }
}

// Small hand-made inputs at the limits: a full mask, a source equal to the destination, a
// difference with the larger value in the destination, and the mask values on either side of the
// threshold.
TEST_F(BlendRoutines, EdgeCases) {
  uint8_t d[4] = {0, 90, 200, 255};
  const uint8_t full[4] = {255, 255, 255, 255};
  MaskedNormalConstant(77, d, full, 1, 4, 4, 4);
  for (uint8_t v : d) EXPECT_EQ(v, 77);

  uint8_t same[2] = {60, 200}, darkened[2] = {60, 200};
  MaskedDarken(same, darkened, full, 1, 2, 2, 2, 2);
  EXPECT_EQ(darkened[0], 60);
  EXPECT_EQ(darkened[1], 200);

  // The larger value is in the destination, so 10 - 250 kept in a byte would wrap to 16; the
  // absolute difference is 240.
  uint8_t s1 = 10, d1 = 250;
  Difference(&s1, &d1, 1, 1, 1, 1);
  EXPECT_EQ(d1, 240);

  const uint8_t src[2] = {9, 9}, at[2] = {128, 127};
  uint8_t dst[2] = {100, 100};
  MaskedThresholdCopy(src, dst, at, 1, 2, 2, 2, 2);
  EXPECT_EQ(dst[0], 9);
  EXPECT_EQ(dst[1], 100);
}

TEST_F(BlendRoutines, HardLightConstantScreensOrMultiplies) {
  // Names the colour that the simpler constant routine needs for the same result. Screen takes 2 *
  // 200 - 255 = 145, one more than the 144 that the kernel test pairs with 200, and multiply takes
  // 2 * 100 = 200.
  for (auto [colour, viaScreen, other] :
       {std::tuple{200, true, 145}, std::tuple{100, false, 200}}) {
    SCOPED_TRACE(colour);
    Buffers a, b;
    MaskedHardLightConstant(uint8_t(colour), a.dst.data(), a.mask.data(), kRows, kCols, kRB, kRB);
    (viaScreen ? MaskedScreenConstant : MaskedMultiplyConstant)(
        uint8_t(other), b.dst.data(), b.mask.data(), kRows, kCols, kRB, kRB);
    // Compares the full planes, padding included, which works because both buffers started out
    // identical.
    EXPECT_EQ(a.dst, b.dst);
  }
}

TEST_F(BlendRoutines, ScaledArithmetic) {
  struct Case {
    bool add;
    int s, d, scale, offset, expected;
  };
  // The scale is a divisor in thousandths and the offset is added after it: (50 + 100) / 2 + 10 =
  // 85. Subtraction takes the source from the destination, so 100 - 200 + 128 = 28, and (100 - 50)
  // / 0.5 - 20 = 80. Results are clamped, as 300 to 255 and -5 to 0.
  const Case cases[] = {
      {true, 200, 100, 1000, 0, 255},
      {false, 200, 100, 1000, 128, 28},
      {true, 100, 50, 2000, 10, 85},
      {false, 100, 50, 500, 0, 0},
      {false, 50, 100, 500, -20, 80},
      {true, 0, 0, 1000, -5, 0},
      // A scale of 0 leaves the destination.
      {true, 200, 100, 0, 0, 100},
      {false, 10, 100, 0, 128, 100},
  };
  for (const Case& c : cases) {
    const uint8_t s = uint8_t(c.s);
    uint8_t d = uint8_t(c.d);
    (c.add ? AddScaled : SubtractScaled)(&s, &d, 1, 1, 1, 1, int16_t(c.scale), int16_t(c.offset));
    EXPECT_EQ(d, c.expected) << (c.add ? "add " : "subtract ") << c.s << " " << c.d << " / "
                             << c.scale;
  }
}

TEST_F(BlendRoutines, CoverageUnionAndRemove) {
  // Three columns: a full first plane, an empty one, and two partial values of 100. Both planes
  // are rewritten, q with the union and p with its own value in relation to that union; 155 is 255
  // - 100.
  uint8_t p[3] = {255, 0, 100}, q[3] = {40, 40, 100};
  CoverageUnion(p, q, 1, 3, 3, 3);
  EXPECT_EQ(q[0], 255);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(q[1], 40);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(q[2], 255 - M(155, 155));
  EXPECT_EQ(p[2], D(100, 255 - M(155, 155)));

  uint8_t rp[5] = {255, 0, 100, 100, 254}, rq[5] = {90, 90, 90, 0, 1};
  CoverageRemove(rp, rq, 1, 5, 5, 5);
  // The second plane keeps the part the first does not cover: for 100 and 90 that is Exact(155 *
  // 90) = 55. For 254 and 1 it is Exact(1), which is 0, and the first plane then ends at 255; with
  // 100 it ends at 0.
  const int wantP[5] = {255, 0, 0, 0, 255}, wantQ[5] = {0, 90, Exact(155 * 90), 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rp[i], wantP[i]) << i;
    EXPECT_EQ(rq[i], wantQ[i]) << i;
  }
}

TEST_F(BlendRoutines, MultiplyGreyAtTheEnds) {
  // Full coverage must return the input and no coverage the neutral 128, from both sides of the
  // centre. For a = 100 the distance is 28, and adding all of it gives 128.
  for (int a : {0, 1, 100, 127, 128, 200, 255}) {
    const uint8_t av = uint8_t(a), bFull = 255, bNone = 0;
    uint8_t out = 0;
    MultiplyGrey(&av, &out, &bFull, 1, 1, 1, 1, 1);
    EXPECT_EQ(out, a);
    MultiplyGrey(&av, &out, &bNone, 1, 1, 1, 1, 1);
    EXPECT_EQ(out, 128);
  }
}

TEST_F(BlendRoutines, DitherThresholdKeepsEmptyAndFullMasks) {
  std::vector<uint8_t> mask(40 * 140);
  // Stripes of three empty and three full samples. Neither value may be altered by the dither,
  // wherever the pattern falls, and one of the position arguments is negative to cover that case.
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i / 3) % 2 ? 255 : 0;
  const auto before = mask;
  DitherThresholdMask(mask.data(), 120, -7, 40, 140, 140);
  EXPECT_EQ(mask, before);

  // A uniform mid grey must come out as pure 0 and 255. The bounds ask for just over 4000 of each
  // among 16384 samples, loose enough not to fix the exact pattern while ruling out a result that
  // is nearly all one value.
  std::vector<uint8_t> grey(128 * 128, 128);
  DitherThresholdMask(grey.data(), 0, 0, 128, 128, 128);
  EXPECT_TRUE(std::all_of(grey.begin(), grey.end(), [](uint8_t v) { return v == 0 || v == 255; }));
  EXPECT_GT(std::count(grey.begin(), grey.end(), 255), 4000);
  EXPECT_GT(std::count(grey.begin(), grey.end(), 0), 4000);
}

TEST_F(BlendRoutines, BitMaskedOperationsAtBitOffsets) {
  // Source bits 1011 0110 0101 at offset 3; destination starts at offset 5.
  const uint8_t src[3] = {0b00010110, 0b11001010, 0b00000000};
  // Samples of 128 and above select their column, so columns 0, 2, 4, 5 and 6 are changed and
  // columns 1, 3 and 7 are not; 128 and 127 stand next to each other to pin the threshold.
  const uint8_t mask[8] = {255, 0, 128, 127, 200, 255, 255, 0};
  // Operation 0 copies the source bit, 1 sets the destination where the source bit is 1, and 2
  // clears it where the source bit is 0.
  for (int op = 0; op < 3; ++op) {
    uint8_t dst[3] = {0b10101010, 0b01010101, 0b11110000};
    (op == 0   ? BitMaskedCopy
     : op == 1 ? BitMaskedSet
               : BitMaskedClear)(src, dst, mask, 1, 8, 3, 5, 3, 3, 8);
    // All 24 destination bits are checked, though only bits 5 to 12 are covered, so the neighbours
    // sharing a byte with them must survive. Bits count from the most significant end.
    for (int j = 0; j < 24; ++j) {
      const uint8_t original[3] = {0b10101010, 0b01010101, 0b11110000};
      const bool was = (original[j / 8] >> (7 - j % 8)) & 1;
      const bool now = (dst[j / 8] >> (7 - j % 8)) & 1;
      bool want = was;
      const int col = j - 5;
      if (col >= 0 && col < 8 && mask[col] >= 128) {
        // Column 2 reads source bit 5, which is 1, and lands on destination bit 7, which was 0.
        // Copy and set therefore give 1 there, while clear leaves 0.
        const int sb = 3 + col;
        const bool bit = (src[sb / 8] >> (7 - sb % 8)) & 1;
        want = op == 0 ? bit : op == 1 ? (was || bit) : (was && bit);
      }
      EXPECT_EQ(now, want) << "op " << op << " bit " << j;
    }
  }
}

TEST_F(BlendRoutines, LookupTablesFromTheBank) {
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  // The table must be in the bank under 51 before either routine below names it by that number. It
  // inverts its index, so a lookup of s gives 255 - s.
  blnd::SetBlendLut::Call(51, table);
  Buffers b;
  MultiplyByLut(b.src.data(), b.dst.data(), kRows, kCols, kRB, kRB, 51);
  b.Check([](int s, int d, int) { return M(255 - s, d); });

  Buffers c;
  const std::vector<uint8_t> g = RandomBytes(kRows * kRB, 9), bl = RandomBytes(kRows * kRB, 10);
  // Uses the table still stored under 51. The first plane is the source of the new buffers; g and
  // bl supply the other two.
  MultiplyByLumLut3(c.src.data(), g.data(), bl.data(), c.dst.data(), kRows, kCols, kRB, kRB, 51);
  // Written out by hand because Buffers::Check passes a single source plane and the luminance
  // needs three. Unlike Check, this loop covers the 16 columns and not the padding.
  for (int r = 0; r < kRows; ++r)
    for (int j = 0; j < kCols; ++j) {
      const int i = r * kRB + j;
      EXPECT_EQ(c.dst[i], M(255 - Luminance(c.src[i], g[i], bl[i]), c.before[i]));
    }
}
