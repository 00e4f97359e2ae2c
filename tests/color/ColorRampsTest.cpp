// The picker ramp: the spectrum's colours (pure red at the left end of the
// middle row, lighter above, darker below, the pure hue below the middle
// with the fading kind) and that a pick gives the colour drawn there; the
// two-colour kinds' picks between their ends; cells; and the ramp's part of
// the preferences, where a colour that does not read becomes the paint
// colour.
#include <gtest/gtest.h>

#include <vector>

#include "color/ColorRamps.h"
#include "color/PaintColors.h"
#include "tests/color/StreamBytes.h"

namespace {

struct Ramp {
  TPickerRamp* ramp = new TPickerRamp;
  Ramp(int32_t width, int32_t height) { ramp->SetSize(width, height); }
  ~Ramp() { ramp->Free(); }
  TPickerRamp* operator->() const { return ramp; }
  // The pixels as drawn, four bytes each.
  std::vector<uint8_t> Drawn() const {
    std::vector<uint8_t> pixels(size_t(ramp->Width() * ramp->Height() * 4));
    ramp->ComputePixels(pixels.data(), {0, 0, int16_t(ramp->Height()), int16_t(ramp->Width())});
    return pixels;
  }
};

Levels8 RGB(const TColorValue& c) { return c.GetRGB8(); }

TEST(ColourRampsTest, TheSpectrumStartsRedOnTheMiddleRowAndPicksWhatItDraws) {
  Ramp r(128, 31);
  const int32_t middle = 15;
  const Levels8 red = RGB(r->ColorAt(0, middle));
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(red.b, 0);
  EXPECT_EQ(r->Picked().space, kRGBSpace);
  // The hues across the middle row: yellow, green, cyan, blue, magenta.
  const Levels8 green = RGB(r->ColorAt(43, middle)), blue = RGB(r->ColorAt(86, middle));
  EXPECT_TRUE(green.g == 255 && green.r < 40 && green.b < 40) << int(green.r) << " " << int(green.b);
  EXPECT_TRUE(blue.b == 255 && blue.r < 40 && blue.g < 40) << int(blue.r) << " " << int(blue.g);
  // Lighter towards the top, darker towards the bottom.
  EXPECT_GT(RGB(r->ColorAt(0, 0)).g, 200);
  EXPECT_LT(RGB(r->ColorAt(0, 30)).r, 60);

  const std::vector<uint8_t> drawn = r.Drawn();
  int differing = 0;
  for (int32_t y = 0; y < 31; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      const Levels8 picked = RGB(r->ColorAt(x, y));
      const uint8_t* p = &drawn[size_t((y * 128 + x) * 4)];
      differing += picked.r != p[1] || picked.g != p[2] || picked.b != p[3];
    }
  EXPECT_EQ(differing, 0) << "a pick gives the colour drawn under it";
}

TEST(ColourRampsTest, TheFadingSpectrumPicksThePureHueBelowTheMiddle) {
  Ramp r(128, 31);
  r->SetKind(kFadingSpectrumRamp);
  const Levels8 hue = RGB(r->ColorAt(60, 15));
  for (int32_t y : {16, 22, 30}) {
    const Levels8 below = RGB(r->ColorAt(60, y));
    EXPECT_TRUE(below.r == hue.r && below.g == hue.g && below.b == hue.b) << y;
  }
  // Drawn with the fourth channel falling below the middle.
  const std::vector<uint8_t> drawn = r.Drawn();
  EXPECT_EQ(drawn[size_t((10 * 128 + 60) * 4 + 3)], 255);
  EXPECT_LT(drawn[size_t((30 * 128 + 60) * 4 + 3)], 60);
}

TEST(ColourRampsTest, TwoColourRampsPickBetweenTheirEnds) {
  Ramp r(128, 20);
  r->SetKind(kBlackWhiteRamp);
  struct Case {
    int32_t x;
    uint8_t gray;
  };
  for (const Case& c : {Case{0, 0}, Case{127, 255}, Case{63, 126}, Case{64, 129}}) {
    const TColorValue picked = r->ColorAt(c.x, 5);
    EXPECT_EQ(picked.space, kGraySpace) << c.x;
    EXPECT_EQ(picked.GetGrayLevel(), c.gray) << c.x;
  }
  // The paint colours: foreground at the left, background at the right.
  const TColorValue foreground = GetPaintColor(true), background = GetPaintColor(false);
  SetPaintColors(TColorValue::RGB8(200, 0, 100), TColorValue::RGB8(0, 100, 200), false);
  r->SetKind(kPaintColorsRamp);
  r.Drawn();
  const Levels8 left = RGB(r->ColorAt(0, 0)), right = RGB(r->ColorAt(127, 0)), mid = RGB(r->ColorAt(64, 0));
  EXPECT_EQ(left.r, 200);
  EXPECT_EQ(right.b, 200);
  EXPECT_EQ(mid.g, 50);
  // Locked colours in HSB pick in HSB.
  TColorValue start, end;
  start.SetHSB8(0, 255, 255);
  end.SetHSB8(100, 255, 255);
  r->SetCustom(true);
  r->SetCustomColors(start, end);
  r.Drawn();
  const TColorValue hsb = r->ColorAt(127, 0);
  EXPECT_EQ(hsb.space, kHSBSpace);
  EXPECT_EQ(hsb.GetHSB8().h, 100);
  SetPaintColors(foreground, background, false);
}

TEST(ColourRampsTest, CellsNumberTheRampRowByRow) {
  Ramp r(100, 10);
  EXPECT_EQ(r->CellAtPoint({0, 0}), 1);
  EXPECT_EQ(r->CellAtPoint({2, 5}), 206);
  for (LongPoint outside : {LongPoint{-1, 0}, LongPoint{0, 100}, LongPoint{10, 0}}) EXPECT_EQ(r->CellAtPoint(outside), 0);
  const TColorValue cell = r->ColorAtCell(206), point = r->ColorAt(5, 2);
  EXPECT_TRUE(cell.IsEqual(point));
  EXPECT_EQ(r->ColorAtCell(0).space, kNoColorSpace);
}

TEST(ColourRampsTest, TheStoredStateComesBackAndAnUnreadableColourBecomesThePaintColour) {
  Ramp r(50, 10);
  r->SetKind(kPaintColorsRamp);
  r->SetCustom(true);
  r->SetCustomColors(TColorValue::RGB8(1, 2, 3), TColorValue::GrayLevel(9));
  std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& w) { r->WriteState(w); });
  ASSERT_EQ(bytes.size(), 2u + 1u + 2u * TColorValue::kStoredSize);
  Ramp back(50, 10);
  EXPECT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& reader) { back->ReadState(reader); }).raised);
  EXPECT_EQ(back->Kind(), kPaintColorsRamp);
  EXPECT_TRUE(back->Custom());
  EXPECT_TRUE(back->CustomStart().IsEqual(TColorValue::RGB8(1, 2, 3)));
  EXPECT_TRUE(back->CustomEnd().IsEqual(TColorValue::GrayLevel(9)));

  // The start colour's space code made unknown: the foreground takes its place.
  bytes[3] = 0, bytes[4] = 99;
  Ramp damaged(50, 10);
  EXPECT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& reader) { damaged->ReadState(reader); }).raised);
  EXPECT_TRUE(damaged->CustomStart().IsEqual(GetPaintColor(true)));
  EXPECT_TRUE(damaged->CustomEnd().IsEqual(TColorValue::GrayLevel(9)));
}

}  // namespace
