// The person's pictures folder: the one the XDG user directories name, else
// ~/Pictures; made only when asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/shell32/ShellFolders.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// HOME and XDG_CONFIG_HOME in a folder of the test's own while it lives.
class FreshHome {
 public:
  FreshHome() {
    Save("HOME", home_);
    Save("XDG_CONFIG_HOME", config_);
    std::filesystem::create_directories(drive_.Host("home/.config"));
    setenv("HOME", drive_.Host("home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  ~FreshHome() {
    Restore("HOME", home_);
    Restore("XDG_CONFIG_HOME", config_);
  }
  FreshHome(const FreshHome&) = delete;
  FreshHome& operator=(const FreshHome&) = delete;
  const TempDrive& Drive() const { return drive_; }

 private:
  static void Save(const char* name, std::optional<std::string>& into) {
    if (const char* value = std::getenv(name)) into = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  TempDrive drive_{'Q'};
  std::optional<std::string> home_, config_;
};

std::string Pictures(int flags, HRESULT& result) {
  char path[MAX_PATH] = {};
  result = SHGetFolderPath(nullptr, CSIDL_MYPICTURES | flags, nullptr, 0, path);
  return path;
}

TEST(ShellFoldersTest, ThePicturesFolderIsTheUserDirsOneElsePicturesUnderHome) {
  FreshHome home;
  HRESULT result = E_FAIL;
  // Nothing named: ~/Pictures, missing until asked to be made.
  EXPECT_EQ(Pictures(0, result), home.Drive().Path("home\\Pictures"));
  EXPECT_EQ(result, S_FALSE);
  EXPECT_FALSE(std::filesystem::exists(home.Drive().Host("home/Pictures")));
  EXPECT_EQ(Pictures(CSIDL_FLAG_CREATE, result), home.Drive().Path("home\\Pictures"));
  EXPECT_EQ(result, S_OK);
  EXPECT_TRUE(std::filesystem::is_directory(home.Drive().Host("home/Pictures")));
  // user-dirs.dirs names another, from $HOME; the home folder itself or a
  // relative path is no pictures folder.
  const struct {
    const char* line;
    const char* folder;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "home\\Bilder"},
      {"# a comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Фото\"\n", "home\\Фото"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", "home\\Pictures"},
      {"XDG_PICTURES_DIR=\"Bilder\"\n", "home\\Pictures"},
  };
  for (const auto& c : cases) {
    home.Drive().WriteHostFile("home/.config/user-dirs.dirs", c.line);
    EXPECT_EQ(Pictures(0, result), home.Drive().Path(c.folder)) << c.line;
  }
  char path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPath(nullptr, 0x1234, nullptr, 0, path), E_INVALIDARG);
}

}  // namespace
