#pragma once
// The whole program on a virtual X display, driven as a person drives it:
// started from a folder of its own, seen through screenshots of the display
// and worked with xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "color/ColorModel.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Png.h"
#include "platform/user/SystemMetrics.h"
#include "tests/platform/display/xvfb/XvfbServer.h"

namespace program_on_display {

inline const std::string kOutput = LUMI_TEST_OUTPUT;

// A screenshot of the whole display through ImageMagick.
inline bool Screenshot(const XvfbServer& server, const std::string& name, PngImage& image) {
  const std::string path = kOutput + "/" + name + ".png";
  if (server.Run("/usr/bin/import -window root PNG24:" + path + " 2>/dev/null") != 0) return false;
  return ReadPng(path, image);
}

inline bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60; }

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
inline MenuBar FindMenuBar(const PngImage& shot) {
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
inline int Changed(const PngImage& a, const PngImage& b, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < a.height; ++y)
    for (int x = left; x < right && x < a.width; ++x)
      n += a.pixels[size_t(y) * size_t(a.width) + size_t(x)] != b.pixels[size_t(y) * size_t(b.width) + size_t(x)];
  return n;
}

// The home a program started from a folder of its own is given unless the
// test names another: "home" in that folder, so that its settings and
// scratch files are its own.
inline std::string HomeOfProgram(const std::string& program) {
  return (std::filesystem::path(program).parent_path() / "home").string();
}

