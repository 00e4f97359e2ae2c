/*
 * Makes a new folder under the system's temporary directory, maps it to a drive letter, and undoes
 * both when the object goes out of scope. Code under test uses program paths from Path, while the
 * test reaches the same files directly through Host.
 */
#pragma once
// A fresh host folder mapped to a drive letter for the length of a test.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/kernel/Drive.h"

class TempDrive {
 public:
  explicit TempDrive(char letter, UINT type = DRIVE_FIXED) : letter_(letter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-drive-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the writable buffer of
    // pattern.
    host_ = mkdtemp(pattern.data());
    MapDriveToFolder(letter_, host_, type);
  }
  ~TempDrive() {
    UnmapDrive(letter_);
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
  }
  // A copy would unmap the drive and delete the folder a second time, while the other object still
  // used them.
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // "X:\" + relative, with backslashes.
  std::string Path(const std::string& relative = "") const {
    return std::string(1, letter_) + ":\\" + relative;
  }
  std::string Host(const std::string& relative = "") const { return host_ + "/" + relative; }
  void WriteHostFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string ReadHostFile(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  char Letter() const { return letter_; }

 private:
  char letter_;
  std::string host_;
};
