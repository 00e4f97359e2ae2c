// The program installed as a package installs it: into a prefix that is then
// read-only, started for a person whose home is empty. What it writes goes
// under that person's settings and cache folders; the desktop entry and the
// native format's MIME type are what the desktop's tools accept.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <string>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

// Every file under a folder (links included) with its size and time of change.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_directory()) continue;
    std::error_code ignored;
    files[fs::relative(it->path(), folder).string()] = {it->is_regular_file() ? it->file_size(ignored) : 0,
                                                        it->symlink_status().type() == fs::file_type::symlink
                                                            ? fs::file_time_type()
                                                            : it->last_write_time(ignored)};
  }
  return files;
}

std::string Quoted(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

class InstalledProgram : public PersonAtTheDisplay {
 protected:
  // Installs the build into a fresh prefix of the test's own; false when
  // that fails.
  bool Install(const std::string& name) {
    folder_ = ProgramFolderOf(name);
    prefix_ = folder_ / "prefix";
    if (std::system(("chmod -R u+w " + Quoted(folder_) + " 2>/dev/null").c_str()) != 0) {
      // A first run has nothing to make writable.
    }
    std::error_code error;
    fs::remove_all(folder_, error);
    fs::create_directories(folder_);
    const std::string log = (folder_ / "install.log").string();
    return std::system((Quoted(LUMI_CMAKE_COMMAND) + " --install " + Quoted(LUMI_BUILD_DIR) +
                        " --prefix " + Quoted(prefix_) + " >" + log + " 2>&1")
                           .c_str()) == 0;
  }
  // Starts the installed program on the display for the home given.
  bool StartInstalled(const std::string& step, const fs::path& home) {
    name_ = folder_.filename().string() + "-" + step;
    if (server_ == nullptr) server_ = std::make_unique<XvfbServer>();
    if (!server_->Running()) return false;
    running_ = StartOnDisplay(*server_, (prefix_ / "bin" / "lumicrafter").string(), Log(), "", home.string());
    return running_ != nullptr && Settled("start", start_);
  }
  // The installed copy is large: it stays only for a test that failed.
  void TearDown() override {
    running_.reset();
    if (HasFailure() || folder_.empty()) return;
    if (std::system(("chmod -R u+w " + Quoted(folder_)).c_str()) != 0) return;
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  // Ctrl+Q and the exit status (-1 when the program runs on).
  int Quit() {
    Tool("key ctrl+q");
    int code = -1;
    WaitFor([&] { return (code = running_->Ended()) >= 0; }, std::chrono::seconds(60));
    running_.reset();
    return code;
  }

  fs::path folder_;
  fs::path prefix_;
};

TEST_F(InstalledProgram, RunsFromAReadOnlyPrefixAndKeepsWhatItWritesInTheUsersFolders) {
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool, xmodmap or ImageMagick is missing (see devtools/packages.txt)";
  ASSERT_TRUE(Install("installed")) << "cmake --install failed (see " << folder_ / "install.log" << ")";
  ASSERT_TRUE(fs::exists(prefix_ / "bin" / "lumicrafter"));
  ASSERT_EQ(std::system(("chmod -R a-w " + Quoted(prefix_)).c_str()), 0);
  const auto installed = FilesUnder(prefix_);
  const fs::path home = folder_ / "home";
  fs::create_directories(home);

  // A first start on an empty home, File > New, quit.
  ASSERT_TRUE(StartInstalled("first", home)) << "the installed program did not start (see " << Log() << ")";
  PngImage shot;
  Tool("key ctrl+n");
  ASSERT_TRUE(Settled("new-dialog", shot));
  Tool("key Return");
  ASSERT_TRUE(Settled("new-document", shot));
  EXPECT_EQ(Quit(), 0) << "see " << Log();
  const auto first = FilesUnder(home);
  ASSERT_FALSE(first.empty()) << "the program wrote no settings";
  for (const auto& [name, contents] : first)
    EXPECT_TRUE(name.starts_with(".config/lumicrafter/") || name.starts_with(".cache/lumicrafter/"))
        << name << " is written outside the settings and cache folders";

  // A preference changed in its dialog (File > Preferences > Cursors...,
  // Ctrl+K: a precise cursor for the painting tools) is kept at the end ...
  ASSERT_TRUE(StartInstalled("change", home));
  PngImage before, chosen, again;
  Tool("key ctrl+k");
  ASSERT_TRUE(Settled("cursors", before));
  Tool("key alt+p");
  ASSERT_TRUE(Settled("precise", chosen));
  ASSERT_GT(WholeDifference(before, chosen), 0) << "choosing Precise showed nothing";
  Tool("key Return");
  ASSERT_TRUE(Settled("changed", shot));
  EXPECT_EQ(Quit(), 0) << "see " << Log();

  // ... and the next start shows it in the dialog.
  ASSERT_TRUE(StartInstalled("again", home));
  Tool("key ctrl+k");
  ASSERT_TRUE(Settled("cursors", again));
  EXPECT_LT(WholeDifference(again, chosen), WholeDifference(before, chosen))
      << "the next start does not show the changed preference (see " << name_ << "-cursors.png)";
  Tool("key Escape");
  ASSERT_TRUE(Settled("closed", shot));
  EXPECT_EQ(Quit(), 0) << "see " << Log();
  for (const auto& [name, contents] : FilesUnder(home))
    EXPECT_TRUE(name.starts_with(".config/lumicrafter/") || name.starts_with(".cache/lumicrafter/"))
        << name << " is written outside the settings and cache folders";

  EXPECT_TRUE(FilesUnder(prefix_) == installed) << "the program changed its installed files";
  EXPECT_EQ(std::system(("chmod -R u+w " + Quoted(prefix_)).c_str()), 0);
}

TEST_F(InstalledProgram, TheDesktopEntryIsValidAndTheNativeFormatIsKnownByItsType) {
  for (const char* tool : {"/usr/bin/desktop-file-validate", "/usr/bin/xdg-mime", "/usr/bin/update-mime-database"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  ASSERT_TRUE(Install("installed-desktop")) << "cmake --install failed (see " << folder_ / "install.log" << ")";
  const fs::path share = prefix_ / "share";
  EXPECT_EQ(std::system(("desktop-file-validate " + Quoted(share / "applications" / "lumicrafter.desktop")).c_str()), 0);
  for (const char* icon : {"16x16", "32x32", "48x48", "256x256"})
    EXPECT_TRUE(fs::exists(share / "icons" / "hicolor" / icon / "apps" / "lumicrafter.png")) << icon;
  EXPECT_TRUE(fs::exists(share / "icons" / "hicolor" / "scalable" / "apps" / "lumicrafter.svg"));
  EXPECT_TRUE(fs::exists(share / "man" / "man1" / "lumicrafter.1"));

  // The MIME entry installed into a data folder of the test's own.
  const fs::path data = folder_ / "data";
  fs::create_directories(data / "mime" / "packages");
  fs::copy_file(share / "mime" / "packages" / "lumicrafter.xml", data / "mime" / "packages" / "lumicrafter.xml");
  ASSERT_EQ(std::system(("update-mime-database " + Quoted(data / "mime")).c_str()), 0);
  // A native file: its signature, under a name that says nothing.
  const fs::path file = folder_ / "photo of the sea";
  std::ofstream(file, std::ios::binary) << std::string("8BTG\0\1\0\0\0\0\0\0\0\3", 14) << std::string(64, '\0');
  const fs::path answer = folder_ / "type.txt";
  const std::string environment = "XDG_DATA_HOME=" + Quoted(data) + " XDG_DATA_DIRS=" + Quoted(data) + " ";
  ASSERT_EQ(std::system((environment + "xdg-mime query filetype " + Quoted(file) + " >" + Quoted(answer)).c_str()), 0);
  std::ifstream in(answer);
  std::string type;
  std::getline(in, type);
  EXPECT_EQ(type, "image/x-lumicrafter");
  // And by its extension alone.
  std::ofstream(folder_ / "notes.kqd") << "not a picture yet";
  ASSERT_EQ(std::system((environment + "xdg-mime query filetype " + Quoted(folder_ / "notes.kqd") + " >" +
                         Quoted(answer))
                            .c_str()),
            0);
  std::ifstream again(answer);
  std::getline(again, type);
  EXPECT_EQ(type, "image/x-lumicrafter");
}

}  // namespace
