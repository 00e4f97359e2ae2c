/*
 * Checks the colour value, a space code with four 16-bit components, through its setters, its
 * conversions between RGB, HSB, HSL and gray, and its stored form. The gray range tests then cover
 * the mapping between levels 0 to 255 and ink in hundredths of a percent, where more ink means a
 * lower level. Reading and writing go through two small helpers, which hand a raised failure back
 * as a value so that a test can also look at what was read before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "color/ColorValue.h"
#include "color/ColorErrors.h"
#include "color/GrayRange.h"
#include "tests/color/StreamBytes.h"

namespace {

TEST(ColorValue, SettersWriteAllFiveFields) {
  TColorValue c;
  // A stale fourth component would make two equal colours compare as different, so the setter has
  // to clear it.
  c.k4 = 77;
  c.SetRGB8(255, 255, 255);
  EXPECT_EQ(c.space, 0);
  EXPECT_EQ(c.k1, 65535);
  EXPECT_EQ(c.k2, 65535);
  EXPECT_EQ(c.k3, 65535);
  EXPECT_EQ(c.k4, 0);
  Levels8 l = c.GetRGB8();
  EXPECT_EQ(l.r, 255);
  EXPECT_EQ(l.g, 255);
  EXPECT_EQ(l.b, 255);
  c.SetNone();
  EXPECT_TRUE(c.IsEqual(TColorValue{-1, 0, 0, 0, 0}));
}

TEST(ColorValue, GrayLevelsAndInks) {
  struct Case {
    uint8_t level;
    // Ink runs against the level: 128 gives (255 - 128) x 10000 / 255 = 4980.
    int16_t ink;
  } cases[] = {{0, 10000}, {255, 0}, {128, 4980}};
  for (const Case& c : cases) {
    TColorValue v = TColorValue::GrayLevel(c.level);
    EXPECT_EQ(v.space, 8);
    EXPECT_EQ(int16_t(v.k1), c.ink) << int(c.level);
    EXPECT_EQ(v.GetGrayLevel(), c.level);
  }
  TColorValue v;
  // Ink is held between -9900 and 19900, wider than the 0 to 10000 that levels can show, so the
  // level stops at 0 or 255 while the ink keeps the excess.
  v.SetGray(25000);
  EXPECT_EQ(v.GetGrayInk(), 19900);
  EXPECT_EQ(v.GetGrayLevel(), 0);
  v.SetGray(-15000);
  EXPECT_EQ(v.GetGrayInk(), -9900);
  EXPECT_EQ(v.GetGrayLevel(), 255);
  v.SetGrayPercent(40);
  EXPECT_EQ(int16_t(v.k1), 4000);
  EXPECT_EQ(v.GetGrayPercent(), 40);
}

TEST(ColorValue, HundredthsRoundToPercentWithoutHidingSmallDifferences) {
  // Halves round upwards, so 150 gives 2 but -150 gives -1. A value that is not exactly 0 or 10000
  // never shows as 0 or 100: 9950 would round to 100 and is moved to 99, and 10001 becomes 101.
  const std::pair<int16_t, int16_t> cases[] = {
      {1, 1},       {9999, 99},   {10001, 101}, {-1, -1},      {150, 2},  {-150, -1},
      {0, 0},       {10000, 100}, {149, 1},     {-151, -2},    {9950, 99}, {10049, 101},
      {19900, 199}, {-9900, -99},
  };
  for (auto [in, out] : cases) EXPECT_EQ(RoundHundredthsToPercent(in), out) << in;
}

TEST(ColorValue, HsbValues) {
  TColorValue c;
  // The highest hue lies just under a full turn and would round to 360 degrees, which is shown as
  // 0.
  c.SetHSB(65535, 0, 0);
  EXPECT_EQ(c.GetHSBDisplay().degrees, 0);
  c.SetHSBDegrees(360, 100, 100);
  EXPECT_EQ(c.k1, 0);
  EXPECT_EQ(c.k2, 65535);
  c.SetHSBDegrees(120, 50, 25);
  EXPECT_EQ(c.k1, 21845);  // (120 x 65536 + 180) / 360
  EXPECT_EQ(c.k2, 32768);
  EXPECT_EQ(c.k3, 16384);
  HsbDisplay d = c.GetHSBDisplay();
  EXPECT_EQ(d.degrees, 120);
  EXPECT_EQ(d.saturation, 50);
  EXPECT_EQ(d.brightness, 25);
  c.SetHSB8(0, 255, 255);
  EXPECT_EQ(c.GetRGB8().r, 255);
  EXPECT_EQ(c.GetRGB8().g, 0);
  EXPECT_EQ(c.GetRGB8().b, 0);
  Hsx8 b = c.GetHSB8();
  EXPECT_EQ(b.h, 0);
  EXPECT_EQ(b.s, 255);
  EXPECT_EQ(b.x, 255);
}

// RGB to HSB and back: each row is an RGB colour, its hue, saturation and
// brightness in display units, and its RGB again.
TEST(ColorValue, RgbToHsbAndBack) {
  struct Case {
    uint8_t r, g, b;
    int16_t degrees, saturation, brightness;
  } cases[] = {
      {255, 0, 0, 0, 100, 100},   {0, 255, 0, 120, 100, 100}, {0, 0, 255, 240, 100, 100},
      {255, 255, 0, 60, 100, 100}, {0, 128, 255, 210, 100, 100}, {128, 128, 128, 0, 0, 50},
      {255, 255, 255, 0, 0, 100}, {0, 0, 0, 0, 0, 0},         {200, 100, 50, 20, 75, 78},
  };
  for (const Case& c : cases) {
    TColorValue v = TColorValue::RGB8(c.r, c.g, c.b);
    HsbDisplay d = v.GetHSBDisplay();
    EXPECT_EQ(d.degrees, c.degrees) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(d.saturation, c.saturation) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(d.brightness, c.brightness) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    Hsx16 hsb = v.GetHSB();
    TColorValue back;
    back.SetHSB(hsb.h, hsb.s, hsb.x);
    Levels8 l = back.GetRGB8();
    EXPECT_NEAR(l.r, c.r, 1);
    EXPECT_NEAR(l.g, c.g, 1);
    EXPECT_NEAR(l.b, c.b, 1);
  }
}

TEST(ColorValue, HslKeepsTheHueOfAGray) {
  TColorValue c;
  c.SetHSL(30000, 0, 32768);  // a mid gray with a hue
  EXPECT_EQ(c.space, 1);
  EXPECT_EQ(c.k1, 30000);
  EXPECT_EQ(c.k2, 0);
  EXPECT_EQ(c.GetHSL().h, 30000);
  // Lightness 128 is slightly above half of 255, so green may come out as 1 instead of 0.
  c.SetHSL8(0, 255, 128);  // pure red
  Levels8 l = c.GetRGB8();
  EXPECT_EQ(l.r, 255);
  EXPECT_LE(l.g, 1);
  Hsx8 hsl = c.GetHSL8();
  EXPECT_EQ(hsl.s, 255);
  EXPECT_NEAR(hsl.x, 128, 1);
}

TEST(ColorValue, EqualityNeedsEveryField) {
  TColorValue rgb = TColorValue::RGB8(0, 0, 0), hsb;
  // Both are black with zero components; the space code alone tells them apart.
  hsb.SetHSB(0, 0, 0);
  EXPECT_FALSE(rgb.IsEqual(hsb));
  TColorValue other = rgb;
  EXPECT_TRUE(rgb.IsEqual(other));
  other.k4 = 1;
  EXPECT_FALSE(rgb.IsEqual(other));
}

TEST(ColorValue, OtherSpacesConvertAsWhite) {
  // The components 1 to 4 must have no influence: these spaces give full white in XYZ, RGB and
  // gray alike.
  for (int16_t space : {-1, 2, 3, 7, 11}) {
    TColorValue c{space, 1, 2, 3, 4};
    Tristimulus t = c.GetXYZ();
    EXPECT_EQ(t.x, 4096);
    EXPECT_EQ(t.y, 4096);
    EXPECT_EQ(t.z, 4096);
    Levels8 l = c.GetRGB8();
    EXPECT_EQ(l.r, 255);
    EXPECT_EQ(l.g, 255);
    EXPECT_EQ(l.b, 255);
    EXPECT_EQ(c.GetGrayLevel(), 255);
  }
}

std::vector<uint8_t> StoredBytes(const TColorValue& c) {
  return WrittenBytes([&](TStreamWriter& w) { c.Write(w); });
}

CaughtFailure ReadStored(const std::vector<uint8_t>& bytes, TColorValue& out) {
  return ReadBytesWith(bytes, [&](TStreamReader& r) { out.Read(r); });
}

TEST(ColorValue, StoredFormIsFiveBigEndianWords) {
  // The words are the space and then k1 to k4, high byte first, so 0x0102 ends the record as 1, 2.
  TColorValue c{3, 0x1234, 0xFFFF, 0, 0x0102};
  std::vector<uint8_t> bytes = StoredBytes(c);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 3, 0x12, 0x34, 0xFF, 0xFF, 0, 0, 1, 2}));
  EXPECT_EQ(c.GetStoredSize(), int32_t(bytes.size()));
  TColorValue back;
  EXPECT_FALSE(ReadStored(bytes, back).raised);
  EXPECT_TRUE(back.IsEqual(c));
}

TEST(ColorValue, ReadingRefusesUnknownSpacesAfterStoringTheFields) {
  for (int16_t space : {-1, 3, 7, 10, 11}) {
    TColorValue back;
    EXPECT_FALSE(ReadStored(StoredBytes(TColorValue{space, 1, 2, 3, 4}), back).raised) << space;
    EXPECT_EQ(back.space, space);
  }
  // These codes lie just outside the accepted ones. The failure comes after the fields are filled
  // in, so a caller that catches it still finds the refused space and its components in the
  // object.
  for (int16_t space : {12, -2}) {
    TColorValue back;
    CaughtFailure caught = ReadStored(StoredBytes(TColorValue{space, 5, 6, 7, 8}), back);
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, kBadColorSpaceError);
    EXPECT_EQ(caught.message, 0u);
    EXPECT_EQ(back.space, space);
    EXPECT_EQ(back.k4, 8);
  }
  TColorValue back;
  // Four bytes are less than the ten of a full record.
  CaughtFailure shortRead = ReadStored({0, 1, 0, 2}, back);
  EXPECT_TRUE(shortRead.raised);
}

TEST(GrayRange, LevelsAndInks) {
  const TGrayRange& d = DefaultGrayRange();
  EXPECT_EQ(d.LevelToInk(0), 10000);
  EXPECT_EQ(d.LevelToInk(255), 0);
  EXPECT_EQ(d.InkToLevel(10000), 0);
  EXPECT_EQ(d.InkToLevel(0), 255);
  // Neighbouring levels are about 39 ink units apart, so rounding ink to a whole number never
  // loses the level.
  for (int level = 0; level < 256; ++level) ASSERT_EQ(d.InkToLevel(d.LevelToInk(level)), level);
  TGrayRange r{10, 245};
  EXPECT_EQ(r.LevelToInk(10), 10000);
  EXPECT_EQ(r.LevelToInk(245), 0);
  // Ink is measured from the light end: (245 - 0) x 10000 / 235 = 10426, rounded.
  EXPECT_EQ(r.LevelToInk(0), 10426);  // beyond full ink
  EXPECT_EQ(r.InkToLevel(19900), 0);
}

TEST(GrayRange, LevelMaps) {
  uint8_t map[256];
  DefaultGrayRange().BuildLevelMap(DefaultGrayRange(), map);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(map[i], i);
  // A level becomes ink in its own range and then a level in the target range, so full ink at 0
  // lands on 10 and no ink at 255 lands on 245.
  DefaultGrayRange().BuildLevelMap(TGrayRange{10, 245}, map);
  EXPECT_EQ(map[0], 10);
  EXPECT_EQ(map[255], 245);
  for (int i = 1; i < 256; ++i) ASSERT_GE(map[i], map[i - 1]);
}

// A document's own range read from a file may have equal ends: a step at
// that level, never a division by zero.
TEST(GrayRange, EqualEndsAreAStep) {
  TGrayRange step{100, 100};
  EXPECT_EQ(step.LevelToInk(0), 10000);
  EXPECT_EQ(step.LevelToInk(100), 10000);
  EXPECT_EQ(step.LevelToInk(101), 0);
  EXPECT_EQ(step.InkToLevel(0), 100);
  EXPECT_EQ(step.InkToLevel(10000), 100);
  uint8_t map[256];
  // With the step at 100, levels up to it count as full ink and map to 0, and those above map to
  // 255.
  step.BuildLevelMap(DefaultGrayRange(), map);
  EXPECT_EQ(map[100], 0);
  EXPECT_EQ(map[101], 255);
}

}  // namespace
