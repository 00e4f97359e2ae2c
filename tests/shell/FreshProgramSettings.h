#pragma once
// For a test that runs the whole program in this process: the program keeps
// its settings (the INI file, the registry stand-in) in the settings folder
// beside the test binary, which every such test and any earlier run of the
// program from there share. While this object lives, the test has the folder
// to itself (tests run side by side take turns) and the program starts with
// nothing stored by an earlier run.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class FreshProgramSettings {
 public:
  FreshProgramSettings() {
    const std::filesystem::path bin = LUMI_BIN_DIR;
    lock_ = open((bin / "Settings.lock").c_str(), O_RDWR | O_CREAT, 0644);
    if (lock_ >= 0) flock(lock_, LOCK_EX);
    std::error_code error;
    std::filesystem::remove_all(bin / "Settings", error);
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
