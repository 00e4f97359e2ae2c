// Colour blends, sponge, Lab modes, mattes and blends in a linearised space,
// on pixels worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pixels/BlendRoutines.h"
#include "tests/pixels/BlendTestSupport.h"

using namespace blendtest;

namespace {

using Rgb = std::array<int, 3>;

// Runs one RGB routine on a single pixel in its masked, constant and opaque
// forms and checks that all three agree.
Rgb Blend3(RGBMaskedRoutine* masked, RGBConstantRoutine* constant, RGBOpaqueRoutine* opaque, Rgb s,
           Rgb d, uint8_t k) {
  uint8_t sr = uint8_t(s[0]), sg = uint8_t(s[1]), sb = uint8_t(s[2]);
  uint8_t out[3][3];
  for (int form = 0; form < 3; ++form) {
    // The routines write in place, so each form needs a fresh destination.
    uint8_t dr = uint8_t(d[0]), dg = uint8_t(d[1]), db = uint8_t(d[2]);
    if (form == 0) masked(&sr, &sg, &sb, &dr, &dg, &db, &k, 1, 1, 1, 1, 1);
    if (form == 1 && constant) constant(sr, sg, sb, &dr, &dg, &db, &k, 1, 1, 1, 1);
    if (form == 2 && opaque && k == 255) opaque(&sr, &sg, &sb, &dr, &dg, &db, 1, 1, 1, 1);
    // A form that doesn't exist, or the opaque form under a partial mask, borrows the masked
    // result and so passes the comparison below. This needs the masked form to run first.
    if ((form == 1 && !constant) || (form == 2 && (!opaque || k != 255))) {
      dr = out[0][0], dg = out[0][1], db = out[0][2];
    }
    out[form][0] = dr, out[form][1] = dg, out[form][2] = db;
  }
  for (int form = 1; form < 3; ++form)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[form][c], out[0][c]) << "form " << form;
  return {out[0][0], out[0][1], out[0][2]};
}

}  // namespace

class BlendColorModes : public ::testing::Test {
 protected:
  void SetUp() override { PrepareBlendRoutines(); }
};

TEST_F(BlendColorModes, RgbModesKeepTheRightLuminosity) {
  struct Case {
    const char* name;
    RGBMaskedRoutine* masked;
    // Null where a mode is tested in its masked form only; Blend3 then skips the comparison for
    // this form and the opaque one.
    RGBConstantRoutine* constant;
    RGBOpaqueRoutine* opaque;
    Rgb s, d;
    int k;
    Rgb expected;
  };
  // In the first case red is shifted by 51 to reach luminosity 128, and the overshoot is squeezed
  // toward 128: 306 becomes 255, and 51 becomes 128 - 77 x 127 / 178 = 74. At mask 128 the result
  // goes 128/255 of the way: 128 + 127 x 128 / 255 = 192. A grey source carries no colour, so
  // (200, 100, 50) falls to its own luminosity, 124, in all channels.
  const Case cases[] = {
      // Red onto mid grey: (306, 51, 51) scaled down around 128.
      {"Color",
       &RGBMaskedColor,
       &RGBColorConstant,
       &RGBColor,
       {255, 0, 0},
       {128, 128, 128},
       255,
       {255, 74, 74}},
      {"Color half",
       &RGBMaskedColor,
       &RGBColorConstant,
       &RGBColor,
       {255, 0, 0},
       {128, 128, 128},
       128,
       {192, 101, 101}},
      {"Color grey",
       &RGBMaskedColor,
       &RGBColorConstant,
       &RGBColor,
       {90, 90, 90},
       {200, 100, 50},
       255,
       {124, 124, 124}},
      {"Color no mask",
       &RGBMaskedColor,
       &RGBColorConstant,
       &RGBColor,
       {255, 0, 0},
       {10, 20, 30},
       0,
       {10, 20, 30}},
      {"Luminosity white",
       &RGBMaskedLuminosity,
       &RGBLuminosityConstant,
       &RGBLuminosity,
       {255, 255, 255},
       {255, 0, 0},
       255,
       {255, 255, 255}},
      {"Luminosity grey",
       &RGBMaskedLuminosity,
       &RGBLuminosityConstant,
       &RGBLuminosity,
       {70, 70, 70},
       {40, 40, 40},
       255,
       {70, 70, 70}},
      // Red's hue at blue's saturation and luminosity: (206, -49, -49) lifted around 28.
      {"Hue", &RGBMaskedHue, &RGBHueConstant, &RGBHue, {255, 0, 0}, {0, 0, 255}, 255, {92, 0, 0}},
      {"Hue on grey",
       &RGBMaskedHue,
       &RGBHueConstant,
       &RGBHue,
       {255, 0, 0},
       {60, 60, 60},
       255,
       {60, 60, 60}},
      {"Saturation of grey",
       &RGBMaskedSaturation,
       nullptr,
       nullptr,
       {90, 90, 90},
       {200, 100, 50},
       255,
       {124, 124, 124}},
  };
  for (const Case& c : cases) {
    // Blend3's own checks name only the form, so the trace adds which case failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Blend3(c.masked, c.constant, c.opaque, c.s, c.d, uint8_t(c.k)), c.expected);
  }
}

