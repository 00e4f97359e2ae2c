// The whole program on a virtual X display: it shows its frame, a click on
// the File menu opens it (seen in screenshots of the display), choosing Exit
// ends the program with exit code 0, and so does closing its X window.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include <cstdio>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Png.h"
#include "platform/user/SystemMetrics.h"
#include "tests/platform/display/xvfb/XvfbServer.h"

namespace {

const std::string kOutput = LUMI_TEST_OUTPUT;

// A screenshot of the whole display through ImageMagick.
bool Screenshot(const XvfbServer& server, const std::string& name, PngImage& image) {
  const std::string path = kOutput + "/" + name + ".png";
  if (server.Run("/usr/bin/import -window root PNG24:" + path + " 2>/dev/null") != 0) return false;
  return ReadPng(path, image);
}

bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60; }

struct Title {
  int left, right;
};
struct MenuBar {
  int top = -1, bottom = -1;
  std::vector<Title> titles;
};

// The menu bar: the first band of menu colour, as high as a menu bar, with
// several titles written on it (a caption has one). The frame need not span
// the display: the band is the longest run of menu colour on its top row.
MenuBar FindMenuBar(const PngImage& shot) {
  const int height = GetSystemMetrics(SM_CYMENU);
  const uint32_t menu = PixelFromColorRef(GetSysColor(COLOR_MENU));
  for (int y = 0; y + height < std::min(shot.height, 200); ++y) {
    const uint32_t* top = &shot.pixels[size_t(y) * size_t(shot.width)];
    int left = 0, right = 0;
    for (int x = 0; x < shot.width;) {
      int end = x;
      while (end < shot.width && top[end] == menu) ++end;
      if (end - x > right - left) left = x, right = end;
      x = end + 1;
    }
    if (right - left < 200) continue;
    MenuBar bar{y, y + height, {}};
    int gap = 1000;
    for (int x = left; x < right; ++x) {
      bool ink = false;
      for (int r = y + 2; r < y + height - 2 && !ink; ++r) ink = Dark(shot.pixels[size_t(r) * size_t(shot.width) + size_t(x)]);
      if (!ink) {
        ++gap;
        continue;
      }
      if (gap >= 6) bar.titles.push_back({x, x + 1});
      bar.titles.back().right = x + 1;
      gap = 0;
    }
    if (bar.titles.size() >= 3) return bar;
  }
  return {};
}

// Changed pixels in a rectangle of two screenshots of the same size.
int Changed(const PngImage& a, const PngImage& b, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < a.height; ++y)
    for (int x = left; x < right && x < a.width; ++x)
      n += a.pixels[size_t(y) * size_t(a.width) + size_t(x)] != b.pixels[size_t(y) * size_t(b.width) + size_t(x)];
  return n;
}

class RunningProgram {
 public:
  RunningProgram(const XvfbServer& server, const std::string& program, const std::string& log) {
    const std::string command = "DISPLAY=" + server.Name() + " exec " + program + " >" + log + " 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
  }
  ~RunningProgram() {
    if (pid_ == 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The exit status once the program has ended, -1 while it runs.
  int Ended() {
    if (pid_ == 0) return 127;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = 0;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return code_;
  }
  int code_ = -1;

 private:
  pid_t pid_ = 0;
};

// The program with its resource files in a folder of its own, so that it
// starts with no settings stored by an earlier run (its settings folder is
// beside it). Answers the program's path, or "" when it cannot be laid out.
std::string ProgramInFreshFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path bin = LUMI_BIN_DIR;
  const fs::path folder = fs::path(kOutput) / name;
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  for (const char* name : {"lumicrafter", "KQ1.DLL", "KQ2.DLL", "Lumicrafter.res"}) {
    if (!fs::exists(bin / name)) return "";
    fs::create_hard_link(bin / name, folder / name, error);
    if (error) fs::copy_file(bin / name, folder / name, fs::copy_options::overwrite_existing, error);
    if (error) return "";
  }
  return (folder / "lumicrafter").string();
}

// Waits until the program shows its window on the display; false (with the
// reason) when it ended first or showed nothing.
::testing::AssertionResult ShowsItsWindow(const XvfbServer& server, RunningProgram& running,
                                          const std::string& log);

// Starts the program on the display and waits for its window. A program that
// could not connect to a server just started is started once more.
std::unique_ptr<RunningProgram> StartOnDisplay(const XvfbServer& server, const std::string& program,
                                               const std::string& log) {
  for (int attempt = 0;; ++attempt) {
    auto running = std::make_unique<RunningProgram>(server, program, log);
    const ::testing::AssertionResult shown = ShowsItsWindow(server, *running, log);
    if (shown) return running;
    std::ifstream said(log);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    if (attempt == 0 && text.find("cannot open display") != std::string::npos) continue;
    ADD_FAILURE() << shown.message();
    return nullptr;
  }
}

::testing::AssertionResult ShowsItsWindow(const XvfbServer& server, RunningProgram& running,
                                          const std::string& log) {
  int code = -1;
  const bool shown = WaitFor(
      [&] {
        code = running.Ended();
        return code >= 0 || server.Run("/usr/bin/xdotool search --classname lumicrafter >/dev/null 2>&1") == 0;
      },
      std::chrono::seconds(30));
  if (code >= 0)
    return ::testing::AssertionFailure() << "the program ended (exit code " << code
                                         << ") without showing a window (see " << log << ")";
  if (!shown) return ::testing::AssertionFailure() << "the program runs but shows no window";
  return ::testing::AssertionSuccess();
}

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
      std::chrono::seconds(20)));
  bar = FindMenuBar(before);
  ASSERT_FALSE(bar.titles.empty()) << "the program shows no menu bar (see program-on-display-start.png)";

  // File is the first title of the bar.
  const Title file = bar.titles.front();
  const int x = (file.left + file.right) / 2, y = (bar.top + bar.bottom) / 2;
  ASSERT_EQ(server.Run("/usr/bin/xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
  PngImage open;
  // The menu drops below the title: a good part of the area under it changes.
  const bool opened = WaitFor(
      [&] {
        return Screenshot(server, "program-on-display-file-menu", open) &&
               Changed(before, open, file.left, bar.bottom + 2, file.left + 100, bar.bottom + 102) > 2000;
      },
      std::chrono::seconds(10));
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
