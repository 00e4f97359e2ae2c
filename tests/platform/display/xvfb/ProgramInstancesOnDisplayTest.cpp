// One instance of the program on a display: a second start from the same
// folder hands its command line to the running one, which comes back to the
// front, says why the file it was handed (missing here) cannot open, and
// the second start ends without a window of its own.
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

}  // namespace