TEST_F(BlendColorModes, Sponge) {
  // Three pixels: a coloured one, the same masked out, and a neutral one. The luminosity of (100,
  // 50, 50) is 65, and saturating doubles each offset from it: 65 + 70 = 135 and 65 - 30 = 35.
  uint8_t r[3] = {100, 100, 77}, g[3] = {50, 50, 77}, b[3] = {50, 50, 77};
  const uint8_t k[3] = {255, 0, 255};
  RGBSaturate(r, g, b, k, 1, 3, 3, 3);
  EXPECT_EQ((Rgb{r[0], g[0], b[0]}), (Rgb{135, 35, 35}));
  EXPECT_EQ((Rgb{r[1], g[1], b[1]}), (Rgb{100, 50, 50}));
  EXPECT_EQ((Rgb{r[2], g[2], b[2]}), (Rgb{77, 77, 77}));

  uint8_t r2[2] = {100, 77}, g2[2] = {50, 77}, b2[2] = {50, 77};
  // Desaturating halves the offsets instead: 82.5 and 57.5, cut to 82 and 57.
  RGBDesaturate(r2, g2, b2, k, 1, 2, 2, 2);
  EXPECT_EQ((Rgb{r2[0], g2[0], b2[0]}), (Rgb{82, 57, 57}));
  EXPECT_EQ((Rgb{r2[1], g2[1], b2[1]}), (Rgb{77, 77, 77}));

  struct LabCase {
    int a, b, k, wantA, wantB;
  };
  // Offsets from the neutral 128 are doubled, so (140, 120) gives 152 and 112. When one passes the
  // range both shrink together to keep the hue: (200, 60) doubles to 144 and -136, scaled by 127 /
  // 144 to 127 and -120. Clipping each alone would give 0 for the second value, not 8.
  const LabCase lab[] = {
      {200, 128, 255, 255, 128}, {10, 128, 255, 0, 128},  {200, 60, 255, 255, 8},
      {140, 120, 255, 152, 112}, {140, 120, 0, 140, 120}, {128, 128, 255, 128, 128},
  };
  for (const LabCase& c : lab) {
    uint8_t a = uint8_t(c.a), bb = uint8_t(c.b), kk = uint8_t(c.k);
    LabSaturate(&a, &bb, &kk, 1, 1, 1, 1);
    EXPECT_EQ(a, c.wantA) << c.a << "," << c.b;
    EXPECT_EQ(bb, c.wantB) << c.a << "," << c.b;
  }
}

TEST_F(BlendColorModes, LabHueAndSaturation) {
  struct Case {
    bool hue;
    int sa, sb, da, db, k, wantA, wantB;
  };
  // Chroma is the larger of the two absolute offsets from 128. A destination of (138, 158) has
  // chroma max(10, 30) = 30, so the source's offsets (40, -20) scale by 30 / 40 to (30, -15),
  // giving 158 and 113. Saturation swaps the roles and reaches the same pair. A neutral colour has
  // no hue to scale, so it stays neutral.
  const Case cases[] = {
      {true, 128, 128, 200, 30, 255, 128, 128},   // a neutral source gives neutral
      {true, 168, 108, 138, 158, 255, 158, 113},  // the source's hue at chroma 30
      {true, 168, 108, 138, 158, 128, 148, 135},  {true, 168, 108, 138, 158, 0, 138, 158},
      {false, 138, 158, 168, 108, 255, 158, 113},  // the destination's hue at chroma 30
      {false, 0, 128, 228, 128, 255, 255, 128},    // offsets of 127 or more give 255
      {false, 0, 128, 128, 128, 255, 128, 128},
  };
  for (const Case& c : cases) {
    const uint8_t sa = uint8_t(c.sa), sb = uint8_t(c.sb), k = uint8_t(c.k);
    uint8_t da = uint8_t(c.da), db = uint8_t(c.db);
    (c.hue ? LabMaskedHue : LabMaskedSaturation)(&sa, &sb, &da, &db, &k, 1, 1, 1, 1, 1);
    EXPECT_EQ(da, c.wantA) << (c.hue ? "hue " : "saturation ") << c.sa << "," << c.sb << " k "
                           << c.k;
    EXPECT_EQ(db, c.wantB) << (c.hue ? "hue " : "saturation ") << c.sa << "," << c.sb << " k "
                           << c.k;
    // The constant and opaque hue forms are held to the masked result just checked, the opaque one
    // only where the mask is full.
    if (c.hue) {
      uint8_t ca = uint8_t(c.da), cb = uint8_t(c.db);
      LabMaskedHueConstant(sa, sb, &ca, &cb, &k, 1, 1, 1, 1);
      EXPECT_EQ(ca, da);
      EXPECT_EQ(cb, db);
      if (c.k == 255) {
        uint8_t ha = uint8_t(c.da), hb = uint8_t(c.db);
        LabHue(&sa, &sb, &ha, &hb, 1, 1, 1, 1);
        EXPECT_EQ(ha, da);
        EXPECT_EQ(hb, db);
      }
    }
  }
}

