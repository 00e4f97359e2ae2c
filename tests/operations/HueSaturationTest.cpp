// Hue/saturation: the band tables on the hue circle, pixels made grey and
// colorized, and the '8BHA' settings files.
#include <gtest/gtest.h>

#include <algorithm>

#include "color/ColorErrors.h"
#include "framework/prefs/PreferencesFile.h"
#include "operations/adjustments/HueSaturation.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/operations/SettingsBytes.h"

namespace {

// Checks hue/saturation at three levels: the lookup tables built from a record, the command run on
// noise pixels, and the bytes of a settings file. Hues are positions on a circle of 1530 steps,
// with the six band centres 255 apart and red at 0. Entry 0 of a record's arrays is the master and
// the following entries are the bands. A record works either by bands or as colorize, and this
// mode decides which of its values a file carries and checks.
TEST(HueTables, TheRedBandTurnsTheHuesUpToYellowAndLeavesTheOtherCentres) {
  HueSaturationRecord record;
  record.hue[1] = 100;
  HueTables t;
  BuildHueTables(record, false, t);
  EXPECT_EQ(t.hueMap[0], 255) << "red becomes yellow";
  EXPECT_EQ(t.hueMap[100], 255) << "so does every hue between red and yellow";
  // Hue 1402 is 127 steps past the magenta centre at 1275, so it gets 127 of red's full shift of
  // 255: 1402 + 127 = 1529, the last position before the circle wraps.
  EXPECT_EQ(t.hueMap[1402], 1529);
  for (int centre : {255, 510, 765, 1020, 1275}) EXPECT_EQ(t.hueMap[size_t(centre)], centre) << centre;

  record = {};
  // The master reaches further than a band: its +100 is half the circle, 765 steps, where the red
  // band's is 255.
  record.hue[0] = 100;
  BuildHueTables(record, false, t);
  EXPECT_EQ(t.hueMap[0], 765) << "the master +100 turns red to cyan";

  record = {};
  record.saturation[0] = 100;
  BuildHueTables(record, false, t);
  // Full saturation gives the largest int16_t as the factor.
  EXPECT_TRUE(std::all_of(t.saturation.begin(), t.saturation.end(), [](int16_t f) { return f == 32767; }));
  record = {};
  BuildHueTables(record, false, t);
  // A neutral record gives the factor 256 and the lightness offset 0.
  EXPECT_TRUE(std::all_of(t.saturation.begin(), t.saturation.end(), [](int16_t f) { return f == 256; }));
  EXPECT_TRUE(std::all_of(t.lightness.begin(), t.lightness.end(), [](int16_t o) { return o == 0; }));
}

class HueSaturationCommandTest : public CommandTest {};

TEST_F(HueSaturationCommandTest, DesaturateMakesGreyAndColorizeMakesRedsOfTheSameLightness) {
  for (bool colorize : {false, true}) {
    TImageDocument* document = Document(20, 30, false);
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    Samples before[3];
    // The samples are kept before the command runs, because it changes the planes in place.
    for (int16_t c = 0; c < 3; ++c) before[c] = FillNoise(*planes[c], 70 + uint32_t(c));
    auto* command = new THueSaturationCommand;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   // Colorize needs a record set after Init, while InitDesaturate gets no settings
                   // from here.
                   if (colorize) {
                     command->Init(ViewOf(document), nullptr);
                     HueSaturationRecord record;
                     record.colorize = 1;
                     command->SetSettings(record);
                   } else {
                     command->InitDesaturate(ViewOf(document));
                   }
                 }).raised);
    EXPECT_EQ(command->GetCommandNumber(), colorize ? kHueSaturationCommand : kDesaturateCommand);
    ASSERT_EQ(Perform(command), 1);
    const Samples after[3] = {Rows(*planes[0]), Rows(*planes[1]), Rows(*planes[2])};
    int wrong = 0;
    for (size_t i = 0; i < after[0].size(); ++i) {
      // Lightness is the mean of the largest and smallest component: 200, 100 and 50 give 125.
      const int l = (std::max({before[0][i], before[1][i], before[2][i]}) +
                     std::min({before[0][i], before[1][i], before[2][i]})) / 2;
      const int r = after[0][i], g = after[1][i], b = after[2][i];
      const int lightness = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
      // Integer halving and the way back to RGB may each round, so a difference of 1 is accepted.
      wrong += std::abs(lightness - l) > 1;
      // The record's hue is left at its default, which must come out as red: green equals blue and
      // red is not below them. Equality is allowed, since black and white have no hue.
      if (colorize)
        wrong += g != b || r < g;  // a pure red of that lightness
      else
        wrong += r != g || g != b;  // grey
    }
    EXPECT_EQ(wrong, 0) << (colorize ? "colorize" : "desaturate");
    command->Free();
  }
}