// The program (its path, then the arguments as the shell reads them) on the
// display, with the home given: the XDG folders are that home's defaults.
class RunningProgram {
 public:
  RunningProgram(const XvfbServer& server, const std::string& program, const std::string& log,
                 const std::string& arguments = "", std::string home = "") {
    if (home.empty()) home = HomeOfProgram(program);
    std::error_code error;
    std::filesystem::create_directories(home, error);
    const std::string command = "DISPLAY=" + server.Name() + " HOME='" + home +
                                "' XDG_CONFIG_HOME= XDG_CACHE_HOME= exec '" + program + "' " + arguments + " >" +
                                log + " 2>&1";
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

// The folder a display test lays its program out in. The tests that run the
// program inside their own process clear a folder of the test output named
// after them as they start, and may run at the same time as a display test:
// the display programs live apart from those, so that no such test can take
// a running program's files and settings away from under it (a display test
// and an in-process test once shared the name "front-document").
inline std::filesystem::path ProgramFolderOf(const std::string& name) {
  return std::filesystem::path(kOutput) / "programs-on-display" / name;
}

// How the monitor is set up when the program starts. Out of the box the
// monitor gamma (1.80) is lower than the calibration's (2.2), and every
// photo shows brighter on the screen than its pixels are; the tests that
// find a photo's pixels on the screen start with the monitor gamma set to
// the calibration's, stored in the preferences as a person's monitor
// settings are, which makes the monitor tables the identity.
enum class MonitorSetup { kCalibrationGamma, kOutOfTheBox };

// The preferences file of a program whose monitor gamma a person set to
// 2.2 and nothing else: the index with its one entry, then the monitor block
// (the record, then the curve tables made from that gamma).
inline bool WriteMonitorSetTo22(const std::filesystem::path& settingsFolder) {
  constexpr int16_t kGamma = 220;
  std::vector<uint8_t> bytes;
  const auto put16 = [&](int v) { bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(unsigned(v) >> 8)); };
  const auto put32 = [&](uint32_t v) { put16(int(v & 0xFFFF)), put16(int(v >> 16)); };
  for (char c : std::string("winL")) bytes.push_back(uint8_t(c));
  bytes.push_back(0), bytes.push_back(24);  // file version, big-endian
  bytes.push_back(1);                       // the rest little-endian
  put16(1);
  put32(uint32_t('m') << 24 | uint32_t('o') << 16 | uint32_t('n') << 8 | uint32_t('i'));
  put16(9);
  const size_t offsetAt = bytes.size();
  put32(0), put32(0);
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  const size_t block = bytes.size();
  bytes.push_back(1);                        // the record's flag
  bytes.insert(bytes.end(), 32, uint8_t(0));  // no monitor name
  // The stored settings: version 2, the gamma, then the calibration's white
  // point and phosphors in ten-thousandths.
  for (int v : {2, int(kGamma), 3127, 3290, 6250, 3400, 2800, 5950, 1550, 700}) put16(v);
  put16(2);
  int16_t linearize[256];
  uint8_t delinearize[4097];
  BuildLinearizeTable(kGamma, linearize);
  BuildDelinearizeTable(kGamma, delinearize);
  for (int16_t v : linearize) put16(v);
  bytes.insert(bytes.end(), std::begin(delinearize), std::end(delinearize));
  const uint32_t offset = uint32_t(block), length = uint32_t(bytes.size() - block);
  for (int i = 0; i < 4; ++i) {
    bytes[offsetAt + size_t(i)] = uint8_t(offset >> (8 * i));
    bytes[offsetAt + 4 + size_t(i)] = uint8_t(length >> (8 * i));
  }
  std::error_code error;
  std::filesystem::create_directories(settingsFolder, error);
  std::ofstream out(settingsFolder / "Lumicrafter Prefs", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// The program with its resource files in a folder of its own, so that it
// starts with no settings stored by an earlier run but the monitor set-up
// given (its settings folder is beside it). Answers the program's path, or
// "" when it cannot be laid out.
inline std::string ProgramInFreshFolder(const std::string& name,
                                        MonitorSetup monitor = MonitorSetup::kCalibrationGamma) {
  namespace fs = std::filesystem;
  const fs::path bin = LUMI_BIN_DIR;
  const fs::path folder = ProgramFolderOf(name);
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  for (const char* name : {"lumicrafter", "KQ1.DLL", "KQ2.DLL", "Lumicrafter.res"}) {
    if (!fs::exists(bin / name)) return "";
    fs::create_hard_link(bin / name, folder / name, error);
    if (error) fs::copy_file(bin / name, folder / name, fs::copy_options::overwrite_existing, error);
    if (error) return "";
  }
  // The guided collections and their thumbnails and the activities' pictures,
  // as installed beside the program.
  for (const char* name : {"Backgrounds", "Decorations", "Templates", "THUMBS.DLL", "ACTPICS.DLL"}) {
    if (!fs::exists(bin / name)) continue;
    if (fs::is_directory(bin / name))
      fs::create_directory_symlink(bin / name, folder / name, error);
    else
      fs::create_hard_link(bin / name, folder / name, error);
    error.clear();
  }
  if (monitor == MonitorSetup::kCalibrationGamma &&
      !WriteMonitorSetTo22(folder / "home" / ".config" / "lumicrafter" / "Settings"))
    return "";
  return (folder / "lumicrafter").string();
}

// Waits until the program shows its window on the display; false (with the
// reason) when it ended first or showed nothing.
inline ::testing::AssertionResult ShowsItsWindow(const XvfbServer& server, RunningProgram& running,
                                                 const std::string& log);

// Starts the program on the display and waits for its window. A program that
// could not connect to a server just started is started once more.
inline std::unique_ptr<RunningProgram> StartOnDisplay(const XvfbServer& server, const std::string& program,
                                                      const std::string& log, const std::string& arguments = "",
                                                      const std::string& home = "") {
  for (int attempt = 0;; ++attempt) {
    auto running = std::make_unique<RunningProgram>(server, program, log, arguments, home);
    const ::testing::AssertionResult shown = ShowsItsWindow(server, *running, log);
    if (shown) return running;
    std::ifstream said(log);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    if (attempt == 0 && text.find("cannot open display") != std::string::npos) continue;
    ADD_FAILURE() << shown.message();
    return nullptr;
  }
}

inline ::testing::AssertionResult ShowsItsWindow(const XvfbServer& server, RunningProgram& running,
                                          const std::string& log) {
  int code = -1;
  const bool shown = WaitFor(
      [&] {
        code = running.Ended();
        return code >= 0 || server.Run("/usr/bin/xdotool search --onlyvisible --classname lumicrafter >/dev/null 2>&1") == 0;
      },
      std::chrono::seconds(30));
  if (code >= 0)
    return ::testing::AssertionFailure() << "the program ended (exit code " << code
                                         << ") without showing a window (see " << log << ")";
  if (!shown) return ::testing::AssertionFailure() << "the program runs but shows no window";
  return ::testing::AssertionSuccess();
}

// Takes screenshots until two in a row are the same; false when the picture
// keeps changing for the time given (generous: on a busy machine the program's
// start and every screenshot take long).
inline bool ScreenSettles(const XvfbServer& server, const std::string& name, PngImage& shot,
                          std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  PngImage before;
  return WaitFor(
      [&] {
        if (!Screenshot(server, name, shot)) return false;
        const bool same = shot.pixels == before.pixels;
        before = shot;
        return same;
      },
      limit);
}

inline uint32_t SystemPixel(int colour) { return PixelFromColorRef(GetSysColor(colour)); }

// Waits until a screenshot answers true to the test given; the last
// screenshot is left in `shot`. Programs built with sanitizers, several at
// once, can be slow to answer.
template <typename Test>
bool ShotUntil(const XvfbServer& server, const std::string& name, PngImage& shot, Test test,
               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return WaitFor([&] { return Screenshot(server, name, shot) && test(shot); }, limit);
}

inline int WholeDifference(const PngImage& a, const PngImage& b) { return Changed(a, b, 0, 0, a.width, a.height); }

struct PhotoColour {
  uint8_t r, g, b;
};

// Writes a photo of the colours given as a PPM file beside the path and
// compresses it with cjpeg into the path; answers the path, "" when that fails.
template <class ColourAt>
std::string MakeJpegPhoto(const std::filesystem::path& jpeg, int width, int height, ColourAt colourAt) {
  std::filesystem::path ppm = jpeg;
  ppm.replace_extension(".ppm");
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6 " << width << " " << height << " 255\n";
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const PhotoColour c = colourAt(x, y);
        out.put(char(c.r)).put(char(c.g)).put(char(c.b));
      }
  }
  const std::string command = "/usr/bin/cjpeg -quality 95 '" + ppm.string() + "' > '" + jpeg.string() + "'";
  if (std::system(command.c_str()) != 0) return "";
  return jpeg.string();
}

// The samples and size of a binary PPM file (empty when it cannot be read).
inline std::vector<uint8_t> PpmSamples(const std::filesystem::path& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) return {};
  in.get();
  std::vector<uint8_t> samples(size_t(width) * size_t(height) * 3);
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size()));
  return in ? samples : std::vector<uint8_t>{};
}