TEST_F(BlendColorModes, MattesAndUnmatting) {
  struct Case {
    const char* name;
    MatteRoutine* routine;
    int s, d, alpha, k, expected;
  };
  // The source already holds its alpha: black over gives 100 + 50 x 127 / 255 = 125, and white and
  // grey do the same with offsets from 255 and 128. Alpha 0 is a case of its own: the formula
  // would give 150, but the destination stays 50. Unmatting divides the offset from the matte by
  // alpha and drops the fraction: 64 x 255 / 128 = 127 for black, 255 - 109 = 146 for white.
  // Results outside 0 to 255 are clipped.
  const Case cases[] = {
      {"black over", &MatteBlackOver, 100, 50, 128, 255, 125},
      {"black over, half mask", &MatteBlackOver, 100, 50, 128, 128, Toward(50, 125, 128)},
      {"white over", &MatteWhiteOver, 100, 200, 128, 255, 100 - M(127, 55)},
      {"white over, clipped", &MatteWhiteOver, 100, 50, 128, 255, 0},
      {"grey over, light", &MatteGreyOver, 100, 200, 128, 255, 100 + M(127, 72)},
      {"grey over, dark", &MatteGreyOver, 10, 20, 64, 255, 0},
      {"no alpha", &MatteBlackOver, 100, 50, 0, 255, 50},
      {"no mask", &UnmatteBlack, 100, 50, 128, 0, 50},
      {"unmatte black", &UnmatteBlack, 64, 0, 128, 255, 127},
      {"unmatte black, mask 100", &UnmatteBlack, 64, 0, 128, 100, 50},
      {"unmatte black, saturated", &UnmatteBlack, 200, 0, 100, 255, 255},
      {"unmatte white", &UnmatteWhite, 200, 0, 128, 255, 146},
      {"unmatte grey", &UnmatteGrey, 64, 0, 128, 255, 1},
      {"unmatte grey, low", &UnmatteGrey, 0, 9, 128, 255, 0},
      {"unmatte grey, high", &UnmatteGrey, 250, 9, 128, 255, 255},
      {"unmatte grey, opaque", &UnmatteGrey, 254, 9, 255, 255, 254},
  };
  for (const Case& c : cases) {
    const uint8_t s = uint8_t(c.s), alpha = uint8_t(c.alpha), k = uint8_t(c.k);
    uint8_t d = uint8_t(c.d);
    // Alpha and mask share one row-bytes argument.
    const uint8_t alphaAndMask[2] = {alpha, k};
    c.routine(&s, &d, &alphaAndMask[0], &alphaAndMask[1], 1, 1, 1, 1, 1);
    EXPECT_EQ(d, c.expected) << c.name;
  }
}