TEST(HueSaturationFiles, FiftyTwoBytesWithOnlyTheValuesOfTheirMode) {
  HueSaturationRecord bands;
  bands.hue = {10, -20, 30, -40, 50, -60, 70, 0};
  bands.saturation[3] = -100;
  bands.lightness[6] = 100;
  bands.colorizeHue = 55;  // not written in band mode
  const std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& w) { WriteHueSaturationFile(w, bands); });
  // 2 bytes of version, 2 of mode, 6 for the three colorize values and 42 for seven entries each
  // of hue, saturation and lightness.
  ASSERT_EQ(bytes.size(), 52u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1) << "version 1, high byte first";
  HueSaturationRecord read;
  ASSERT_FALSE(ReadFromBytes(bytes, [&](TStreamReader& r) { ReadHueSaturationFile(r, read); }).raised);
  // The colorize hue of 55 must be lost on the way, so the expected record has 0 there.
  HueSaturationRecord expected = bands;
  expected.colorizeHue = 0;
  EXPECT_EQ(read, expected);

  HueSaturationRecord colorized;
  colorized.colorize = 1;
  colorized.colorizeHue = -30;
  colorized.colorizeSaturation = 40;
  colorized.hue[2] = 99;  // not written in colorize mode
  HueSaturationRecord dialog;
  dialog.hue[5] = 12;  // the dialog's bands stay when a colorize file loads
  ASSERT_FALSE(ReadFromBytes(WrittenBytes([&](TStreamWriter& w) { WriteHueSaturationFile(w, colorized); }),
                             [&](TStreamReader& r) { ReadHueSaturationFile(r, dialog); })
                   .raised);
  EXPECT_EQ(dialog.colorize, 1);
  EXPECT_EQ(dialog.colorizeHue, -30);
  EXPECT_EQ(dialog.colorizeSaturation, 40);
  // The 99 in the colorize record never reaches the dialog, whose own band value of 0 stays.
  EXPECT_EQ(dialog.hue[2], 0);
  EXPECT_EQ(dialog.hue[5], 12);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ErrorCode error;
  };
  std::vector<uint8_t> version2 = bytes;
  version2[1] = 2;
  std::vector<uint8_t> hueOut = bytes;
  // The offset skips version, mode and colorize values (10 bytes) and three hue entries. The bytes
  // 0 and 101 make 101, one above the limit.
  hueOut[2 + 2 + 6 + 2 * 3] = 0, hueOut[2 + 2 + 6 + 2 * 3 + 1] = 101;  // hue entry 3
  // Colorize files: their colorize values are checked, their bands not.
  const auto colorizeFile = [](int hue) {
    std::vector<uint8_t> file;
    // The mode is the high byte of the second short, so 0x0100 means colorize.
    PutShorts(file, {1, 0x0100, hue, 50, 0});
    // The master hue of 300 would be refused in a band file.
    PutShorts(file, {300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return file;
  };
  // A wrong version is reported as damage, a readable value outside its limits as out of range; 0
  // means the file is accepted.
  const Case cases[] = {
      {"version 2", version2, kDamagedSettingsError},
      {"hue 101", hueOut, kSettingOutOfRangeError},
      {"colorize hue -101", colorizeFile(-101), kSettingOutOfRangeError},
      {"bands out of range in a colorize file", colorizeFile(-30), 0},
  };
  for (const Case& c : cases) {
    HueSaturationRecord r;
    const CaughtFailure caught =
        ReadFromBytes(c.bytes, [&](TStreamReader& reader) { ReadHueSaturationFile(reader, r); });
    EXPECT_EQ(caught.raised ? caught.error : ErrorCode(0), c.error) << c.what;
  }
}

}  // namespace