// Grey pixels of a screenshot, neither near black nor near white (a photo
// once it is greyscale).
inline int GreyPixels(const PngImage& shot) {
  int n = 0;
  for (uint32_t p : shot.pixels) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    n += r == g && g == b && r > 30 && r < 225;
  }
  return n;
}

inline uint32_t PixelAt(const PngImage& shot, int x, int y) {
  return shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
}

// Pixels of a rectangle of a screenshot that are not the colour given.
inline int OtherThan(const PngImage& shot, uint32_t colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < bottom && y < shot.height; ++y)
    for (int x = std::max(left, 0); x < right && x < shot.width; ++x) n += PixelAt(shot, x, y) != colour;
  return n;
}

// The band of the active caption: the topmost row with a long run of its
// colour, and where the run lies.
struct Caption {
  int top = -1, left = 0, right = 0;
};
inline Caption ActiveCaption(const PngImage& shot) {
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
  for (int y = 0; y < shot.height; ++y) {
    int x = 0;
    while (x < shot.width) {
      int end = x;
      while (end < shot.width && PixelAt(shot, end, y) == active) ++end;
      if (end - x >= 200) return {y, x, end};
      x = end + 1;
    }
  }
  return {};
}

// The program's name for a host path: drive Z: is the root.
inline std::string InsideName(const std::filesystem::path& path) {
  std::string name = "Z:" + path.string();
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// One test's program on its own virtual X server, from a folder of its own.
class PersonAtTheDisplay : public testing::Test {
 protected:
  // Starts the program (with the arguments given) and waits until its
  // picture stays the same; false (test skipped or failed) when it cannot.
  bool Start(const std::string& name, const std::string& arguments = "") {
    if (access((std::string(LUMI_BIN_DIR) + "/lumicrafter").c_str(), X_OK) != 0) {
      skipped_ = "the program is not built";
      return false;
    }
    if (!ToolsPresent()) {
      skipped_ = "xdotool, xmodmap or ImageMagick is missing (see devtools/packages.txt)";
      return false;
    }
    name_ = name;
    program_ = ProgramInFreshFolder(name, monitor_);
    if (program_.empty()) {
      ADD_FAILURE() << "the program cannot be laid out in a folder of its own";
      return false;
    }
    server_ = std::make_unique<XvfbServer>();
    if (!server_->Running()) {
      skipped_ = "Xvfb did not start";
      return false;
    }
    // The plug-in modules the test asks for, in the plug-in folder beside
    // the program.
    if (!plugInModules_.empty()) {
      const std::filesystem::path plugIns = std::filesystem::path(program_).parent_path() / "Plug-Ins";
      std::filesystem::create_directories(plugIns);
      for (const std::string& module : plugInModules_)
        std::filesystem::copy_file(module, plugIns / std::filesystem::path(module).filename());
    }
    running_ = StartOnDisplay(*server_, program_, Log(), arguments);
    return running_ != nullptr && Settled("start", start_);
  }
  std::string Log() const { return kOutput + "/" + name_ + ".log"; }
  // Takes screenshots until two in a row are the same.
  // With antsMayMarch, pixels that are neutral (black, white or grey) in either
  // shot do not count: the marching ants of a selection change them all the time.
  bool Settled(const std::string& step, PngImage& shot, bool antsMayMarch = false) {
    PngImage before;
    const auto sameApartFromAnts = [](const PngImage& a, const PngImage& b) {
      if (a.pixels.size() != b.pixels.size()) return false;
      for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i]) continue;
        // Ants drawn over the window's grey frame turn a grey of their own.
        const auto ant = [](uint32_t p) {
          const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
          return r == g && g == b;
        };
        if (!ant(a.pixels[i]) && !ant(b.pixels[i])) return false;
      }
      return true;
    };
    const bool settled = WaitFor(
        [&] {
          if (!Screenshot(*server_, name_ + "-" + step, shot)) return false;
          const bool same = !before.pixels.empty() &&
                            (antsMayMarch ? sameApartFromAnts(shot, before) : shot.pixels == before.pixels);
          before = shot;
          return same;
        },
        std::chrono::seconds(60));
    if (!settled) ADD_FAILURE() << "the screen does not settle at " << step << " (see " << name_ << "-" << step << ".png)";
    return settled;
  }
  // Runs xdotool with the arguments given.
  void Tool(const std::string& arguments) {
    ASSERT_EQ(server_->Run("/usr/bin/xdotool " + arguments), 0) << arguments;
  }
  // Types text with xdotool, a pause of delayMs between keys. Letters the
  // keyboard map lacks are first bound to keys of their own: xdotool would
  // otherwise rebind one spare key for each letter in turn, and a program
  // still reading the key before under load would read the next letter in
  // its place.
  void Type(const std::string& text, int delayMs) {
    std::string bindings;
    std::vector<uint32_t> bound;
    int keycode = 255;
    for (size_t i = 0; i < text.size();) {
      const auto byte = uint8_t(text[i]);
      const int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      uint32_t point = length == 1 ? byte : byte & (0x3F >> (length - 1));
      for (int k = 1; k < length && i + k < text.size(); ++k) point = point << 6 | (uint8_t(text[i + k]) & 0x3F);
      i += length;
      if (point < 0x80 || std::find(bound.begin(), bound.end(), point) != bound.end()) continue;
      ASSERT_GT(keycode, 200) << "too many letters to bind in " << text;
      bound.push_back(point);
      char name[16];
      std::snprintf(name, sizeof name, "U%04X", unsigned(point));
      bindings += " -e 'keycode " + std::to_string(keycode--) + " = " + name + "'";
    }
    if (!bindings.empty()) {
      ASSERT_EQ(server_->Run("/usr/bin/xmodmap" + bindings), 0) << bindings;
    }
    Tool("type --delay " + std::to_string(delayMs) + " '" + text + "'");
  }
  // File > Export > File Formats... from the keyboard. An opened photo is
  // an untitled photo with a layer: its Save As offers the native format
  // alone and opens in the current folder, so a person writes it in another
  // format as a copy, under a name typed with its folder (see InsideName).
  void ExportFileFormats() {
    Tool("key alt+f");
    Tool("key e");
    Tool("key f");
  }
  static std::string At(int x, int y) { return "mousemove " + std::to_string(x) + " " + std::to_string(y); }

  // Clicks the frame's minimise box and waits until the frame is a caption
  // at the bottom left of the desktop.
  ::testing::AssertionResult MinimiseFrame(const MenuBar& bar) {
    const int row = bar.top - GetSystemMetrics(SM_CYCAPTION) + 5;
    const auto boxes = CaptionBoxes(row);
    if (boxes.size() < 3) return ::testing::AssertionFailure() << "no caption boxes on row " << row;
    const auto minimise = boxes[boxes.size() - 3];
    Tool(At((minimise.first + minimise.second) / 2, row + 3) + " click 1");
    const uint32_t desktop = SystemPixel(COLOR_BACKGROUND);
    PngImage shot;
    if (!ShotUntil(*server_, name_ + "-minimised", shot, [&](const PngImage& s) {
          return PixelAt(s, 512, 384) == desktop && OtherThan(s, desktop, 0, 768 - 30, 160, 768) > 500;
        }))
      return ::testing::AssertionFailure() << "the frame did not become a caption at the bottom of the desktop (see "
                                           << name_ << "-minimised.png)";
    return ::testing::AssertionSuccess();
  }

  // The boxes of the frame's caption on a row of the start screen: runs of
  // the button face, the close box last.
  std::vector<std::pair<int, int>> CaptionBoxes(int row) const {
    const uint32_t face = SystemPixel(COLOR_BTNFACE);
    std::vector<std::pair<int, int>> boxes;
    for (int x = 0; x < 1024;) {
      int end = x;
      while (end < 1024 && PixelAt(start_, end, row) == face) ++end;
      if (end - x >= 8) boxes.push_back({x, end});
      x = end + 1;
    }
    return boxes;
  }

  // A second document while a photo is worked on, as a person makes one:
  // the program opens no other file then (File > Open is dimmed; a file
  // dropped or handed over by a later start gives the one-photo alert), but
  // the Layers palette's Duplicate Layer copies the photo into a new one.

  // View > Palettes > Show (or Hide) Layers, the sixth item.
  void ToggleLayersPalette(const std::string& step, PngImage& shot) {
    Tool("key alt+v");
    Tool("key p");
    Tool("key Down Down Down Down Down Return");
    EXPECT_TRUE(Settled(step, shot));
  }
  // Shows the Layers palette and finds the arrow of its menu: the black
  // pixels at the right end of the row below its caption.
  ::testing::AssertionResult ShowLayersPalette() {
    PngImage before, shown;
    if (!Settled("before-layers", before)) return ::testing::AssertionFailure() << "the screen does not settle";
    ToggleLayersPalette("layers", shown);
    int left = shown.width, top = shown.height, right = 0, bottom = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x)
        if (PixelAt(shown, x, y) != PixelAt(before, x, y))
          left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    if (right <= left) return ::testing::AssertionFailure() << "the Layers palette does not show (see " << name_ << "-layers.png)";
    int n = 0;
    long sumX = 0, sumY = 0;
    for (int y = top + 14; y < top + 40 && y < bottom; ++y)
      for (int x = std::max(right - 24, left); x < right; ++x)
        if ((PixelAt(shown, x, y) & 0xFFFFFF) == 0) ++n, sumX += x, sumY += y;
    if (n == 0) return ::testing::AssertionFailure() << "the Layers palette has no menu arrow (see " << name_ << "-layers.png)";
    layersMenu_ = {int(sumX / n), int(sumY / n)};
    return ::testing::AssertionSuccess();
  }
  // With the Layers palette shown: the photo in front copied into a new
  // document (the palette's menu, Duplicate Layer..., destination New),
  // whose window comes forward a little lower and to the right.
  ::testing::AssertionResult DuplicateIntoNewDocument(const std::string& step) {
    PngImage before, shot;
    if (!Settled(step + "-before", before)) return ::testing::AssertionFailure() << "the screen does not settle";
    Tool(At(layersMenu_.x, layersMenu_.y) + " click 1");
    if (!Settled(step + "-layers-menu", shot)) return ::testing::AssertionFailure() << "the palette menu does not settle";
    Tool("key Down Down Down Return");
    if (!Settled(step + "-duplicate-layer", shot)) return ::testing::AssertionFailure() << "no Duplicate Layer dialog";
    Tool("key alt+d");
    Tool("key Down");
    if (!Settled(step + "-destination-new", shot)) return ::testing::AssertionFailure() << "no destination chosen";
    Tool("key Return");
    if (!ShotUntil(*server_, name_ + "-" + step + "-duplicated", shot,
                   [&](const PngImage& s) { return WholeDifference(before, s) > 500; }) ||
        !Settled(step + "-duplicated", shot) || WholeDifference(before, shot) <= 500)
      return ::testing::AssertionFailure() << "no new document for " << step << " (see " << name_ << "-" << step
                                           << "-duplicated.png)";
    return ::testing::AssertionSuccess();
  }
  // Quality > Hue/Saturation, the hue turned by the degrees given, OK.
  ::testing::AssertionResult TurnHue(int degrees, const std::string& step) {
    PngImage shot;
    Tool("key ctrl+u");
    if (!Settled(step + "-hue-dialog", shot)) return ::testing::AssertionFailure() << "no Hue/Saturation dialog";
    std::string keys;
    for (const char c : std::to_string(degrees)) keys += c == '-' ? std::string(" minus") : std::string(" ") + c;
    Tool("key alt+h");
    Tool("key --delay 40" + keys);
    if (!Settled(step + "-hue-typed", shot)) return ::testing::AssertionFailure() << "the hue was not typed";
    Tool("key Return");
    return ::testing::AssertionSuccess();
  }

  // A click on the frame's close box.
  ::testing::AssertionResult ClickFrameCloseBox() {
    const int row = FindMenuBar(start_).top - GetSystemMetrics(SM_CYCAPTION) + 5;
    const auto boxes = CaptionBoxes(row);
    if (boxes.empty()) return ::testing::AssertionFailure() << "no caption boxes on row " << row;
    Tool(At((boxes.back().first + boxes.back().second) / 2, row + 3) + " click 1");
    return ::testing::AssertionSuccess();
  }

  std::string name_;
  std::string program_;
  std::string skipped_;
  // How the monitor is set up when Start starts the program.
  MonitorSetup monitor_ = MonitorSetup::kCalibrationGamma;
  // Module files to lay out in the program's plug-in folder before it starts.
  std::vector<std::string> plugInModules_;
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<RunningProgram> running_;
  PngImage start_;
  // Where the Layers palette's menu arrow is (ShowLayersPalette).
  POINT layersMenu_{};
};

// Goes on when the fixture's step is ready, else ends the test (skipped
// when the fixture says why).
#define READY_OR_END(ready)                            \
  do {                                                 \
    if (!(ready)) {                                    \
      if (!skipped_.empty()) GTEST_SKIP() << skipped_; \
      return;                                          \
    }                                                  \
  } while (false)

// Starts the fixture's program or ends the test.
#define START_PROGRAM(...) READY_OR_END(Start(__VA_ARGS__))

}  // namespace program_on_display
