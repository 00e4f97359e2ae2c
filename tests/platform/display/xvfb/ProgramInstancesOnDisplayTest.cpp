// One instance of the program on a display: a second start from the same
// folder hands its command line to the running one, which comes back to the
// front, says why the file it was handed (missing here) cannot open, and
// the second start ends without a window of its own. While a photo is
// worked on, a photo handed over that way is refused with the one-photo
// alert; the second start never writes the settings.
#include <fstream>
#include <iterator>
#include <map>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

int VisibleProgramWindows(const XvfbServer& server) {
  FILE* found =
      popen(("DISPLAY=" + server.Name() + " /usr/bin/xdotool search --onlyvisible --classname lumicrafter").c_str(), "r");
  if (found == nullptr) return -1;
  int windows = 0;
  unsigned long id = 0;
  while (std::fscanf(found, "%lu", &id) == 1) ++windows;
  pclose(found);
  return windows;
}

TEST_F(PersonAtTheDisplay, ASecondStartHandsItsFileToTheRunningInstanceWhichComesBack) {
  START_PROGRAM("second-start-on-display");
  const MenuBar bar = FindMenuBar(start_);
  ASSERT_GE(bar.titles.size(), 3u);
  // The running instance is out of the way, minimised.
  ASSERT_TRUE(MinimiseFrame(bar));

  const std::string photo = (ProgramFolderOf("second-start-on-display") / "photo.jpg").string();
  RunningProgram second(*server_, program_, kOutput + "/second-start-on-display-second.log", photo);
  int code = -1;
  ASSERT_TRUE(WaitFor([&] { return (code = second.Ended()) >= 0; }, std::chrono::seconds(60)))
      << "the second start did not end";
  // Handed over: the second process ends with code 1.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(VisibleProgramWindows(*server_), 1);
  // The running instance took the command line: its frame is back, with the
  // alert that the file cannot be found in front of it.
  PngImage shot;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-alert", shot,
                        [&](const PngImage& s) { return WholeDifference(start_, s) > 2000; }))
      << "no alert says why the file did not open (see " << name_ << "-alert.png)";
  Tool("key Return");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-back", shot,
                        [&](const PngImage& s) { return WholeDifference(start_, s) == 0; }))
      << WholeDifference(start_, shot) << " pixels differ from the start (see " << name_ << "-back.png)";
  EXPECT_EQ(running_->Ended(), -1) << "the running instance ended";
}

// Every settings file under a folder with what it holds (the lock files
// through which the starts of the program meet are left out).
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file() || it->path().extension() == ".lock") continue;
    std::ifstream in(it->path(), std::ios::binary);
    files[it->path().lexically_relative(folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

using PersonWithAPhoto = photo_on_display::PersonWithAPhoto;

TEST_F(PersonWithAPhoto, APhotoHandedOverWhileOneIsWorkedOnGivesTheOnePhotoAlertAndTheSettingsStay) {
  PngImage opened;
  photo_on_display::Box box;
  OPEN_PHOTO("second-start-with-a-photo", gradient_photo::Named("worked on.jpg"), opened, box);
  const std::string other =
      MakeJpegPhoto(folder_ / "other.jpg", 120, 90, [](int, int) { return PhotoColour{230, 120, 30}; });
  ASSERT_FALSE(other.empty());
  const std::filesystem::path settings = ProgramFolderOf(name_) / "home" / ".config";
  const std::map<std::string, std::string> before = FilesUnder(settings);
  ASSERT_FALSE(before.empty()) << "the program keeps no settings in " << settings;

  RunningProgram second(*server_, program_, kOutput + "/" + name_ + "-second.log", "'" + other + "'");
  int code = -1;
  ASSERT_TRUE(WaitFor([&] { return (code = second.Ended()) >= 0; }, std::chrono::seconds(60)))
      << "the second start did not end";
  EXPECT_EQ(code, 1);
  PngImage alert;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-alert", alert, [&](const PngImage& s) {
    return WholeDifference(opened, s) > 2000;
  })) << "no alert (see " << name_ << "-alert.png)";
  ASSERT_TRUE(Settled("alert", alert));
  // The handed-over photo did not open behind the alert.
  const auto orange = [](uint32_t p) {
    return std::abs(int((p >> 16) & 0xFF) - 230) <= 12 && std::abs(int((p >> 8) & 0xFF) - 120) <= 12 &&
           std::abs(int(p & 0xFF) - 30) <= 12;
  };
  const photo_on_display::Box shown = photo_on_display::BoxOf(alert, orange);
  EXPECT_LE(shown.right, shown.left) << "the photo handed over opened (see " << name_ << "-alert.png)";
  Tool("key Return");
  PngImage back;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-back", back, [&](const PngImage& s) {
    return WholeDifference(opened, s) == 0;
  })) << "the alert stays or something opened (see " << name_ << "-back.png)";
  EXPECT_EQ(FilesUnder(settings), before) << "the settings changed while a second start handed a photo over";
  EXPECT_EQ(running_->Ended(), -1) << "the running instance ended";
}

}  // namespace
