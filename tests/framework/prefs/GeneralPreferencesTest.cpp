// The general preferences in the preferences file: the record and the
// background survive a save and a load, the ruler units follow the metric
// setting when there is no file, and Ctrl at start-up drops the cached
// plug-in list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"
#include "platform/user/Input.h"
#include "tests/support/FailureTesting.h"

namespace {

class GeneralPreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lumi-general-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    SetPreferencesFilePath(HostPathToProgram((dir_ / "Prefs").string()));
    saved_ = CurrentPreferences();
  }
  void TearDown() override {
    CurrentPreferences() = saved_;
    SetCachedPlugInList({});
    SetPreferencesFilePath("");
    std::filesystem::remove_all(dir_);
    ResetInputState();
  }
  static void Load() {
    for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) ResetPrefsUnitRunState(u);
    CaughtFailure caught = CatchAnyFailure([] { LoadPreferences(); });
    EXPECT_FALSE(caught.raised) << caught.error;
  }
  std::filesystem::path dir_;
  PreferencesRecord saved_;
};

TEST_F(GeneralPreferencesTest, TheRecordAndTheBackgroundSurviveASaveAndALoad) {
  Load();  // no file yet: the defaults
  PreferencesRecord& p = CurrentPreferences();
  p.beepWhenDone = 1;
  p.interpolation = 0;
  p.traditionalPoints = 1;
  p.columnWidth = 0x30000;
  p.firstScratchVolume = CountedString("D:\\");
  CurrentBackground().gridSize = 16;
  SetCachedPlugInList({1, 2, 3});
  SavePreferencesFile();
  CurrentPreferences() = PreferencesRecord();
  CurrentBackground() = BackgroundSettings();
  SetCachedPlugInList({});
  Load();
  EXPECT_EQ(CurrentPreferences().beepWhenDone, 1);
  EXPECT_EQ(CurrentPreferences().interpolation, 0);
  EXPECT_EQ(CurrentPreferences().columnWidth, 0x30000);
  EXPECT_EQ(CurrentPreferences().firstScratchVolume, "D:\\");
  EXPECT_DOUBLE_EQ(PointsPerInch(), 72.27);
  EXPECT_EQ(CurrentBackground().gridSize, 16);
  EXPECT_TRUE(ScreenSizeUnchangedSincePrefs());
  EXPECT_EQ(CachedPlugInList(), (std::vector<uint8_t>{1, 2, 3}));
  // Ctrl held at start-up: the cached list is passed over, the rest still read.
  InjectKey(VK_CONTROL, true);
  Load();
  InjectKey(VK_CONTROL, false);
  EXPECT_TRUE(CachedPlugInList().empty());
  EXPECT_EQ(CurrentPreferences().beepWhenDone, 1);
}

// Stored choices no dialog offers take their defaults, widths are kept to
// what the units dialog can show: a file cannot hand the program an item
// number past its menus.
TEST_F(GeneralPreferencesTest, ChoicesOutOfRangeTakeTheirDefaults) {
  Load();
  const PreferencesRecord defaults = DefaultPreferences();
  PreferencesRecord& p = CurrentPreferences();
  p.interpolation = 7;
  p.rulerUnits = -3;
  p.columnWidth = -5;
  p.columnWidthUnit = 9;
  p.gutter = 0x7FFFFFFF;
  p.gutterUnit = 0;
  p.otherCursor = 5;
  p.paintingCursor = -1;
  CurrentBackground().gridSize = 5;
  SavePreferencesFile();
  Load();
  const PreferencesRecord& read = CurrentPreferences();
  EXPECT_EQ(read.interpolation, defaults.interpolation);
  EXPECT_EQ(read.rulerUnits, defaults.rulerUnits);
  EXPECT_EQ(read.columnWidth, 0);
  EXPECT_EQ(read.columnWidthUnit, defaults.columnWidthUnit);
  EXPECT_EQ(read.gutter, 9 << 16);
  EXPECT_EQ(read.gutterUnit, defaults.gutterUnit);
  EXPECT_EQ(read.otherCursor, defaults.otherCursor);
  EXPECT_EQ(read.paintingCursor, defaults.paintingCursor);
  EXPECT_EQ(CurrentBackground().gridSize, 8);
}

TEST_F(GeneralPreferencesTest, WithoutAFileTheRulerUnitsFollowTheMetricSetting) {
  for (const auto& [measure, units] : {std::pair{"0", 2}, std::pair{"1", 1}}) {
    WriteProfileString("intl", "iMeasure", measure);
    EXPECT_EQ(DefaultPreferences().rulerUnits, units) << measure;
  }
  WriteProfileString("intl", "iMeasure", nullptr);
}

}  // namespace
