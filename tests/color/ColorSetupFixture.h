/*
 * Gives each test a folder of its own for the INI and preferences files, loads the two resource
 * libraries and hooks the application services for strings and alerts. SetUp builds this and
 * TearDown undoes it, because the paths, hooks and resource layer outlive a single test object.
 * The helpers let a test read the saved file, find a unit's block in it, write changed bytes back
 * and load the preferences again.
 */
#pragma once
// The resource libraries, a settings folder of the test's own (INI file and
// preferences file) and the colour units, for the tests of the colour set-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "color/MonitorCalibration.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/prefs/PreferencesFile.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Resource.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/IniFile.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

class ColourSetupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("lumi-colour-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    prefsPath_ = (dir_ / "Prefs").string();
    SetPreferencesFilePath(HostPathToProgram(prefsPath_));
    SetIniFilePath(HostPathToProgram((dir_ / "Lumicraft.ini").string()));
    kq1_ = LoadLibrary("KQ1.DLL");
    kq2_ = LoadLibrary("KQ2.DLL");
    ASSERT_NE(kq1_, nullptr);
    ASSERT_NE(kq2_, nullptr);
    InitResourceLayer(kq1_, kq2_, GetModuleHandle(nullptr));
    LoadStringListBases();
    // Both hooks capture this, so they must be cleared in TearDown before the fixture object goes
    // away.
    GetApplicationServices().libraryString = [this](uint16_t id, size_t limit) {
      // One more than the limit leaves room for the terminating zero; a string that is not found
      // comes back empty.
      std::vector<char> text(limit + 1);
      int n = LoadString(kq1_, id, text.data(), int(text.size()));
      return std::string(text.data(), size_t(n > 0 ? n : 0));
    };
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
    ForgetMonitorCalibration();
  }

  void TearDown() override {
    GetApplicationServices().libraryString = nullptr;
    GetApplicationServices().showAlert = nullptr;
    ForgetMonitorCalibration();
    SetIniFilePath("");
    SetPreferencesFilePath("");
    // The resource layer was given both library handles, so it is shut down before they are freed.
    ShutDownResourceLayer();
    FreeLibrary(kq1_);
    FreeLibrary(kq2_);
    std::filesystem::remove_all(dir_);
  }

  // Loads the preferences as at start-up, after forgetting what an earlier
  // load did with the units.
  ErrorCode Load(std::initializer_list<TPrefsUnit*> units) {
    // Without this reset a second load in the same test would still see the run state of the
    // first.
    for (TPrefsUnit* u : units) ResetPrefsUnitRunState(u);
    ErrorCode result = 0;
    // A raised failure is reported as a test failure here, and the result then stays 0.
    CaughtFailure caught = CatchAnyFailure([&] { result = LoadPreferences(); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return result;
  }

  std::vector<uint8_t> PrefsBytes() const {
    std::ifstream in(prefsPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WritePrefsBytes(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(prefsPath_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  bool PrefsFileExists() const { return std::filesystem::exists(prefsPath_); }

  // Where a unit's block lies in the file the last save wrote (the index
  // entry: key, version, offset, length; little-endian).
  std::pair<size_t, size_t> BlockOf(const std::vector<uint8_t>& bytes, const char (&key)[5]) const {
    auto u32 = [&](size_t at) {
      return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
             uint32_t(bytes[at + 3]) << 24;
    };
    const uint32_t code = FourCC(key);
    const size_t count = size_t(bytes[7] | bytes[8] << 8);
    for (size_t i = 0; i < count; ++i) {
      // The count is the 16-bit word at byte 7 and the entries start at byte 9. Each takes 4 + 2 +
      // 4 + 4 = 14 bytes, which puts the offset at 6 and the length at 10 within it.
      size_t entry = 9 + i * 14;
      if (u32(entry) == code) return {u32(entry + 6), u32(entry + 10)};
    }
    ADD_FAILURE() << "no block " << key;
    return {0, 0};
  }

  void PutIni(const char* key, int value) { PutIniInt(key, value); }

  std::filesystem::path dir_;
  std::string prefsPath_;
  HMODULE kq1_ = nullptr;
  HMODULE kq2_ = nullptr;
  std::vector<int16_t> alerts_;
};
