// The whole program on a virtual X display: it shows its frame, a click on
// the File menu opens it (seen in screenshots of the display), choosing Exit
// ends the program with exit code 0, and so does closing its X window.
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

TEST(ProgramOnDisplay, ClickingFileOpensItsMenuAndExitEndsTheProgram) {
  if (access((std::string(LUMI_BIN_DIR) + "/lumicrafter").c_str(), X_OK) != 0)
    GTEST_SKIP() << "the program is not built";
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool or ImageMagick is missing (see devtools/packages.txt)";
  const std::string program = ProgramInFreshFolder("program-on-display");
  ASSERT_FALSE(program.empty()) << "the program cannot be laid out in a folder of its own";
  XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << "Xvfb did not start";

  const std::string log = kOutput + "/program-on-display.log";
  const std::unique_ptr<RunningProgram> started = StartOnDisplay(server, program, log);
  ASSERT_NE(started, nullptr);
  RunningProgram& running = *started;
  int code = -1;

  // The frame with its menu bar, once the picture stays the same.
  PngImage before, shot;
  MenuBar bar;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!Screenshot(server, "program-on-display-start", shot)) return false;
        const bool same = shot.pixels == before.pixels;
        before = shot;
        return same;
      },
      std::chrono::seconds(60)));
  bar = FindMenuBar(before);
  ASSERT_FALSE(bar.titles.empty()) << "the program shows no menu bar (see program-on-display-start.png)";

  // File is the first title of the bar.
  const Title file = bar.titles.front();
  const int x = (file.left + file.right) / 2, y = (bar.top + bar.bottom) / 2;
  ASSERT_EQ(server.Run("/usr/bin/xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
  PngImage open;
  // The menu drops below the title: its items and edges show on the frame's
  // face.
  const bool opened = WaitFor(
      [&] {
        return Screenshot(server, "program-on-display-file-menu", open) &&
               Changed(before, open, file.left, bar.bottom + 2, file.left + 100, bar.bottom + 102) > 100;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(opened) << "no menu opened under File (see program-on-display-file-menu.png)";

  // Exit is the x of the open File menu.
  ASSERT_EQ(server.Run("/usr/bin/xdotool key x"), 0);
  ASSERT_TRUE(WaitFor([&] { return (code = running.Ended()) >= 0; }, std::chrono::seconds(20)))
      << "the program did not end after Exit was chosen";
  EXPECT_EQ(code, 0);
}

// The window manager's close request (WM_DELETE_WINDOW) is the frame's close
// box: with no document open the program quits.
TEST(ProgramOnDisplay, ClosingTheWindowEndsTheProgram) {
  if (access((std::string(LUMI_BIN_DIR) + "/lumicrafter").c_str(), X_OK) != 0)
    GTEST_SKIP() << "the program is not built";
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool or ImageMagick is missing (see devtools/packages.txt)";
  const std::string program = ProgramInFreshFolder("program-on-display-close");
  ASSERT_FALSE(program.empty()) << "the program cannot be laid out in a folder of its own";
  XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << "Xvfb did not start";
  const std::string log = kOutput + "/program-on-display-close.log";
  const std::unique_ptr<RunningProgram> started = StartOnDisplay(server, program, log);
  ASSERT_NE(started, nullptr);
  RunningProgram& running = *started;

  unsigned long window = 0;
  FILE* found = popen(("DISPLAY=" + server.Name() + " /usr/bin/xdotool search --classname lumicrafter").c_str(), "r");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(std::fscanf(found, "%lu", &window), 1);
  pclose(found);
  Display* peer = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(peer, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(peer, "WM_DELETE_WINDOW", False));
  XSendEvent(peer, window, False, NoEventMask, &e);
  XFlush(peer);
  int code = -1;
  const bool ended = WaitFor([&] { return (code = running.Ended()) >= 0; }, std::chrono::seconds(20));
  XCloseDisplay(peer);
  ASSERT_TRUE(ended) << "the program did not end when its window was closed";
  EXPECT_EQ(code, 0);
}

}  // namespace
