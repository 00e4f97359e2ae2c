/*
 * Checks how the memory budget is worked out from machine size and INI settings, and what gets
 * recorded and written back. The fixture replaces the measuring service with a made-up machine, so
 * results don't depend on the computer running the tests. Sizes pass through GetMemorySizes and
 * the reserve into SetUpApplicationMemory, whose first call fixes the recorded figures.
 * ResetMemorySettings forgets such remembered answers and has to run before a test expects new
 * ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/Profile.h"
#include "platform/kernel/Registry.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/IniFile.h"
#include "toolbox/Memory.h"
#include "toolbox/MemoryCheck.h"
#include "toolbox/MemorySettings.h"
#include "toolbox/Volume.h"

namespace {

constexpr int64_t kMB = 1048576;

class MemorySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedIni_ = IniFilePath();
    SetIniFilePath(drive_.Path("memory.ini"));
    saved_ = GetMemoryCheckServices();
    // The callback reads machine_ when called, so a test can assign another machine after SetUp.
    // It holds a pointer to the fixture, which is why TearDown must put the saved services back.
    GetMemoryCheckServices().measure = [this] { return machine_; };
    ResetMemorySettings();
  }
  void TearDown() override {
    GetMemoryCheckServices() = saved_;
    ResetMemorySettings();
    SetIniFilePath(savedIni_);
  }
  TempDrive drive_{'M'};
  MemorySizes machine_{64 * kMB, 64 * kMB};
  MemoryCheckServices saved_;
  std::string savedIni_;
};

// Accepted values run from 1 to 100 inclusive. Anything else answers 50 and also replaces the
// stored text, so the second check looks at the INI file rather than the return value.
TEST_F(MemorySettingsTest, UsagePercentOutsideItsRangeIsRewrittenAsFifty) {
  struct Case {
    const char* stored;
    int expected;
    const char* written;
  };
  const Case cases[] = {{"0", 50, "50"}, {"150", 50, "50"}, {"", 50, "50"},
                        {"-3", 50, "50"}, {"1", 1, "1"},    {"100", 100, "100"}};
  for (const Case& c : cases) {
    PutIniString("MEMORYUSAGE", c.stored);
    EXPECT_EQ(GetMemoryUsagePercent(), c.expected) << c.stored;
    EXPECT_EQ(GetIniString("MEMORYUSAGE", "?"), c.written) << c.stored;
  }
}

TEST_F(MemorySettingsTest, BudgetAtTwentyFourMegabytes) {
  machine_ = {24 * kMB, 64 * kMB};
  PutIniInt("MEMORYUSAGE", 50);
  // The reserve: 2 MB (a twelfth) and 5,840,896 bytes.
  EXPECT_EQ(GetBaseReserve(24 * kMB), 2 * kMB + 5840896);
  const int64_t available = 24 * kMB - (2 * kMB + 5840896);
  // Worked through: 25,165,824 less 7,938,048 leaves 17,227,776. Dividing by 100 first truncates
  // to 172,277, and times 50 that is 8,613,850. Multiplying first would give a different figure.
  EXPECT_EQ(SetUpApplicationMemory(), (available / 100) * 50);
  EXPECT_EQ(GetIniString("FreeB4SlopAdjust", ""), std::to_string(24 * kMB));
  EXPECT_EQ(GetIniString("FreeSpace", ""), std::to_string((available / 100) * 50));
  EXPECT_EQ(GetRecordedMemory().availableKilobytes, available / 1024);
  EXPECT_EQ(GetRecordedMemory().percent, 50);
  // BASERESERVE in kilobytes replaces the formula.
  PutIniString("BASERESERVE", "8192");
  EXPECT_EQ(GetBaseReserve(24 * kMB), 8 * kMB);
}

TEST_F(MemorySettingsTest, SmallBudgetsBecomeOneMegabyte) {
  // Less than 1 MB above the reserve: 1 MB at 100 percent.
  machine_ = {6 * kMB, 64 * kMB};
  // The fixed 5,840,896 bytes of the reserve alone leave only 450,560 of the 6 MB, so the floor of
  // 1 MB applies.
  EXPECT_EQ(SetUpApplicationMemory(), kMB);
  EXPECT_EQ(GetRecordedMemory().availableKilobytes, 1024);
  EXPECT_EQ(GetRecordedMemory().percent, 100);
  // A small percentage of enough memory: 1 MB, with the percentage that gives it.
  ResetMemorySettings();
  machine_ = {32 * kMB, 64 * kMB};
  PutIniInt("MEMORYUSAGE", 1);
  const int64_t available = 32 * kMB - GetBaseReserve(32 * kMB);
  EXPECT_EQ(SetUpApplicationMemory(), kMB);
  // 104,857,600 is 100 times 1 MB, so the quotient is the share that 1 MB has of the available
  // memory. With about 24 MB available that is 4 percent, not the 1 percent stored.
  EXPECT_EQ(GetRecordedMemory().percent, int(104857600 / available));
  // Only the first call records; the dialog's choice replaces the percentage.
  PutIniInt("MEMORYUSAGE", 80);
  SetUpApplicationMemory();
  EXPECT_EQ(GetRecordedMemory().percent, int(104857600 / available));
  RecordMemoryUsagePercent(80);
  EXPECT_EQ(GetRecordedMemory().percent, 80);
}

TEST_F(MemorySettingsTest, LargeMachinesDoNotOverflowTheBudget) {
  // A machine of this size reports its memory clamped to 2^31 - 1, and the
  // INI figure is clamped the same way.
  machine_ = {0x7FFFFFFF, 0x7FFFFFFF};
  PutIniInt("MEMORYUSAGE", 100);
  const int64_t budget = SetUpApplicationMemory();
  // A twelfth and the fixed part taken from 2^31 - 1 leave 1,962,685,781 bytes, about 1,871 MB.
  EXPECT_GT(budget, 1800 * kMB);
  EXPECT_LE(budget, 0x7FFFFFFF);
  PutIniString("APPLICATIONMEMORY", "99999999999");
  // The INI figure is in kilobytes, so the clamped size is a whole number of them: 2,097,151 times
  // 1,024.
  EXPECT_EQ(GetMemorySizes().physical, 0x7FFFFFFF / 1024 * 1024);
  PutIniString("BASERESERVE", "99999999999");
  EXPECT_LE(GetBaseReserve(0), 0x7FFFFFFF);
  // The reserve now takes up practically the whole machine, which brings the budget down to the 1
  // MB floor.
  EXPECT_EQ(SetUpApplicationMemory(), kMB);
}

TEST_F(MemorySettingsTest, PagingDriveFromTheSystemSettingOrTheWindowsFolder) {
  HKEY key = nullptr;
  const char* path = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS_REG);
  // A multi-string value: each entry ends in a null, and the literal's own terminator supplies the
  // second null that closes the list. Using sizeof keeps that last byte.
  const char list[] = "d:\\pagefile.sys 32 64\0c:\\second.sys 8 8\0";
  RegSetValueEx(key, "PagingFiles", 0, 7, reinterpret_cast<const BYTE*>(list), sizeof list);
  // Drives count from A as 1, so D is 4. The first entry decides, and its lower-case letter is
  // accepted.
  EXPECT_EQ(GetPagingDriveOnce(), 4);
  EXPECT_EQ(PagingFileDrive(), 'D');
  // Looked up once only.
  RegDeleteValue(key, "PagingFiles");
  EXPECT_EQ(GetPagingDriveOnce(), 4);
  // Forgetting the remembered drive forces a new lookup. With the registry value gone, the answer
  // comes from the Windows folder, so C would give 3.
  ResetMemorySettings();
  char windows[260] = {};
  GetWindowsDirectory(windows, sizeof windows);
  EXPECT_EQ(GetPagingDriveOnce(), windows[0] - 'A' + 1);
  RegCloseKey(key);
  RegDeleteKey(HKEY_LOCAL_MACHINE, path);
  SetPagingFileDrive(0);
}

TEST_F(MemorySettingsTest, FileBufferSize) {
  struct Case {
    const char* stored;
    int32_t expected;
  };
  for (const Case& c : {Case{"", 4096}, Case{"8192", 8192}, Case{"65536", 4096}, Case{"131072", 4096}}) {
    PutIniString("FILEBUFFERSIZE", c.stored);
    // Keep this call between writing the setting and asking for the buffer size; the expected
    // sizes are only checked after a fresh memory reading.
    GetMemorySizes();
    EXPECT_EQ(GetFileBufferSize(), c.expected) << c.stored;
  }
}

TEST_F(MemorySettingsTest, Win32sFiguresWithoutTheThunkLibrary) {
  SetMemoryManagerOnWin32s(true);
  EXPECT_EQ(GetMemorySizes().physical, kWin32sMemoryFigure);
  EXPECT_EQ(GetMemorySizes().pageFile, kWin32sMemoryFigure);
  // 16,384 kilobytes are 16 MB. The setting replaces the physical figure only; the page file keeps
  // the fixed one.
  PutIniString("APPLICATIONMEMORY", "16384");
  EXPECT_EQ(GetMemorySizes().physical, 16 * kMB);
  EXPECT_EQ(GetMemorySizes().pageFile, kWin32sMemoryFigure);
  SetMemoryManagerOnWin32s(false);
}

}  // namespace
