#pragma once
// For a test that runs the whole program in this process: the program keeps
// its settings (WIN.INI, the INI file, the registry stand-in) in the user's
// settings folder, here one in the test output that every such test and any
// earlier run share. While this object lives, the test has the folder to
// itself (tests run side by side take turns) and the program starts with
// nothing stored by an earlier run.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/prefs/PreferencesFile.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/user/MessageBox.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameServices.h"
#include "tests/appframe/KeptScreenSize.h"
#include "toolbox/Failure.h"
#include "toolbox/IniFile.h"

class FreshProgramSettings {
 public:
  FreshProgramSettings() {
    const std::filesystem::path bin = LUMI_BIN_DIR;
    lock_ = open((bin / "Settings.lock").c_str(), O_RDWR | O_CREAT, 0644);
    if (lock_ >= 0) flock(lock_, LOCK_EX);
    const std::filesystem::path home = std::filesystem::path(LUMI_TEST_OUTPUT) / "program-home";
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    std::error_code error;
    std::filesystem::remove_all(home / "config", error);
  }
  ~FreshProgramSettings() {
    if (lock_ < 0) return;
    flock(lock_, LOCK_UN);
    close(lock_);
  }
  FreshProgramSettings(const FreshProgramSettings&) = delete;
  FreshProgramSettings& operator=(const FreshProgramSettings&) = delete;

 private:
  int lock_ = -1;
};

// The whole program run through its entry, as the host starts it, with a main
// routine of the test's choosing (usually one that sets a message-wait hook
// and then calls ProgramMain). While the object lives: fresh settings, the
// virtual clock, Yes to every question (a test may set its own answerer), and,
// when a folder name is given, the preferences file in that folder of the
// test output. The destructor puts the clock, the answerer, the virtual
// screen's size and the INI file's path (the program sets it as it starts)
// back.
class TestProgramRun {
 public:
  explicit TestProgramRun(const char* outputFolder = nullptr) : savedIniPath_(IniFilePath()) {
    UseVirtualClock(true);
    SetMessageBoxAnswerer([](const std::string&, const std::string&, UINT) { return IDYES; });
    if (outputFolder == nullptr) return;
    folder = std::filesystem::path(LUMI_TEST_OUTPUT) / outputFolder;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    preferencesPath = HostPathToProgram((folder / "prefs.psp").string());
    SetPreferencesFilePath(preferencesPath);
  }
  ~TestProgramRun() {
    SetMessageBoxAnswerer(nullptr);
    UseVirtualClock(false);
    SetIniFilePath(savedIniPath_);
  }
  TestProgramRun(const TestProgramRun&) = delete;
  TestProgramRun& operator=(const TestProgramRun&) = delete;

  // Runs WinMain with the command line (empty by default) inside the
  // outermost failure frame, as the host's entry does; answers its exit code.
  int Run(std::function<void()> programMain, std::string line = {}) {
    GetAppFrameServices().programMain = std::move(programMain);
    int result = 0;
    FailureFrame frame;
    if (!frame.Try([&] { result = WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWNORMAL); })) {
      frame.Catch();
      result = -1;
    }
    frame.Pop();
    GetAppFrameServices().programMain = nullptr;
    return result;
  }

  std::filesystem::path folder;
  std::string preferencesPath;

 private:
  KeptScreenSize screen_;
  std::string savedIniPath_;
  FreshProgramSettings settings_;
};
