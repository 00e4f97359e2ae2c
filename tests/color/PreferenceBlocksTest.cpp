/*
 * Loads the monitor, ink, paint-colour and halftone units from a preferences file and checks what
 * they hold afterwards. With no file the defaults are computed, and a file just written must read
 * back and save again byte for byte. The damage tests go through LoadChanged, which writes a good
 * file, lets the test spoil one block and loads again. Unusable monitor settings or a short block
 * report kPreferencesDeletedError, while bad table entries and unknown colour spaces are mended or
 * passed over with result 0. Paint colours outlive a load, so tests that change them set them
 * again at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "color/ColorModel.h"
#include "color/ColorTables.h"
#include "color/DensityCurves.h"
#include "color/HalftonePrefs.h"
#include "color/InkSetup.h"
#include "color/MonitorUnit.h"
#include "color/PaintColorUnit.h"
#include "color/PaintColors.h"
#include "pixels/PixelServices.h"
#include "tests/color/ColorSetupFixture.h"

namespace {

class PreferenceBlocks : public ColourSetupFixture {
 protected:
  ErrorCode LoadAll() {
    return Load({&MonitorUnit(), &ColorSetupUnit(), &PaintColorUnit(), &HalftonePrefsUnit()});
  }

  // Saves the preferences, changes bytes of one block and loads them again.
  template <class Change>
  ErrorCode LoadChanged(const char (&key)[5], Change&& change) {
    // Load and save come first so the file holds complete blocks, and what the last load meets is
    // the caller's change alone.
    EXPECT_EQ(LoadAll(), 0);
    SavePreferencesFile();
    std::vector<uint8_t> bytes = PrefsBytes();
    auto [offset, length] = BlockOf(bytes, key);
    // The change gets the bytes of the whole file and may resize them. Offset and length were
    // taken before it, so field positions must be added to offset.
    change(bytes, offset, length);
    WritePrefsBytes(bytes);
    return LoadAll();
  }

  // Low byte first. The high byte is taken through uint16_t so a negative value shifts as plain
  // bits: -2 is stored as FE FF.
  static void PutShortLE(std::vector<uint8_t>& b, size_t at, int16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(uint16_t(v) >> 8);
  }
};

TEST_F(PreferenceBlocks, FirstRunComputesEveryTable) {
  ASSERT_FALSE(PrefsFileExists());
  EXPECT_EQ(LoadAll(), 0);

  const InkTables& inks = TheInkTables();
  for (int ink = 0; ink < 4; ++ink) {
    EXPECT_EQ(inks.dotGain256[ink][0], 0);
    for (int l = 1; l < 256; ++l) ASSERT_EQ(inks.dotGain256[ink][l], 4096);
    for (int x = 0; x <= 4096; ++x) ASSERT_EQ(inks.dotGain4097[ink][x], 0);
  }
  EXPECT_NEAR(ComputeDotGainModel(0), 1.446067, 1e-6);
  EXPECT_EQ(inks.inkGamma[0], 0);
  EXPECT_EQ(inks.inkGamma[4096], 4096);
  // The exponent is the model's 1.446067 rounded to hundredths. Half scale gives about 1499 here
  // and about 2540 in the inverse table.
  EXPECT_NEAR(inks.inkGamma[2048], 4096 * std::pow(0.5, 1.45), 2);
  EXPECT_NEAR(inks.inkGammaInverse[2048], 4096 * std::pow(0.5, 1 / 1.45), 2);
  EXPECT_FALSE(TableModeInForce());
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(GrayToRGBTable()[i], i);
    ASSERT_EQ(RGBToGrayTable()[i], i);
  }

  const MonitorRecord& current = MonitorUnit().CurrentRecord();
  // Gamma is kept in hundredths, so 180 is 1.80.
  EXPECT_EQ(current.settings.gamma, 180);
  EXPECT_EQ(MonitorTables().channel[0][128], 145);
  const ColorModelTables& model = ColorModel();
  EXPECT_EQ(model.gammaWord, 0x1CCCC);  // 1.80 in 16.16
  // Level 128 of 255 gives about 1185 on the scale that ends at 4096.
  EXPECT_NEAR(model.linearize[128], 4096 * std::pow(128 / 255.0, 1.8), 2);

  EXPECT_TRUE(GetPaintColorFromColorStore(true).IsEqual(TColorValue::RGB8(0, 128, 255)));
  EXPECT_TRUE(GetPaintColorFromColorStore(false).IsEqual(TColorValue::RGB8(255, 255, 255)));
  EXPECT_TRUE(GetPaintColorFromGrayStore(true).IsEqual(TColorValue::GrayLevel(0)));
  EXPECT_TRUE(GetPaintColorFromGrayStore(false).IsEqual(TColorValue::GrayLevel(255)));
  ASSERT_NE(SharedRampBuffer(), nullptr);
}

TEST_F(PreferenceBlocks, ASecondRunReadsBackWhatTheFirstWrote) {
  EXPECT_EQ(LoadAll(), 0);
  SetPaintColor(true, TColorValue{3, 1, 2, 3, 4}, false);  // a space carried unchanged
  StoreGrayValue(false, TColorValue{8, 2500, 0, 0, 0});
  SavePreferencesFile();
  const std::vector<uint8_t> first = PrefsBytes();
  auto [inksOffset, inksLength] = BlockOf(first, "inks");
  EXPECT_EQ(inksLength, size_t(kInkTablesStoredSize));
  auto [moniOffset, moniLength] = BlockOf(first, "moni");
  // The record takes 55 bytes: flag 1, name 32 and settings 22. Then come 256 two-byte linearising
  // entries and 4097 one-byte delinearising entries, 4664 bytes in all.
  EXPECT_EQ(moniLength, 55u + 512 + 4097);
  auto [colrOffset, colrLength] = BlockOf(first, "colr");
  // The first 40 bytes are four colours of 10 bytes: a two-byte space and four two-byte components
  // each.
  EXPECT_EQ(colrLength, 40u + 1 + 2 + 16 + 2);
  // The single screen, the process and alternate sets, the automatic-screen values.
  EXPECT_EQ(BlockOf(first, "scrn").second, 18u + 72 + 72 + 12);

  // Clears the stored colours out of memory, so the values found after the load must come from the
  // file.
  ResetPaintColors(false);
  EXPECT_EQ(LoadAll(), 0);
  EXPECT_TRUE(GetPaintColorFromColorStore(true).IsEqual(TColorValue{3, 1, 2, 3, 4}));
  EXPECT_TRUE(GetPaintColorFromGrayStore(false).IsEqual(TColorValue{8, 2500, 0, 0, 0}));
  SavePreferencesFile();
  EXPECT_EQ(PrefsBytes(), first);
  ResetPaintColors(false);
  // Leaves the foreground at the value that the first-run test expects.
  SetPaintColor(true, TColorValue::RGB8(0, 128, 255), false);
}

TEST_F(PreferenceBlocks, MonitorBlocksThatCannotBeUsedGiveTheDefaults) {
  // record: flag (1), name (32), settings from 33: version, gamma, white ...
  const std::pair<size_t, int16_t> damages[] = {{33, 7}, {35, 74}, {35, 400}, {39, 0}, {41, 20000}};
  // Each pass spoils one field of a good block. Gamma is tried at 74 and at 400, on both sides of
  // the 180 in use.
  for (auto [at, value] : damages) {
    ErrorCode result = LoadChanged("moni", [&](std::vector<uint8_t>& b, size_t offset, size_t) {
      PutShortLE(b, offset + at, value);
    });
    EXPECT_EQ(result, kPreferencesDeletedError) << at << " " << value;
    EXPECT_EQ(MonitorUnit().CurrentRecord().settings, MonitorUnit().DefaultRecord().settings);
    // The table built from the settings must go back to the default too, not only the record.
    EXPECT_EQ(MonitorTables().channel[0][128], 145);
  }
  // Chromaticities in range that make no colour model.
  ErrorCode result = LoadChanged("moni", [&](std::vector<uint8_t>& b, size_t offset, size_t) {
    // With two primaries at one point the matrix of the three has no inverse, though each number
    // would pass a range check by itself.
    PutShortLE(b, offset + 41, 2800);  // red = green
    PutShortLE(b, offset + 43, 5950);
  });
  EXPECT_EQ(result, kPreferencesDeletedError);
  EXPECT_EQ(MonitorUnit().CurrentRecord().settings, MonitorUnit().DefaultRecord().settings);
  // A short block.
  result = LoadChanged("moni", [&](std::vector<uint8_t>& b, size_t offset, size_t length) {
    // Ends the file after 2332 of the block's 4664 bytes, inside the delinearising table.
    b.resize(offset + length / 2);
  });
  EXPECT_EQ(result, kPreferencesDeletedError);
}

TEST_F(PreferenceBlocks, TableEntriesOffTheLinearScaleAreComputedAgain) {
  std::vector<int16_t> expected(256);
  BuildLinearizeTable(180, expected.data());
  ErrorCode result = LoadChanged("moni", [&](std::vector<uint8_t>& b, size_t offset, size_t) {
    // Entry 200 of the linearising table; 5000 lies above the scale's top of 4096.
    PutShortLE(b, offset + 55 + 2 * 200, 5000);
    b[offset + 55 + 512 + 100] = 7;  // the delinearising table goes with it
  });
  // The settings are still good, so the tables can be built again from them and the load reports
  // no error.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::vector<int16_t>(ColorModel().linearize, ColorModel().linearize + 256), expected);
  EXPECT_EQ(ColorModel().delinearize[100], LinearToLevel(100, 180));
  EXPECT_EQ(TColorValue::RGB8(255, 255, 255).GetGrayLevel(), 255);

  const int16_t inkGamma2048 = TheInkTables().inkGamma[2048];
  // One place in each kind of table: dotGain256[0][17] at 34, inkGamma[9] at 18454 and
  // inkGammaInverse[4096] at 34822. The tables of the four inks take 4 * (512 + 4097) = 18436
  // bytes, and inkGamma takes 8194 after them.
  for (size_t at : {size_t(2 * 17), size_t(4 * (512 + 4097) + 2 * 9), size_t(4 * (512 + 4097) + 8194 + 2 * 4096)}) {
    result = LoadChanged("inks", [&](std::vector<uint8_t>& b, size_t offset, size_t) {
      // -1 is just below the scale and 4097 just above it.
      PutShortLE(b, offset + at, at == 2 * 17 ? -1 : 4097);
    });
    EXPECT_EQ(result, 0) << at;
    EXPECT_EQ(TheInkTables().dotGain256[0][17], 4096);
    EXPECT_EQ(TheInkTables().inkGamma[9], PowerCurve4097(9, 145, 100));
    EXPECT_EQ(TheInkTables().inkGammaInverse[4096], 4096);
    EXPECT_EQ(TheInkTables().inkGamma[2048], inkGamma2048);
  }
  result = LoadChanged("inks", [&](std::vector<uint8_t>& b, size_t offset, size_t length) {
    // One byte missing is enough to refuse the block, unlike a bad entry; the tables are then
    // computed and come out as before.
    b.resize(offset + length - 1);
  });
  EXPECT_EQ(result, kPreferencesDeletedError);
  EXPECT_EQ(TheInkTables().inkGamma[2048], inkGamma2048);
}

TEST_F(PreferenceBlocks, AMonitorNameLongerThanItsFieldIsCut) {
  ErrorCode result = LoadChanged("moni", [&](std::vector<uint8_t>& b, size_t offset, size_t) {
    // The field has 32 bytes, this one included, so at most 31 characters can follow; trusting 200
    // would run on into the settings and tables.
    b[offset + 1] = 200;  // the length byte
    for (size_t i = 0; i < 31; ++i) b[offset + 2 + i] = uint8_t('a' + i % 26);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(MonitorUnit().CurrentRecord().name.size(), 31u);
  // The settings behind the name are still read from their own place.
  EXPECT_EQ(MonitorUnit().CurrentRecord().settings.gamma, 180);
}

TEST_F(PreferenceBlocks, AColourOfNoKnownSpaceKeepsItsValue) {
  ErrorCode result = LoadChanged("colr", [&](std::vector<uint8_t>& b, size_t offset, size_t) {
    PutShortLE(b, offset, 12);             // foreground: no such space
    PutShortLE(b, offset + 10, 0);         // background: RGB (1, 2, 3)
    // Components are 16 bits wide and a level is repeated in both bytes: 257 is 0x0101, level 1,
    // and 514 and 771 give 2 and 3.
    PutShortLE(b, offset + 12, 257);
    PutShortLE(b, offset + 14, 514);
    PutShortLE(b, offset + 16, 771);
    PutShortLE(b, offset + 30, -2);        // gray background: no such space
  });
  EXPECT_EQ(result, 0);
  // A refused colour leaves the one already in memory, and the good background between the two
  // refused ones is still taken.
  EXPECT_TRUE(GetPaintColorFromColorStore(true).IsEqual(TColorValue::RGB8(0, 128, 255)));
  EXPECT_TRUE(GetPaintColorFromColorStore(false).IsEqual(TColorValue::RGB8(1, 2, 3)));
  EXPECT_TRUE(GetPaintColorFromGrayStore(false).IsEqual(TColorValue::GrayLevel(255)));
  SetPaintColor(false, TColorValue::RGB8(255, 255, 255), false);
}

TEST_F(PreferenceBlocks, InksOfALinearPrintingProcess) {
  // Answers 'opdg' with 1000 and declines other keys, which brings the dot-gain model to exactly
  // 1.
  PixelServices().queryHostProperty = [](uint32_t, uint32_t key, PropertyValue* answer) {
    if (key != FourCC("opdg")) return false;
    *answer = 1000;
    return true;
  };
  EXPECT_NEAR(ComputeDotGainModel(0), 1.0, 1e-12);
  EXPECT_EQ(LoadAll(), 0);
  // Removed before the loop, because a failed ASSERT leaves the test at once and the hook would
  // stay in place for later tests.
  PixelServices().queryHostProperty = nullptr;
  for (int x = 0; x <= 4096; ++x) {
    // With exponent 1 the power curve and its inverse are both the straight line.
    ASSERT_EQ(TheInkTables().inkGamma[x], x);
    ASSERT_EQ(TheInkTables().inkGammaInverse[x], x);
  }
}

}  // namespace
