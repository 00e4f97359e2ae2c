/*
 * Exercises the monitor side of the colour code, from stored settings to converted colours. Gamma
 * and the ini black and white points shape the per-channel monitor tables and their inverses,
 * while the chromaticities become matrices between RGB and tristimulus values. The tables, the
 * model and the monitor unit are shared state, so a test that changes an ini point drops the
 * remembered calibration before it builds again. Settings use scaled integers: gamma in hundredths
 * and chromaticities in ten-thousandths. Refused input raises an error, and a failed model build
 * must leave the previous model in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "color/ColorModel.h"
#include "color/ColorModelSetup.h"
#include "color/ColorValue.h"
#include "color/ColorErrors.h"
#include "color/ColorTables.h"
#include "color/MonitorCalibration.h"
#include "color/MonitorUnit.h"
#include "pixels/VideoSuite.h"
#include "tests/color/ColorSetupFixture.h"
#include "tests/color/StreamBytes.h"
#include "toolbox/CountedString.h"

namespace {

using MonitorSetup = ColourSetupFixture;

TEST_F(MonitorSetup, MonitorTablesFollowTheGammaAndTheIniPoints) {
  MonitorTableSet t;
  // Gamma 220 is the neutral case. The exponent is gamma / 220, so 180 gives the 0.818 used below
  // and 220 gives 1, which leaves each level unchanged.
  BuildMonitorTables(220, t);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.channel[k][i], i);
  BuildMonitorTables(180, t);
  EXPECT_EQ(t.channel[0][128], 145);  // trunc((128/255)^0.818 x 255 + 0.5)
  EXPECT_EQ(t.channel[2][0], 0);
  EXPECT_EQ(t.channel[2][255], 255);

  PutIni("BPR", 10);
  // The ini points are remembered once read. Without this call the next build would still use the
  // old ones.
  ForgetMonitorCalibration();
  BuildMonitorTables(220, t);
  EXPECT_EQ(t.channel[0][0], 10);
  EXPECT_EQ(t.channel[0][255], 255);
  EXPECT_EQ(t.channel[1][0], 0);
  PutIni("WPR", 200);
  ForgetMonitorCalibration();
  BuildMonitorTables(220, t);
  EXPECT_EQ(t.channel[0][255], 200);
  // The white point scales the whole channel, including the raised black: 10 x 200 / 255 = 7.84,
  // cut to 7. Black therefore has to be applied before or together with this scaling, not added
  // afterwards.
  EXPECT_EQ(t.channel[0][0], 7);  // 10 x 200 / 255
}

TEST_F(MonitorSetup, InverseTablesUndoTheMonitorTables) {
  BuildMonitorAndInverseTables(220);
  EXPECT_FALSE(MonitorTablesNotIdentity());
  EXPECT_FALSE(MonitorChannelsDiffer());

  BuildMonitorAndInverseTables(180);
  EXPECT_TRUE(MonitorTablesNotIdentity());
  const MonitorTableSet& m = MonitorTables();
  // These references stay bound to the shared tables, so after the rebuild further down inv shows
  // the new contents without being fetched again.
  const MonitorTableSet& inv = InverseMonitorTables();
  // Every screen level a colour gives leads back to a colour that gives it.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(m.channel[0][inv.channel[0][m.channel[0][i]]], m.channel[0][i]) << i;
  // Screen levels that no colour gives go to the nearest colour above them.
  for (int j = 0; j < 255; ++j) ASSERT_LE(inv.channel[1][j], inv.channel[1][j + 1]);

  PutIni("WPG", 200);
  ForgetMonitorCalibration();
  BuildMonitorAndInverseTables(220);
  EXPECT_TRUE(MonitorChannelsDiffer());
  // With the green white point at 200, colour 255 appears as level 200. Levels above it cannot be
  // reached, so their inverse stays at 255.
  EXPECT_EQ(inv.channel[1][200], 255);
  for (int j = 201; j < 256; ++j) EXPECT_EQ(inv.channel[1][j], 255);
  BuildMonitorAndInverseTables(180);  // leave the tables as the defaults make them
}

TEST_F(MonitorSetup, WhitePointMovesOnlyWithTheIniWhitePoints) {
  double x = 0.3127, y = 0.329;
  AdjustWhitePoint(x, y);
  EXPECT_NEAR(x, 0.3127, 1e-12);
  EXPECT_NEAR(y, 0.329, 1e-12);
  PutIni("WPB", 128);
  ForgetMonitorCalibration();
  // The coordinates are changed in place. This second call starts from the values the first one
  // left, which matched the standard white within 1e-12, so the shift comes from the blue white
  // point alone.
  AdjustWhitePoint(x, y);
  EXPECT_GT(x, 0.3127 + 0.01);  // less blue: the white moves toward red and green
  EXPECT_GT(y, 0.329 + 0.01);
}

TEST_F(MonitorSetup, CalibratedMonitorAnswers) {
  int16_t x = 0, y = 0, p[6] = {};
  GetCalibratedWhitePoint(&x, &y);
  EXPECT_EQ(x, 3127);
  EXPECT_EQ(y, 3290);
  // The six values are the x and y of red, then green, then blue, in ten-thousandths: 6250 stands
  // for 0.6250.
  GetCalibratedPhosphors(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
  EXPECT_EQ(std::vector<int16_t>(p, p + 6), (std::vector<int16_t>{6250, 3400, 2800, 5950, 1550, 700}));
  EXPECT_EQ(GetCalibratedMonitorGamma(), 180);
  // The suite calls below go through installable slots, so the routines have to be installed
  // first. The gamma fetched that way must match the direct answer above.
  InstallMonitorRoutines();
  CountedString name;
  vide::GetMonitorName::Call(&name);
  EXPECT_EQ(name.ToString(), "Standard Monitor");
  int16_t gamma = 0;
  vide::GetMonitorSetting::Call(&gamma);
  EXPECT_EQ(gamma, 180);
}

TEST_F(MonitorSetup, ColorModelOfTheDefaultMonitor) {
  BuildColorModel(MonitorSettings{});
  const ColorModelTables& m = ColorModel();
  for (int r = 0; r < 3; ++r) {
    // In this matrix 16384 stands for 1.0, and 4096 does in the inverse. An exact row sum means
    // that equal red, green and blue give equal tristimulus values, so rounding cannot tint the
    // grays.
    EXPECT_EQ(m.rgbToXYZ[r * 3] + m.rgbToXYZ[r * 3 + 1] + m.rgbToXYZ[r * 3 + 2], 16384);
    EXPECT_EQ(m.xyzToRGB[r * 3] + m.xyzToRGB[r * 3 + 1] + m.xyzToRGB[r * 3 + 2], 4096);
    for (int c = 0; c < 3; ++c) EXPECT_GE(m.rgbToXYZ[r * 3 + c], 0);
  }
  // The luminance row of these phosphors (solved independently from the
  // chromaticities: 0.24462, 0.67204, 0.08334).
  EXPECT_NEAR(m.rgbToXYZ[3] / 16384.0, 0.24462, 1e-4);
  EXPECT_NEAR(m.rgbToXYZ[4] / 16384.0, 0.67204, 1e-4);
  EXPECT_NEAR(m.rgbToXYZ[5] / 16384.0, 0.08334, 1e-4);
  EXPECT_NEAR(m.white[1] / 65536.0, 1.0, 1e-4);  // white has a luminance of 1
  // White is kept apart from the matrix as 16.16 values. At a luminance of 1 its X is x / y =
  // 0.3127 / 0.329, about 0.9505.
  EXPECT_NEAR(m.white[0] / 65536.0, 0.3127 / 0.329, 1e-3);
}

TEST_F(MonitorSetup, DegenerateChromaticitiesMakeNoModel) {
  BuildColorModel(MonitorSettings{});
  // This has to be a copy; a reference would follow the shared model and make the final comparison
  // meaningless.
  const ColorModelTables before = ColorModel();
  MonitorSettings same;
  // With red and green at the same point the three phosphors span no triangle, and their matrix
  // has no inverse.
  same.greenX = same.redX;
  same.greenY = same.redY;
  EXPECT_FAILURE(kColorModelError, BuildColorModel(same));
  MonitorSettings outside;
  outside.whiteX = 9000;
  outside.whiteY = 500;  // a white no mix of the phosphors gives
  EXPECT_FAILURE(kColorModelError, BuildColorModel(outside));
  // Comparing the whole model byte for byte shows that neither failure replaced part of it.
  EXPECT_EQ(std::memcmp(&before, &ColorModel(), sizeof before), 0);
}

// The tristimulus round trip through the model of the default monitor:
// nearly every colour comes back exactly or within one level; near black,
// where the 4096 scale is coarse under gamma 1.8, within three.
TEST_F(MonitorSetup, TristimulusRoundTrips) {
  MonitorUnit().Init();
  ResetPrefsUnitRunState(&MonitorUnit());
  // Reading with no stream puts the defaults in force, so the conversions below do not depend on
  // settings left by another test.
  MonitorUnit().ReadBlock(nullptr);
  Tristimulus white = ConvertPixelByMatrix(255, 255, 255);
  EXPECT_NEAR(white.x, 4096, 2);
  EXPECT_NEAR(white.y, 4096, 2);
  EXPECT_NEAR(white.z, 4096, 2);
  Tristimulus black = ConvertPixelByMatrix(0, 0, 0);
  EXPECT_EQ(black.y, 0);
  int worst = 0, count = 0, withinOne = 0;
  // Steps of 5 from 0 to 255 give 52 levels per channel, or 140608 colours, including black and
  // white. At least 139201 of them must come back within one level.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5) {
        Tristimulus t = ConvertPixelByMatrix(r, g, b);
        Levels8 back = ScaleAndTransformColor(t.x, t.y, t.z);
        int d = std::max({std::abs(back.r - r), std::abs(back.g - g), std::abs(back.b - b)});
        worst = std::max(worst, d);
        ++count;
        withinOne += d <= 1;
      }
  EXPECT_LE(worst, 3);
  EXPECT_GE(withinOne, count * 99 / 100);
  // Gray levels of colour values go through the model's luminance.
  EXPECT_EQ(TColorValue::RGB8(255, 255, 255).GetGrayLevel(), 255);
  EXPECT_EQ(TColorValue::RGB8(0, 0, 0).GetGrayLevel(), 0);
  const uint8_t red = TColorValue::RGB8(255, 0, 0).GetGrayLevel();
  // Pure red has the luminance 0.24462, and gamma 1.8 turns it into 0.24462^(1/1.8) = 0.457, or
  // about level 117. An unweighted average of the channels would give 85.
  EXPECT_NEAR(red, 255 * std::pow(0.24462, 1 / 1.8), 2);
  for (int level : {0, 1, 64, 128, 200, 255})
    EXPECT_NEAR(TColorValue::GrayLevel(uint8_t(level)).GetRGB8().g, level, 1) << level;
}

TEST_F(MonitorSetup, StoredSettings) {
  MonitorSettings s;
  s.gamma = 220;
  s.whiteX = 3000;
  std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& w) { s.Write(w); });
  // Ten 16-bit values: version, gamma, white x and y, then x and y of the three phosphors. The
  // offsets in the refusal table below count from this layout.
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes[1], 2);  // version 2
  MonitorSettings back;
  EXPECT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& r) { back.Read(r); }).raised);
  EXPECT_EQ(back, s);

  // Version 1 has 32 bytes after the gamma and after the white point.
  std::vector<uint8_t> v1 = {0, 1, 0, 200};
  // The filler is chosen to be noticed: read as a setting, 0xEEEE would be negative and far out of
  // range, so a reader that skips too few bytes cannot pass.
  v1.insert(v1.end(), 32, 0xEE);
  for (int16_t v : {3127, 3290}) v1.insert(v1.end(), {uint8_t(v >> 8), uint8_t(v)});
  v1.insert(v1.end(), 32, 0xEE);
  for (int16_t v : {6400, 3300, 2900, 6000, 1500, 600}) v1.insert(v1.end(), {uint8_t(v >> 8), uint8_t(v)});
  EXPECT_FALSE(ReadBytesWith(v1, [&](TStreamReader& r) { back.Read(r); }).raised);
  EXPECT_EQ(back.gamma, 200);
  EXPECT_EQ(back.whiteY, 3290);
  EXPECT_EQ(back.redX, 6400);
  EXPECT_EQ(back.blueY, 600);

  // Overwrites one big-endian value in a valid version 2 record, so the expected error can come
  // from that field alone.
  auto readWith = [&](int offset, int16_t value) {
    std::vector<uint8_t> b = bytes;
    b[size_t(offset)] = uint8_t(value >> 8);
    b[size_t(offset) + 1] = uint8_t(value);
    MonitorSettings out;
    return ReadBytesWith(b, [&](TStreamReader& r) { out.Read(r); });
  };
  const std::tuple<int, int16_t, ErrorCode> refused[] = {
      {0, 3, kDamagedSettingsError},   {0, 0, kDamagedSettingsError},   {2, 74, kSettingOutOfRangeError},
      {2, 301, kSettingOutOfRangeError}, {6, 0, kSettingOutOfRangeError}, {8, 10001, kSettingOutOfRangeError},
      {16, -1, kSettingOutOfRangeError},
  };
  for (auto [offset, value, error] : refused) {
    CaughtFailure caught = readWith(offset, value);
    EXPECT_TRUE(caught.raised) << offset << " " << value;
    EXPECT_EQ(caught.error, error) << offset << " " << value;
  }
  // The refused gammas 74 and 301 lie one step outside these two, so the accepted range is 75 to
  // 300 with both ends included.
  EXPECT_FALSE(readWith(2, 75).raised);
  EXPECT_FALSE(readWith(2, 300).raised);
}

TEST_F(MonitorSetup, DefaultsComeFromTheResourceAndTheCalibration) {
  TMonitorUnit& unit = MonitorUnit();
  unit.Init();
  const MonitorRecord& d = unit.DefaultRecord();
  EXPECT_TRUE(d.flag);
  EXPECT_EQ(d.name, "");
  EXPECT_EQ(d.tail, 2);
  EXPECT_EQ(d.settings, MonitorSettings{});
  EXPECT_EQ(unit.CalibratedName(), "Standard Monitor");
  // Init also has to finish without an alert, since falling back to usable defaults after
  // reporting a problem would pass the checks above.
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