TEST_F(BlendColorModes, LinearisedBlends) {
  // A square-law space: Lin[v] = v * v / 16, Inv[x] = sqrt(16 x).
  std::vector<int16_t> lin(256);
  std::vector<uint8_t> inv(65536);
  for (int v = 0; v < 256; ++v) lin[size_t(v)] = int16_t(v * v / 16);
  // Inv holds the largest r with r * r <= 16 x. It covers every 16-bit index although Lin ends at
  // 4064; capping x at 4096 bounds the search, and r is cut to a byte.
  for (int x = 0; x < 65536; ++x) {
    int r = 0;
    while ((r + 1) * (r + 1) <= 16 * std::min(x, 4096)) ++r;
    inv[size_t(x)] = uint8_t(std::min(r, 255));
  }
  // The tables are state shared by the linear routines and are cleared at the end of the test. The
  // checks between are EXPECTs, so a mismatch doesn't skip that.
  SetBlendLinearTables(lin.data(), inv.data());

  const uint8_t s[4] = {255, 255, 40, 255}, k[4] = {128, 255, 0, 64};
  uint8_t d[4] = {0, 7, 90, 100};
  LinearMaskedNormal(s, d, k, 1, 4, 4, 4, 4);
  // Mixes in linear space and converts back: for 255 over 0 at mask 128, 128 x 4064 / 255 = 2039,
  // and Inv[2039] = 180.
  const auto mix = [&](int sv, int dv, int kv) {
    const int ld = lin[size_t(dv)];
    return int(inv[size_t(ld + kv * (lin[size_t(sv)] - ld) / 255)]);
  };
  EXPECT_EQ(d[0], mix(255, 0, 128));
  EXPECT_EQ(d[0], 180);
  // A full mask must copy the source and an empty one leave the destination. A trip through the
  // rounded tables would lose one in both cases: Inv[Lin[255]] is 254 and Inv[Lin[90]] is 89.
  EXPECT_EQ(d[1], 255);
  EXPECT_EQ(d[2], 90);
  EXPECT_EQ(d[3], mix(255, 100, 64));

  uint8_t dc[2] = {0, 200};
  LinearMaskedNormalConstant(255, dc, k, 1, 2, 2, 2);
  EXPECT_EQ(dc[0], 180);
  EXPECT_EQ(dc[1], 255);

  // Unmatting first: 64 at alpha 128 is 127 at full coverage, blended by
  // mul1(128, 255) = 128.
  const uint8_t src = 64, alphaAndMask[2] = {128, 255};
  uint8_t dst = 0;
  LinearUnmatteBlack(&src, &dst, &alphaAndMask[0], &alphaAndMask[1], 1, 1, 1, 1, 1);
  EXPECT_EQ(dst, mix(127, 0, 128));
  const uint8_t light = 200;
  dst = 255;
  LinearUnmatteWhite(&light, &dst, &alphaAndMask[0], &alphaAndMask[1], 1, 1, 1, 1, 1);
  // 146 is what 200 at alpha 128 unmattes to from white, as in the matte cases above.
  EXPECT_EQ(dst, mix(146, 255, 128));
  SetBlendLinearTables(nullptr, nullptr);
}

TEST_F(BlendColorModes, BlendAndShareAndFourPlanes) {
  const uint8_t s[4] = {200, 200, 200, 0};
  // w goes in as the mask and comes out as the source's share of the result. In the third pixel
  // the source gives 100 and the destination 50, so the share is 100 / 150, stored as 170.
  uint8_t d[4] = {100, 100, 100, 0}, w[4] = {255, 0, 128, 128};
  BlendAndShare(s, d, w, 1, 4, 4, 4, 4);
  EXPECT_EQ(d[0], 200);
  EXPECT_EQ(w[0], 255);
  EXPECT_EQ(d[1], 100);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(d[2], M(128, 200) + M(127, 100));
  EXPECT_EQ(w[2], D(M(128, 200), M(128, 200) + M(127, 100)));
  EXPECT_EQ(d[3], 0);
  // With both parts 0 the share is 0 over 0, which is defined as 0 and not left at 128.
  EXPECT_EQ(w[3], 0);

  const uint8_t mask[3] = {255, 128, 0};
  uint8_t p1[3] = {1, 1, 1}, p2[3] = {2, 2, 2}, p3[3] = {3, 3, 3}, p4[3] = {4, 4, 4};
  MaskedNormalConstant4(10, 20, 30, 40, p1, p2, p3, p4, mask, 1, 3, 3, 3);
  EXPECT_EQ(p1[0], 10);
  EXPECT_EQ(p4[0], 40);
  EXPECT_EQ(p3[1], Toward(3, 30, 128));
  EXPECT_EQ(p2[2], 2);
  // Reuses the planes just written. The fourth isn't passed, so its 40 must survive while the
  // other three go to 0 under the full mask.
  MaskedNormalConstant3(0, 0, 0, p1, p2, p3, mask, 1, 3, 3, 3);
  EXPECT_EQ(p1[0] + p2[0] + p3[0], 0);
  EXPECT_EQ(p4[0], 40);
}
