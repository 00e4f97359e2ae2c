// A person's day with the program, on the display, through its windows, menus
// and dialogs: a 5120 x 2880 screenshot named with Cyrillic letters, spaces
// and a clock's colons opened from the command line and copied whole for
// another program; a file dropped in from another program; a holiday photo
// named in Japanese opened through Get Photo; trimmed, and the Special
// Effects Twirl, Crystallize and Wind run from their menus, each with its
// dialog; a slide added to the slide show and played; a 5 MB PNG that another
// program puts on the clipboard pasted in; printed to the test's own CUPS
// queues, PostScript and raster, and twice to a file; a PDF, an EPS, a PICT
// and a BMP written; a copy for the web made with the Share activity; the
// photo dragged out onto another program's window; the Change window's Auto
// Fix; the Charcoal activity; a module built against the installed kit; a
// module that crashes; and the end, asked once for the changed photo, leaving
// nothing in the scratch folders. Each step names itself when it fails and
// keeps its screenshots (day-STEP.png); the files are judged by other
// programs (djpeg, xclip, Ghostscript, pdftoppm, qpdf, ImageMagick, netpbm)
// against the pixels the window shows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/platform/display/xvfb/PhotoSessionOnDisplay.h"
#include "tests/platform/display/xvfb/PrivateCupsd.h"
#include "tests/platform/display/xvfb/XdndSource.h"
#include "tests/platform/display/xvfb/XdndTarget.h"

#include <X11/Xlib.h>

namespace {

using namespace program_on_display;
using namespace photo_session;
using private_cupsd::PrivateCupsd;
namespace fs = std::filesystem;

constexpr int kLargeWidth = 5120, kLargeHeight = 2880;
constexpr int kHolidayWidth = 480, kHolidayHeight = 320;

constexpr uint32_t kButtonFace = 0xD6E2F0, kPressedFace = 0x285496, kButtonBorder = 0x465A78;

// The main palette's buttons down the column x, released or pressed: their
// first and last rows.
std::vector<std::pair<int, int>> MainButtons(const PngImage& shot, int x, int top, int bottom) {
  std::vector<std::pair<int, int>> found;
  for (int y = top; y < bottom && y < shot.height; ++y) {
    const uint32_t face = PixelAt(shot, x, y) & 0xFFFFFF;
    if (face != kButtonFace && face != kPressedFace) continue;
    int end = y;
    while (end < shot.height && (PixelAt(shot, x, end) & 0xFFFFFF) != kButtonBorder) ++end;
    found.push_back({y, end});
    y = end + 4;
  }
  return found;
}

Samples ScreenSamples(const PngImage& s, const Box& b) {
  Samples out{b.Width(), b.Height(), {}};
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) {
      const uint32_t p = PixelAt(s, x, y);
      out.rgb.push_back(uint8_t(Red(p))), out.rgb.push_back(uint8_t(Green(p))), out.rgb.push_back(uint8_t(Blue(p)));
    }
  return out;
}

// The files of a folder and all its subfolders.
std::vector<fs::path> FilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file()) files.push_back(it->path());
  return files;
}

class DayWithThePhotos : public PhotoSessionOnDisplay {
 protected:
  std::string step_;
  std::string At(const std::string& shot) const {
    return "step \"" + step_ + "\" (see " + name_ + "-" + shot + ".png)";
  }
  using PhotoSessionOnDisplay::At;
  int Run(const std::string& command) const { return std::system(command.c_str()); }
  // The clipboard's content in the type given, as another program reads it.
  bool Clipboard(const std::string& type, const fs::path& file) const {
    std::error_code error;
    return server_->Run("timeout 120 /usr/bin/xclip -selection clipboard -o -t '" + type + "' > '" + file.string() +
                        "' 2>/dev/null") == 0 &&
           fs::file_size(file, error) > 0;
  }
  // Waits until the screen differs from the one given in more than `least`
  // pixels and settles; answers the settled screen.
  PngImage ChangedFrom(const std::string& step, const PngImage& before, int least = 2000) {
    PngImage shot;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step, shot,
                          [&](const PngImage& s) { return WholeDifference(before, s) > least; },
                          std::chrono::seconds(60)))
        << At(step) << ": nothing changes on the screen";
    return Step(step, true);
  }
  // Waits for a dialog other than the one given to come up in front and
  // the screen to settle; answers its caption.
  Caption DialogOtherThan(const std::string& step, const Caption& other) {
    PngImage shot;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) {
      const Caption c = ActiveCaption(s);
      return c.top >= 0 && !FramesCaption(c) && (c.top != other.top || c.left != other.left || c.right != other.right);
    }, std::chrono::seconds(60))) << At(step) << ": no other dialog comes up";
    return ActiveCaption(Step(step, true));
  }
  // An item of a Special Effects submenu, chosen from the keyboard, and its
  // dialog answered with Enter: the photo changes.
  void SpecialEffect(const std::string& name, const std::string& submenu, const std::string& item) {
    step_ = name;
    const PngImage before = Step(name + "-before", true);
    const Box box = PhotoBox(before);
    ASSERT_GT(box.Width(), 0) << At(name + "-before") << ": no photo shows";
    Tool("key alt+c");
    Step(name + "-effects-menu", true);
    Tool("key " + submenu);
    Step(name + "-submenu", true);
    Tool("key " + item);
    DialogUp(name + "-dialog");
    Tool("key Return");
    const PngImage after = DialogGone(name + "-done", true);
    EXPECT_GT(ChangedApartFromAnts(before, after, box), box.Width() * box.Height() / 50)
        << At(name + "-done") << ": the photo did not change";
  }

  // A walk through the guide windows: screen_ is what the screen showed
  // after the last step.
  PngImage screen_;
  // A tip or an alert in front: a click on a tip's text closes it; an alert
  // that stays is answered with Enter.
  void CloseCards(const std::string& shot) {
    for (int card = 0; card < 4; ++card) {
      const Caption c = ActiveCaption(screen_);
      if (c.top < 0 || FramesCaption(c)) return;
      Tool(At(c.left + 60, c.top + 30) + " click 1");
      screen_ = Step(shot + "-card-" + std::to_string(card), true);
      const Caption still = ActiveCaption(screen_);
      if (still.top == c.top && still.left == c.left && still.right == c.right) {
        Tool("key Return");
        screen_ = Step(shot + "-card-" + std::to_string(card) + "-answered", true);
      }
    }
  }
  // A click that changes more than `least` pixels of the screen; the tips
  // that follow it are closed.
  void Click(int x, int y, const std::string& shot, int least = 100) {
    const PngImage was = screen_;
    Tool(At(x, y) + " click 1");
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + shot, screen_,
                          [&](const PngImage& s) { return WholeDifference(was, s) > least; }, std::chrono::seconds(60)))
        << At(shot) << ": the click at " << x << ", " << y << " changed nothing";
    screen_ = Step(shot, true);
    CloseCards(shot);
  }
  void MainButton(size_t index, size_t count, const std::string& shot) {
    const MenuBar bar = FindMenuBar(screen_);
    const auto found = MainButtons(screen_, 70, bar.bottom, bar.bottom + 240);
    ASSERT_EQ(found.size(), count) << At(shot) << ": the main buttons";
    Click(70, (found[index].first + found[index].second) / 2, shot, 2000);
  }
  // The middle of the first row of buttons below the guide window's tabs,
  // and of the rows `below` lower.
  int PanelRow(int below = 51) const {
    int last = 0;
    for (const StripTab& tab : StripTabs(screen_)) last = std::max(last, tab.top);
    return last + 15 + below;
  }
  static bool InFront(const PngImage& s, const StripTab& tab) {
    for (const StripTab& t : StripTabs(s))
      if (t.front) return t.left == tab.left && t.top == tab.top;
    return false;
  }
  // The tab `step` tabs after the front one (before it when negative),
  // clicked until it comes forward (a tip that came up late takes a click).
  // The last tab ends the activity and takes its window away.
  void ToTab(int step, const std::string& shot, bool ends = false) {
    const std::vector<StripTab> tabs = StripTabs(screen_);
    const auto front = std::find_if(tabs.begin(), tabs.end(), [](const StripTab& t) { return t.front; });
    ASSERT_TRUE(front != tabs.end() && front - tabs.begin() + step >= 0 && front - tabs.begin() + step < std::ssize(tabs))
        << At(shot) << ": no tab " << step << " from the front one (" << tabs.size() << " tabs)";
    ToTab(front[step], shot, ends);
  }
  void ToTab(const StripTab& next, const std::string& shot, bool ends = false) {
    if (ends) return Click(next.left + 10, next.top + 8, shot);
    for (int attempt = 0; attempt < 3 && !InFront(screen_, next); ++attempt) {
      Tool(At(next.left + 10, next.top + 8) + " click 1");
      PngImage s;
      ShotUntil(*server_, name_ + "-" + shot, s, [&](const PngImage& s) {
        const Caption c = ActiveCaption(s);
        return InFront(s, next) || (c.top >= 0 && !FramesCaption(c));
      }, std::chrono::seconds(60));
      screen_ = Step(shot, true);
      CloseCards(shot);
    }
    EXPECT_TRUE(InFront(screen_, next)) << At(shot) << ": the tab does not come forward";
  }
  // The middle of the first block of w x h pixels of one colour that the
  // test given takes, in a box of the screen; (-1, -1) when there is none.
  static std::pair<int, int> Block(const PngImage& s, const Box& b, int w, int h, bool (*colour)(uint32_t)) {
    for (int y = b.top; y + h <= b.bottom; ++y)
      for (int x = b.left; x + w <= b.right; ++x) {
        const uint32_t p = PixelAt(s, x, y);
        if (!colour(p)) continue;
        bool same = true;
        for (int dy = 0; dy < h && same; ++dy)
          for (int dx = 0; dx < w && same; ++dx) same = PixelAt(s, x + dx, y + dy) == p;
        if (same) return {x + w / 2, y + h / 2};
      }
    return {-1, -1};
  }
  // The box around the pixels that differ between two screenshots.
  static Box ChangedBox(const PngImage& a, const PngImage& b) {
    Box box{a.width, a.height, 0, 0};
    for (int y = 0; y < a.height && y < b.height; ++y)
      for (int x = 0; x < a.width && x < b.width; ++x)
        if (PixelAt(a, x, y) != PixelAt(b, x, y))
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    return box;
  }
  // The first band of the active caption colour below the frame's caption,
  // shorter than the frame's, that the screenshot `before` (when given) did
  // not show there: a document window's caption, or that of a guide
  // window's own dialog, which leaves the frame's caption active.
  static Caption CaptionBelowFrame(const PngImage& s, const PngImage* before = nullptr) {
    const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
    for (int y = 40; y < s.height; ++y)
      for (int x = 0; x < s.width;) {
        int end = x;
        while (end < s.width && PixelAt(s, end, y) == active) ++end;
        if (end - x >= 200 && end - x < 800 && (before == nullptr || PixelAt(*before, x + 10, y) != active))
          return {y, x, end};
        x = end + 1;
      }
    return {};
  }
  // The picture in the front document window: the windows behind it, left
  // of its edge, are left out.
  static Box FrontBox(const PngImage& s) {
    const Caption c = CaptionBelowFrame(s);
    if (c.top < 0) return {};
    PngImage front = s;
    const uint32_t workspace = SystemPixel(COLOR_APPWORKSPACE);
    for (int row = 0; row < s.height; ++row)
      for (int column = 0; column < c.left - 4; ++column) front.pixels[size_t(row * s.width + column)] = workspace;
    return PhotoBox(front);
  }
  // The Save As dialog that a click brought up: the name typed with its
  // folder, Save; answers the file written.
  fs::path SaveFromDialog(const std::string& shot, const std::string& name, const std::string& file) {
    DialogUp(shot + "-dialog");
    Tool("key alt+n");
    Tool("key ctrl+a");
    Type(InsideName(folder_ / name), 20);
    Step(shot + "-named", true);
    Tool("key Return");
    fs::path saved;
    EXPECT_TRUE(WaitFor([&] { return !(saved = FileNamed(folder_, file)).empty() || running_->Ended() >= 0; },
                        std::chrono::seconds(120)))
        << At(shot + "-named") << ": no " << file << " in " << folder_ << " (see " << Log() << ")";
    screen_ = DialogGone(shot + "-saved", true);
    return saved;
  }
  // File > Open with nothing open: the file named, Open; answers the screen
  // once its window shows.
  PngImage OpenAgain(const std::string& shot, const fs::path& file) {
    // File > Open File..., from the menu as a person goes: after a guide
    // window's button the keyboard is the guide window's.
    Tool("key alt+f");
    Step(shot + "-file-menu", true);
    Tool("key o");
    DialogUp(shot + "-dialog", false);
    Type(InsideName(file), 20);
    Step(shot + "-named", true);
    Tool("key Return");
    PngImage s;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + shot, s, [&](const PngImage& s) {
      return PhotoBox(s).Width() > 0 && FramesCaption(ActiveCaption(s));
    }, std::chrono::seconds(120))) << At(shot) << ": " << file << " does not open";
    return Step(shot, true);
  }
};

TEST_F(DayWithThePhotos, APersonsDayFromTheFirstPhotoToTheEnd) {
  for (const char* tool : {"/usr/bin/xclip", "/usr/bin/qpdf", "/usr/bin/pdftoppm", "/usr/bin/gs", "/usr/bin/convert",
                           "/usr/bin/bmptopnm", "/usr/bin/djpeg", "/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const fs::path bin = LUMI_BIN_DIR;
  if (access((bin / "lumicrafter").c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built";
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool, xmodmap or ImageMagick is missing (see devtools/packages.txt)";
  if (!fs::exists(bin / "Plug-Ins")) GTEST_SKIP() << "the effect modules are not built";
  const fs::path crashing = bin / "test-plugins" / "StartFetchFilter.8BF";
  if (!fs::exists(crashing)) GTEST_SKIP() << "the test modules are not built";

  folder_ = fs::path(kOutput) / "day-files";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  // Снимок экрана 2026-12-18 10:15:00.jpg and 写真 旅行.jpg.
  const fs::path large = folder_ / "\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBE\xD0\xBA \xD1\x8D\xD0\xBA\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB0 "
                                   "2026-12-18 10:15:00.jpg";
  const fs::path holiday = folder_ / "\xE5\x86\x99\xE7\x9C\x9F \xE6\x97\x85\xE8\xA1\x8C.jpg";
  ASSERT_FALSE(MakeJpegPhoto(large, kLargeWidth, kLargeHeight, [](int x, int y) {
    return PhotoColour{uint8_t(x * 255 / kLargeWidth), uint8_t(y * 255 / kLargeHeight), uint8_t((x / 64 + y / 64) % 2 * 200)};
  }).empty()) << "cjpeg could not make the screenshot";
  ASSERT_EQ(Run("/usr/bin/convert -seed 31 -size " + std::to_string(kHolidayWidth) + "x" + std::to_string(kHolidayHeight) +
                " plasma:fractal -blur 0x1 -font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf -pointsize 48 "
                "-fill white -annotate +40+200 'Kyoto' -density 72 -units PixelsPerInch -quality 95 '" +
                holiday.string() + "'"),
            0)
      << "ImageMagick could not make the holiday photo";

  // The program in a folder of its own, with the effect modules it comes
  // with and a module that crashes in its plug-in folder.
  name_ = "day";
  program_ = ProgramInFreshFolder(name_);
  ASSERT_FALSE(program_.empty()) << "the program cannot be laid out in a folder of its own";
  const fs::path home = fs::path(program_).parent_path() / "home";
  const fs::path plugIns = fs::path(program_).parent_path() / "Plug-Ins";
  fs::create_directories(plugIns);
  for (const auto& entry : fs::directory_iterator(bin / "Plug-Ins"))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), plugIns / entry.path().filename());
  fs::copy_file(crashing, plugIns / crashing.filename());
  // And a module written against the installed kit alone, built out of the
  // tree as its author builds it.
  {
    const fs::path work = fs::path(kOutput) / "day-kit";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path prefix = work / "prefix", kit = prefix / "share/lumicrafter/kit", lift = plugIns / "Lift.8BF";
    const std::string log = " >>'" + (work / "build.log").string() + "' 2>&1";
    ASSERT_EQ(Run(std::string("'" LUMI_CMAKE_COMMAND "' --install '" LUMI_BUILD_DIR "' --prefix '") + prefix.string() +
                  "' --component kit" + log),
              0)
        << "the kit does not install (see " << (work / "build.log") << ")";
    ASSERT_EQ(Run("cc -std=c99 -O2 -fPIC -shared -fvisibility=hidden -I '" + (prefix / "include").string() + "' -o '" +
                  lift.string() + "' '" + (kit / "LiftFilter.c").string() + "'" + log),
              0)
        << "the kit's example does not build (see " << (work / "build.log") << ")";
    ASSERT_EQ(Run("'" + (prefix / "bin/kqrc").string() + "' -o '" + (work / "Lift.res").string() + "' '" +
                  (kit / "LiftFilter.kqr").string() + "'" + log + " && objcopy --add-section .kqres='" +
                  (work / "Lift.res").string() + "' --set-section-flags .kqres=noload,readonly '" + lift.string() + "'" +
                  log),
              0)
        << "the kit's example gets no properties (see " << (work / "build.log") << ")";
  }
  PrivateCupsd cups(fs::path(kOutput) / "day-cups");
  ASSERT_TRUE(cups.Ready()) << cups.Reason();
  ASSERT_TRUE(cups.AddQueue("LumiRaster", private_cupsd::kOneBitRasterPpd)) << cups.ErrorLog();
  setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
  server_ = std::make_unique<XvfbServer>();
  if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
  // The temporary folder the program is given, to find what it leaves.
  const fs::path temporary = folder_ / "tmp";
  fs::create_directories(temporary);
  setenv("TMPDIR", temporary.c_str(), 1);
  setenv("LUMI_FAULT", "3 segv", 1);
  running_ = StartOnDisplay(*server_, program_, Log(), "'" + large.string() + "'");
  unsetenv("LUMI_FAULT");
  unsetenv("TMPDIR");
  ASSERT_TRUE(running_ != nullptr);

  // 1. The screenshot opened from the command line shows whole.
  step_ = "open from the command line";
  PngImage shot;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-large", shot, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.Width() > 100;
  }, std::chrono::seconds(180))) << At("large") << ": the photo does not show";
  shot = Step("large");
  box = PhotoBox(shot);
  EXPECT_NEAR(double(box.Width()) / box.Height(), double(kLargeWidth) / kLargeHeight, 0.02) << At("large");

  // 2. Select All, Copy: another program reads the whole photo from the X
  // clipboard, pixel for pixel.
  step_ = "copy the whole photo";
  Tool("key ctrl+a");
  Step("large-all", true);
  Tool("key ctrl+c");
  ASSERT_TRUE(WaitFor([&] {
    return Clipboard("TARGETS", folder_ / "targets.txt") &&
           FileText(folder_ / "targets.txt").find("image/bmp") != std::string::npos;
  }, std::chrono::seconds(60))) << At("large-all") << ": nothing on the X clipboard";
  ASSERT_TRUE(Clipboard("image/bmp", folder_ / "large-copy.bmp")) << At("large-all") << ": no BMP on the clipboard";
  ASSERT_EQ(Run("/usr/bin/bmptopnm '" + (folder_ / "large-copy.bmp").string() + "' > '" +
                (folder_ / "large-copy.ppm").string() + "' 2>/dev/null"),
            0)
      << "step \"" << step_ << "\": netpbm cannot read the clipboard's BMP";
  // The copy holds the photo as the program read it, and as djpeg reads
  // it but for the two decoders' rounding at the squares' sharp edges.
  ASSERT_EQ(Run("/usr/bin/djpeg -pnm '" + large.string() + "' > '" + (folder_ / "large.ppm").string() + "'"), 0);
  ASSERT_EQ(Run("'" + (bin / "kqconvert").string() + "' '" + large.string() + "' '" +
                (folder_ / "large-ours.ppm").string() + "'"),
            0);
  {
    const Samples copied = ReadPpm(folder_ / "large-copy.ppm");
    EXPECT_EQ(copied.width, kLargeWidth) << "step \"" << step_ << "\"";
    EXPECT_EQ(copied.height, kLargeHeight) << "step \"" << step_ << "\"";
    EXPECT_EQ(Compare(copied, ReadPpm(folder_ / "large-ours.ppm")).largest, 0)
        << "step \"" << step_ << "\": the copy is not the photo";
    EXPECT_LT(Compare(copied, ReadPpm(folder_ / "large.ppm")).mean, 2.0)
        << "step \"" << step_ << "\": the copy is not the photo djpeg reads";
  }
  fs::remove(folder_ / "large-ours.ppm");
  fs::remove(folder_ / "large-copy.bmp");
  fs::remove(folder_ / "large-copy.ppm");
  fs::remove(folder_ / "large.ppm");

  // 3. The screenshot closed: the guided face made it an untitled photo
  // with a layer of its own for its activities, so closing asks whether to
  // save it, and Don't Save answers. Then Get Photo among the main buttons,
  // its guide window's first button, the holiday photo named in the Open
  // dialog.
  step_ = "open through Get Photo";
  Tool("key ctrl+d");
  Tool("key ctrl+w");
  DialogUp("close-question", false);
  Tool("key d");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-closed", shot, [&](const PngImage& s) { return PhotoBox(s).Width() == 0; },
                        std::chrono::seconds(60)))
      << At("closed") << ": the screenshot stays";
  // With nothing open, a file dragged in from another program opens; it is
  // untitled with a layer of its own, so closing it asks: Don't Save.
  step_ = "drop a file";
  {
    Step("before-drop");
    const fs::path dropped = folder_ / "\xD0\xB8\xD1\x85 %snap.jpg";  // их %snap.jpg
    ASSERT_FALSE(MakeJpegPhoto(dropped, 200, 150, [](int x, int y) {
      return PhotoColour{uint8_t(230), uint8_t(120 + (x + y) % 3), uint8_t(30)};
    }).empty()) << "cjpeg could not make the photo to drop";
    xdnd_source::FileDrag drag(server_->Name());
    const Window target = drag.Target();
    ASSERT_NE(target, 0u) << At("before-drop") << ": no window takes dropped files";
    ASSERT_TRUE(drag.Drop(target, 700, 500, xdnd_source::FileUrl(dropped) + "\r\n")) << At("before-drop");
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-dropped", shot, [&](const PngImage& s) {
      return std::abs(PhotoBox(s).Width() - 200) <= 2 && std::abs(PhotoBox(s).Height() - 150) <= 2;
    }, std::chrono::seconds(120))) << At("dropped") << ": the dropped file does not open";
    Step("dropped");
    Tool("key ctrl+w");
    DialogUp("dropped-close-question", false);
    Tool("key d");
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-dropped-closed", shot,
                          [&](const PngImage& s) { return PhotoBox(s).Width() == 0; }, std::chrono::seconds(60)))
        << At("dropped-closed") << ": the dropped photo stays";
  }
  step_ = "open through Get Photo";
  shot = Step("closed");
  const MenuBar bar = FindMenuBar(shot);
  ASSERT_GE(bar.titles.size(), 3u) << At("closed") << ": no menu bar";
  auto buttons = MainButtons(shot, 70, bar.bottom, bar.bottom + 240);
  ASSERT_GE(buttons.size(), 2u) << At("closed") << ": no main buttons";
  PngImage before = shot;
  Tool(At(70, (buttons[0].first + buttons[0].second) / 2) + " click 1");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-edit", shot, [&](const PngImage& s) {
    return MainButtons(s, 70, bar.bottom, bar.bottom + 240).size() == 4;
  })) << At("edit") << ": no Get Photo button";
  shot = Step("edit");
  buttons = MainButtons(shot, 70, bar.bottom, bar.bottom + 240);
  before = shot;
  Tool(At(70, (buttons[1].first + buttons[1].second) / 2) + " click 1");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-get-photo", shot, [&](const PngImage& s) {
    return Changed(before, s, 140, bar.bottom, 700, bar.bottom + 300) > 5000;
  })) << At("get-photo") << ": no Get Photo window";
  shot = Step("get-photo");
  int fileX = -1, fileY = -1;
  for (int y = bar.bottom + 60; y < bar.bottom + 260 && fileX < 0; ++y) {
    int x = 142;
    while (x < 700 && (PixelAt(shot, x, y) & 0xFFFFFF) != kButtonFace) ++x;
    int end = x;
    while (end < 700 && (PixelAt(shot, end, y) & 0xFFFFFF) == kButtonFace) ++end;
    if (end - x >= 100) fileX = (x + end) / 2, fileY = y + 14;
  }
  ASSERT_GE(fileX, 0) << At("get-photo") << ": no buttons in the Get Photo window";
  Tool(At(fileX, fileY) + " click 1");
  ChangedFrom("open-dialog", shot);
  Type(InsideName(holiday), 20);
  Step("holiday-named");
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-holiday", shot, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.Width() > 0 && FramesCaption(ActiveCaption(s));
  }, std::chrono::seconds(120))) << At("holiday") << ": the holiday photo does not open";
  const PngImage holidayShown = Step("holiday");
  box = PhotoBox(holidayShown);
  ASSERT_NEAR(box.Width(), kHolidayWidth, 2) << At("holiday");
  ASSERT_NEAR(box.Height(), kHolidayHeight, 2) << At("holiday");
  ASSERT_EQ(Run("/usr/bin/djpeg -pnm '" + holiday.string() + "' > '" + (folder_ / "holiday.ppm").string() + "'"), 0);
  EXPECT_LT(Compare(ReadPpm(folder_ / "holiday.ppm"), ScreenSamples(holidayShown, box)).mean, 2.0)
      << At("holiday") << ": the window does not show the photo's pixels";

  // 4. Size > Trim, a box dragged 40 pixels in from the left and right
  // and 30 from the top and bottom, a click inside it: the window shows the
  // box's part.
  step_ = "trim";
  Tool("key alt+z");
  Step("size-menu");
  Tool("key t");
  Step("trim-chosen", true);
  const Box crop{box.left + 40, box.top + 30, box.right - 40, box.bottom - 30};
  Tool(At(crop.left, crop.top) + " mousedown 1 sleep 0.2 " + At((crop.left + crop.right) / 2, crop.top + 20) +
       " sleep 0.2 " + At(crop.right, crop.bottom) + " sleep 0.3 mouseup 1");
  StepApartFromOutline("crop-box", crop);
  Tool(At((crop.left + crop.right) / 2, (crop.top + crop.bottom) / 2) + " click 1");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-trimmed", shot, [&](const PngImage& s) {
    return PhotoBox(s).Width() > 0 && PhotoBox(s).Width() < box.Width() - 40;
  }, std::chrono::seconds(120))) << At("trimmed") << ": the photo was not trimmed";
  const PngImage trimmed = Step("trimmed");
  box = PhotoBox(trimmed);
  EXPECT_NEAR(box.Width(), crop.Width(), 2) << At("trimmed");
  EXPECT_NEAR(box.Height(), crop.Height(), 2) << At("trimmed");
  {
    // What the window shows is the photo's part inside the box.
    const Samples photo = ReadPpm(folder_ / "holiday.ppm");
    const Samples shown = ScreenSamples(trimmed, {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2});
    double best = 1e9;
    for (int dy = 30; dy <= 34; ++dy)
      for (int dx = 40; dx <= 44; ++dx) {
        double sum = 0;
        for (int y = 0; y < shown.height; ++y)
          for (int x = 0; x < shown.width * 3; ++x)
            sum += std::abs(int(shown.rgb[size_t(y * shown.width * 3 + x)]) -
                            int(photo.rgb[(size_t(dy + y) * size_t(photo.width) + size_t(dx)) * 3 + size_t(x)]));
        best = std::min(best, sum / double(shown.rgb.size()));
      }
    EXPECT_LT(best, 2.0) << At("trimmed") << ": the window does not show the box's part of the photo";
  }

  // 5. Effects > Special Effects: Twirl (Fun), Crystallize (Artistic) and
  // Wind (Blur), each from its menu with its dialog.
  SpecialEffect("twirl", "f", "t");
  if (HasFatalFailure()) return;
  SpecialEffect("crystallize", "a", "c");
  if (HasFatalFailure()) return;
  SpecialEffect("wind", "b", "w");
  if (HasFatalFailure()) return;

  // 6. File > Screen Saver: the slide show made where the program offers
  // it, the photo saved as a slide (the program says so), and Play: the
  // slide shows on black over the whole screen until a key ends it.
  step_ = "slide show";
  {
    const PngImage beforeShow = Step("before-slide-show", true);
    Tool("key alt+f");
    Step("file-menu-saver", true);
    Tool("key a");
    DialogUp("slide-show-place", false);
    const PngImage place = Step("slide-show-place", true);
    Tool("key Return");
    const PngImage saver = ChangedFrom("slide-show-dialog", place);
    // A click in the name's field (the long white field), the name typed.
    int fieldX = -1, fieldY = -1;
    for (int y = bar.bottom; y + 16 < saver.height && fieldX < 0; ++y)
      for (int x = 140; x + 250 < saver.width && fieldX < 0; ++x) {
        if (PixelAt(saver, x, y) != 0xFFFFFF || OtherThan(saver, 0xFFFFFF, x, y, x + 250, y + 16) != 0) continue;
        fieldX = x + 20, fieldY = y + 8;
      }
    ASSERT_GE(fieldX, 0) << At("slide-show-dialog") << ": no field for the slide's name";
    Tool(At(fieldX, fieldY) + " click 1");
    Type("Kyoto", 40);
    const PngImage named = ChangedFrom("slide-named", saver, 50);
    Tool("key alt+s");
    // A slide keeps only the picture: the program asks whether to save it
    // anyway (Save), then says the photo was added (OK); the dialog stays.
    PngImage alert = ChangedFrom("slide-question", named);
    Tool("key Return");
    alert = ChangedFrom("slide-added", alert);
    Tool("key Return");
    PngImage again;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-slide-show-again", again,
                          [&](const PngImage& s) {
                            return Changed(named, s, fieldX - 20, fieldY - 8, fieldX + 250, fieldY + 12) < 40;  // less the caret
                          },
                          std::chrono::seconds(60)))
        << At("slide-show-again") << ": the dialog with the name does not come back after the slide is saved";
    ASSERT_TRUE(fs::exists(home / "Pictures" / "Slide Show")) << At("slide-show-again") << ": no slide show folder";
    // The slide lies beside the catalog, a BMP of the photo.
    const fs::path slide = home / "Pictures" / "Slide Show" / "Kyoto.bmp";
    ASSERT_EQ(Run("/usr/bin/bmptopnm '" + slide.string() + "' > '" + (folder_ / "slide.ppm").string() + "' 2>/dev/null"), 0)
        << At("slide-show-again") << ": netpbm cannot read " << slide;
    EXPECT_LT(Compare(ReadPpm(folder_ / "slide.ppm"), ScreenSamples(beforeShow, box)).mean, 2.0)
        << At("slide-show-again") << ": the slide is not the photo the window shows";
    Tool("key alt+p");
    const auto playing = [](const PngImage& s) {
      int black = 0;
      for (const uint32_t p : s.pixels) black += (p & 0xFFFFFF) == 0;
      return black > int(s.pixels.size()) / 4 && (PixelAt(s, s.width / 2, s.height / 2) & 0xFFFFFF) != 0;
    };
    PngImage show;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-slide-show", show,
                          [&](const PngImage& s) {
                            int black = 0;
                            for (int x = 0; x < s.width; ++x) black += (PixelAt(s, x, 2) & 0xFFFFFF) == 0;
                            return black == s.width && playing(s);
                          },
                          std::chrono::seconds(60)))
        << At("slide-show") << ": the slide does not show on black over the whole screen";
    Tool("key shift");
    ChangedFrom("slide-show-ended", show);
    Tool("key Escape");
    PngImage afterShow;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-slide-show-done", afterShow, [&](const PngImage& s) {
      return ChangedApartFromAnts(beforeShow, s, box) < 50;
    }, std::chrono::seconds(60))) << At("slide-show-done") << ": the dialog stays or the photo changed";
    Step("slide-show-done", true);
  }

  // 7. A 5 MB PNG another program puts on the clipboard pastes in with
  // Ctrl+V once the person comes back to the program: it floats over the
  // photo, its middle in the photo's; Undo takes it away again.
  step_ = "paste a large PNG";
  const fs::path png = folder_ / "their picture.png";
  ASSERT_EQ(Run("/usr/bin/convert -size 2000x1900 xc:'#FF00FF' \\( -size 2000x1900 xc:black +noise Random "
                "-channel G -separate \\) -compose CopyGreen -composite -define png:compression-level=1 'PNG24:" +
                png.string() + "'"),
            0)
      << "ImageMagick could not make the PNG";
  EXPECT_GE(fs::file_size(png), 5u * 1000 * 1000) << png;
  const PngImage beforePaste = Step("before-paste", true);
  ASSERT_EQ(server_->Run("/usr/bin/xclip -selection clipboard -t image/png -i '" + png.string() + "'"), 0);
  {
    Display* d = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(d, nullptr);
    const unsigned long root = DefaultRootWindow(d);
    XCloseDisplay(d);
    Tool("windowfocus --sync " + std::to_string(root));
    Tool("search --onlyvisible --classname lumicrafter windowfocus --sync %1");
  }
  Tool("key ctrl+d");
  Tool("key ctrl+v");
  const Box pasteInner{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
  const auto theirs = [&](const PngImage& s) {
    int n = 0;
    for (int y = pasteInner.top; y < pasteInner.bottom; ++y)
      for (int x = pasteInner.left; x < pasteInner.right; ++x) {
        const uint32_t p = PixelAt(s, x, y);
        n += Red(p) == 255 && Blue(p) == 255;
      }
    return n;
  };
  const int area = pasteInner.Width() * pasteInner.Height();
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-pasted", shot, [&](const PngImage& s) { return theirs(s) > area * 9 / 10; },
                        std::chrono::seconds(120)))
      << At("pasted") << ": the other program's picture does not cover the photo";
  Step("pasted", true);
  Tool("key ctrl+z");
  Tool("key ctrl+d");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-paste-undone", shot, [&](const PngImage& s) {
    return ChangedApartFromAnts(beforePaste, s, pasteInner) < area / 100;
  }, std::chrono::seconds(60))) << At("paste-undone") << ": Undo does not take the pasted picture away";
  const PngImage finished = Step("finished");
  box = PhotoBox(finished);
  ASSERT_GT(box.Width(), 0) << At("finished");

  // 8. File > Print, OK: the queue's file renders in Ghostscript with the
  // picture the window shows in the middle of a Letter sheet.
  step_ = "print";
  Tool("key alt+f");
  Step("file-menu-print");
  Tool("key p");
  DialogUp("print-dialog", false);
  Tool("key Return");
  ASSERT_TRUE(WaitFor([&] {
    return private_cupsd::ReadAll(cups.Output()).find("%%EOF") != std::string::npos || running_->Ended() >= 0;
  }, std::chrono::seconds(120))) << At("print-dialog") << ": no job arrived in " << cups.Output() << " ("
                                 << cups.ErrorLog() << ")";
  ASSERT_EQ(running_->Ended(), -1) << "step \"" << step_ << "\": the program ended (see " << Log() << ")";
  DialogGone("printed");
  const fs::path sheetFile = folder_ / "sheet.png";
  ASSERT_EQ(Run("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile='" + sheetFile.string() +
                "' '" + cups.Output().string() + "' 2>/dev/null"),
            0)
      << "step \"" << step_ << "\": Ghostscript cannot render the job";
  {
    PngImage sheet;
    ASSERT_TRUE(ReadPng(sheetFile.string(), sheet));
    ASSERT_EQ(sheet.width, 612) << "step \"" << step_ << "\": the sheet is not Letter";
    ASSERT_EQ(sheet.height, 792);
    const int left = (612 - box.Width()) / 2, top = (792 - box.Height()) / 2;
    int alike = 0, count = 0;
    for (int y = 4; y < box.Height() - 4; y += 5)
      for (int x = 4; x < box.Width() - 4; x += 5, ++count) {
        const uint32_t a = PixelAt(sheet, left + x, top + y), b = PixelAt(finished, box.left + x, box.top + y);
        alike += std::abs(Red(a) - Red(b)) < 12 && std::abs(Green(a) - Green(b)) < 12 && std::abs(Blue(a) - Blue(b)) < 12;
      }
    EXPECT_GT(alike, count * 9 / 10) << "step \"" << step_ << "\": the sheet " << sheetFile
                                     << " is not the photo as the window shows it";
  }

  // File > Print to the raster queue, the second of the list: the job
  // arrives as CUPS raster.
  step_ = "print to a raster queue";
  {
    Tool("key alt+f");
    Step("file-menu-raster");
    Tool("key p");
    DialogUp("raster-print-dialog", false);
    Tool("key alt+p");
    Tool("key Home Down");
    Step("raster-printer", true);
    Tool("key Return");
    const fs::path job = cups.QueueOutput("LumiRaster");
    // The job is done once the queue holds no job and its file something.
    ASSERT_TRUE(WaitFor([&] {
      return (private_cupsd::ReadAll(job).size() > 4 &&
              cups.Cups("/usr/bin/lpstat -o LumiRaster 2>/dev/null | grep -q .") != 0) ||
             running_->Ended() >= 0;
    }, std::chrono::seconds(120)))
        << At("raster-printer") << ": no job arrived in " << job << " (" << cups.ErrorLog() << ")";
    ASSERT_EQ(running_->Ended(), -1) << "step \"" << step_ << "\": the program ended (see " << Log() << ")";
    const std::string sync = private_cupsd::ReadAll(job).substr(0, 4);
    EXPECT_TRUE(sync.find("RaS") == 0 || sync.find("SaR") == 1) << "step \"" << step_ << "\": not raster: " << sync;
    DialogGone("raster-printed");
  }

  // 9. File > Print to the file printer (the last of the list), twice to
  // the same file: the second time asks before it replaces the file, and
  // the file holds the job again.
  step_ = "print to a file";
  const fs::path printFile = folder_ / "\xD0\xBF\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C 1.ps";  // печать 1.ps
  for (int time = 1; time <= 2; ++time) {
    const std::string n = std::to_string(time);
    if (time == 2) fs::resize_file(printFile, 0);
    Tool("key alt+f");
    Step("file-menu-to-file-" + n);
    Tool("key p");
    const Caption printDialog = DialogUp("to-file-print-dialog-" + n, false);
    Tool("key alt+p");
    Tool("key End");
    Step("to-file-printer-" + n, true);
    Tool("key Return");
    PngImage asking;
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-to-file-name-" + n, asking, [&](const PngImage& s) {
      const Caption c = ActiveCaption(s);
      return c.top >= 0 && !FramesCaption(c) && (c.top != printDialog.top || c.left != printDialog.left);
    }, std::chrono::seconds(60))) << At("to-file-name-" + n) << ": no Print to File dialog";
    const Caption fileDialog = ActiveCaption(Step("to-file-name-" + n, true));
    Tool("key ctrl+a");
    Type(InsideName(printFile), 20);
    Step("to-file-named-" + n, true);
    Tool("key Return");
    if (time == 2) {
      ASSERT_TRUE(ShotUntil(*server_, name_ + "-to-file-replace", asking, [&](const PngImage& s) {
        const Caption c = ActiveCaption(s);
        return c.top >= 0 && !FramesCaption(c) && (c.top != fileDialog.top || c.left != fileDialog.left);
      }, std::chrono::seconds(60))) << At("to-file-replace") << ": the second print to the file does not ask";
      Step("to-file-replace", true);
      Tool("key y");
    }
    ASSERT_TRUE(WaitFor([&] {
      return private_cupsd::ReadAll(printFile).find("%%EOF") != std::string::npos || running_->Ended() >= 0;
    }, std::chrono::seconds(120))) << At("to-file-named-" + n) << ": no job in " << printFile;
    DialogGone("to-file-printed-" + n);
  }
  ASSERT_EQ(Run("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile='" +
                (folder_ / "to-file.png").string() + "' '" + printFile.string() + "' 2>/dev/null"),
            0)
      << "step \"" << step_ << "\": Ghostscript cannot render the file";
  {
    PngImage sheet, cupsSheet;
    ASSERT_TRUE(ReadPng((folder_ / "to-file.png").string(), sheet));
    ASSERT_TRUE(ReadPng(sheetFile.string(), cupsSheet));
    EXPECT_EQ(sheet.pixels, cupsSheet.pixels) << "step \"" << step_ << "\": the file's page is not the queue's";
  }

  // 10. File > Create Pagerly File: a PDF that qpdf finds sound and
  // pdftoppm draws as the window shows the photo.
  step_ = "PDF";
  Tool("key alt+f");
  Step("file-menu-pdf");
  Tool("key y");
  DialogUp("pdf-dialog", false);
  Tool("key alt+n");
  Type(InsideName(folder_ / "\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8"), 20);  // ページ
  Tool("key Return");
  const fs::path pdf = folder_ / "\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8.PDF";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(pdf) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << At("pdf-dialog") << ": no " << pdf << " (see " << Log() << ")";
  DialogGone("pdf-written");
  EXPECT_EQ(Run("/usr/bin/qpdf --check '" + pdf.string() + "' > /dev/null"), 0) << "step \"" << step_ << "\": qpdf";
  ASSERT_EQ(Run("/usr/bin/pdftoppm -r 72 -singlefile '" + pdf.string() + "' '" + (folder_ / "pdf").string() + "'"), 0)
      << "step \"" << step_ << "\": pdftoppm";
  EXPECT_LT(Compare(ReadPpm(folder_ / "pdf.ppm"), ScreenSamples(finished, box)).mean, 4.0)
      << "step \"" << step_ << "\": the page is not the photo the window shows";

  // 11. The Layers palette's Flatten Image, then Save As EPS, PICT and BMP:
  // Ghostscript draws the EPS, ImageMagick reads the PICT, netpbm and
  // ImageMagick the BMP, each as the window shows the photo.
  step_ = "EPS, PICT and BMP";
  Tool("key alt+v");
  Tool("sleep 0.3 key p sleep 0.3");
  Tool("key Down Down Down Down Down Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-layers-palette", shot,
                        [&](const PngImage& s) { return PopoutButton(s).first >= 0; }))
      << At("layers-palette") << ": the Layers palette does not show";
  PaletteMenu("flatten", "Up Return");
  if (HasFatalFailure()) return;
  const PngImage flat = Step("flat");
  const Samples onScreen = ScreenSamples(flat, box);
  const fs::path eps = SaveAs("save-eps", "alt+Down e Return", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3.eps", true);
  ASSERT_FALSE(eps.empty()) << "step \"" << step_ << "\": no EPS written";
  ASSERT_EQ(Run("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -sOutputFile='" +
                (folder_ / "eps.png").string() + "' '" + eps.string() + "' 2>/dev/null"),
            0)
      << "step \"" << step_ << "\": Ghostscript cannot draw the EPS";
  {
    PngImage epsPage;
    ASSERT_TRUE(ReadPng((folder_ / "eps.png").string(), epsPage)) << "step \"" << step_ << "\"";
    EXPECT_LT(Compare(ScreenSamples(epsPage, {0, 0, epsPage.width, epsPage.height}), onScreen).mean, 4.0)
        << "step \"" << step_ << "\": the EPS is not the photo";
  }
  const fs::path pict = SaveAs("save-pict", "alt+Down p Return", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3.pic", true);
  ASSERT_FALSE(pict.empty()) << "step \"" << step_ << "\": no PICT written";
  ASSERT_EQ(Run("/usr/bin/convert 'PICT:" + pict.string() + "' 'ppm:" + (folder_ / "pict.ppm").string() + "' 2>/dev/null"), 0)
      << "step \"" << step_ << "\": ImageMagick cannot read the PICT";
  EXPECT_LT(Compare(ReadPpm(folder_ / "pict.ppm"), onScreen).mean, 2.0) << "step \"" << step_ << "\": the PICT is not the photo";
  const fs::path bmp = SaveAs("save-bmp", "alt+Down b Return", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3", "\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3.bmp", true);
  ASSERT_FALSE(bmp.empty()) << "step \"" << step_ << "\": no BMP written";
  ASSERT_EQ(Run("/usr/bin/bmptopnm '" + bmp.string() + "' > '" + (folder_ / "bmp-netpbm.ppm").string() + "' 2>/dev/null"), 0)
      << "step \"" << step_ << "\": netpbm cannot read the BMP";
  ASSERT_EQ(Run("/usr/bin/convert 'BMP:" + bmp.string() + "' 'ppm:" + (folder_ / "bmp-magick.ppm").string() + "' 2>/dev/null"), 0)
      << "step \"" << step_ << "\": ImageMagick cannot read the BMP";
  EXPECT_EQ(Compare(ReadPpm(folder_ / "bmp-netpbm.ppm"), ReadPpm(folder_ / "bmp-magick.ppm")).largest, 0)
      << "step \"" << step_ << "\": the two readers differ";
  EXPECT_LT(Compare(ReadPpm(folder_ / "bmp-netpbm.ppm"), onScreen).mean, 2.0) << "step \"" << step_ << "\": the BMP is not the photo";

  // 12. Home, Activities, Share, Web Photo, walked tab by tab as a person
  // does: the steps change the photo for the screen (its sharpen shows),
  // and the last step's Web Photo button saves a copy: a JPEG that djpeg
  // reads as the photo the window shows. Done brings the Share window back.
  step_ = "web photo";
  {
    PngImage before = Step("web-before", true);
    const auto clickAndWait = [&](int x, int y, const std::string& shotName, int least) {
      const PngImage was = before;
      Tool(At(x, y) + " click 1");
      EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + shotName, before,
                            [&](const PngImage& s) { return WholeDifference(was, s) > least; }, std::chrono::seconds(60)))
          << At(shotName) << ": the click at " << x << ", " << y << " changed nothing";
      before = Step(shotName, true);
    };
    const auto closeTip = [&](const std::string& shotName) {
      if (const Caption card = ActiveCaption(before); card.top >= 0 && !FramesCaption(card)) {
        Tool(At(card.left + 60, card.top + 30) + " click 1");
        before = Step(shotName + "-tip-closed", true);
      }
    };
    const auto nextTab = [&](const std::string& shotName, int least = 100) {
      const std::vector<StripTab> tabs = StripTabs(before);
      const auto front = std::find_if(tabs.begin(), tabs.end(), [](const StripTab& t) { return t.front; });
      ASSERT_TRUE(front != tabs.end() && front + 1 != tabs.end())
          << At(shotName) << ": no tab after a front tab before it (" << tabs.size() << " tabs)";
      clickAndWait(front[1].left + 10, front[1].top + 8, shotName, least);
      closeTip(shotName);
    };
    const auto panelRow = [&](int below) {
      int last = 0;
      for (const StripTab& tab : StripTabs(before)) last = std::max(last, tab.top);
      return last + 15 + below;
    };
    const auto mainButton = [&](size_t index, size_t count, const std::string& shotName) {
      const auto found = MainButtons(before, 70, bar.bottom, bar.bottom + 240);
      ASSERT_EQ(found.size(), count) << At(shotName) << ": the main buttons";
      clickAndWait(70, (found[index].first + found[index].second) / 2, shotName, 2000);
    };
    mainButton(0, 4, "web-home");
    if (HasFatalFailure()) return;
    mainButton(1, 2, "web-activities");
    if (HasFatalFailure()) return;
    mainButton(2, 4, "share-window");
    if (HasFatalFailure()) return;
    const PngImage shareWindow = before;
    clickAndWait(218, panelRow(51), "web-activity", 2000);  // Web Photo
    nextTab("web-photo-source");
    if (HasFatalFailure()) return;
    const Box sourceBox = PhotoBox(before);
    const PngImage source = before;
    for (const char* shotName : {"web-step-2", "web-step-3", "web-step-4", "web-step-5", "web-step-6"}) {
      nextTab(shotName);
      if (HasFatalFailure()) return;
    }
    const PngImage toSave = before;
    const Box savedBox = PhotoBox(toSave);
    ASSERT_GT(savedBox.Width(), 0) << At("web-step-6") << ": no photo shows";
    EXPECT_GT(ChangedApartFromAnts(source, toSave, {std::max(sourceBox.left, savedBox.left), std::max(sourceBox.top, savedBox.top),
                                                    std::min(sourceBox.right, savedBox.right), std::min(sourceBox.bottom, savedBox.bottom)}),
              100)
        << At("web-step-6") << ": the steps left the photo as it was";
    Tool(At(218, panelRow(51)) + " click 1");  // Web Photo: Save a Copy
    DialogUp("web-save-dialog", false);
    Tool("key alt+t");
    Step("web-type-list", true);
    Tool("key alt+Down j Return");
    Step("web-type-chosen", true);
    Tool("key alt+n");
    Tool("key ctrl+a");
    const fs::path webCopy = folder_ / "\xE3\x82\xA6\xE3\x82\xA7\xE3\x83\x96 \xE5\x86\x99\xE7\x9C\x9F.jpg";  // ウェブ 写真.jpg
    Type(InsideName(webCopy), 20);
    Step("web-name-typed", true);
    Tool("key Return");
    const PngImage options = Step("web-options", true);
    Tool("key Return");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(webCopy) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
        << At("web-options") << ": no " << webCopy << " (see " << Log() << ")";
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-web-tip", before, [&](const PngImage& s) {
      const Caption card = ActiveCaption(s);
      return card.top >= 0 && !FramesCaption(card) &&
             Changed(options, s, card.left, card.top, card.right, card.top + 60) > 100;
    }, std::chrono::seconds(60))) << At("web-tip") << ": no tip after the save";
    before = Step("web-tip", true);
    closeTip("web-tip");
    before = DialogGone("web-saved");
    ASSERT_EQ(Run("/usr/bin/djpeg -pnm '" + webCopy.string() + "' > '" + (folder_ / "web.ppm").string() + "'"), 0)
        << "step \"" << step_ << "\": djpeg cannot read the copy";
    const Samples web = ReadPpm(folder_ / "web.ppm");
    EXPECT_EQ(web.width, savedBox.Width()) << At("web-step-6");
    EXPECT_EQ(web.height, savedBox.Height()) << At("web-step-6");
    EXPECT_LT(Compare(web, ScreenSamples(toSave, savedBox)).mean, 4.0)
        << "step \"" << step_ << "\": the copy is not the photo the window shows";
    nextTab("web-done");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Changed(shareWindow, before, 145, 157, 570, 260), 0)
        << At("web-done") << ": the Share window does not come back when the activity ends";
  }

  // 13. Home, Edit Photo, Change: the whole photo selected and dragged with
  // the cluster's MOVE out of the program's window onto another program's
  // window beside it, which takes the pixels as a PNG: the photo the web
  // copy holds. Then Auto Fix from the same window.
  step_ = "drag out";
  {
    PngImage before = Step("drag-before", true);
    const auto mainButton = [&](size_t index, size_t count, const std::string& shotName) {
      const auto found = MainButtons(before, 70, bar.bottom, bar.bottom + 240);
      ASSERT_EQ(found.size(), count) << At(shotName) << ": the main buttons";
      const PngImage was = before;
      Tool(At(70, (found[index].first + found[index].second) / 2) + " click 1");
      before = ChangedFrom(shotName, was);
    };
    mainButton(3, 4, "drag-home");
    if (HasFatalFailure()) return;
    mainButton(0, 2, "drag-edit");
    if (HasFatalFailure()) return;
    const auto runs = MainButtons(before, 70, bar.bottom, bar.bottom + 240);
    ASSERT_EQ(runs.size(), 4u) << At("drag-edit");
    mainButton(2, 4, "drag-change");
    if (HasFatalFailure()) return;
    // The cluster's MOVE button, 128 wide and 40 high, below the palette's
    // variant buttons: the palette's content starts 36 above its first
    // button, the buttons lie 294 below that.
    const int top = runs[0].first - 1 - 36;
    int left = 0;
    while (left < 140 && (PixelAt(before, left, runs[0].first + 5) & 0xFFFFFF) != kButtonFace) ++left;
    left -= 3;
    const int moveX = left + 66, moveY = top + 348;
    Tool("key ctrl+a");
    Step("drag-all", true);
    Tool(At(moveX, moveY) + " click 1");
    before = Step("drag-move-chosen", true);
    if (const Caption card = ActiveCaption(before); card.top >= 0 && !FramesCaption(card)) {
      Tool(At(card.left + 60, card.top + 30) + " click 1");
      before = Step("drag-move-tip-closed", true);
    }
    // The photo shows below the guide window: the drag starts low in it.
    int startY = -1, startX = -1;
    for (int y = before.height / 2; y < 700 && startY < 0; ++y)
      if (Spread(PixelAt(before, 400, y)) > 20 && Spread(PixelAt(before, 420, y + 10)) > 20) startX = 400, startY = y + 20;
    ASSERT_GE(startY, 0) << At("drag-move-chosen") << ": no photo to drag";
    constexpr int kX = 1060, kY = 200, kSize = 180;
    xdnd_target::XdndTarget target(server_->Name(), true, "image/png", kX, kY, kSize);
    ASSERT_TRUE(target.Ready());
    Tool(At(startX, startY) + " sleep 0.3 mousedown 1 sleep 0.3");
    for (const int x : {startX + 5, startX + 300, 900, 1010, kX + 40, kX + 60}) Tool(At(x, kY + 70) + " sleep 0.3");
    EXPECT_TRUE(WaitFor([&] { return target.seen().positions > 0; }, std::chrono::seconds(30)))
        << At("drag-move-chosen") << ": the other window hears nothing of the drag";
    Tool("mouseup 1");
    ASSERT_TRUE(WaitFor([&] { return target.seen().dropped; }, std::chrono::seconds(30)))
        << At("drag-move-chosen") << ": no drop";
    const xdnd_target::XdndTarget::Seen seen = target.seen();
    EXPECT_EQ(seen.type, "image/png") << "step \"" << step_ << "\"";
    const fs::path png = folder_ / "dragged.png";
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(seen.data.data()), std::streamsize(seen.data.size()));
    ASSERT_EQ(Run("/usr/bin/convert '" + png.string() + "' 'ppm:" + (folder_ / "dragged.ppm").string() + "'"), 0)
        << "step \"" << step_ << "\": ImageMagick cannot read what was dropped";
    EXPECT_LT(Compare(ReadPpm(folder_ / "dragged.ppm"), ReadPpm(folder_ / "web.ppm")).mean, 4.0)
        << "step \"" << step_ << "\": the dropped pixels are not the photo";
    const PngImage after = Step("drag-after", true);
    EXPECT_LT(ChangedApartFromAnts(before, after, {140, bar.bottom, 1024, 768}), 200)
        << At("drag-after") << ": the photo changed";
    Tool("key ctrl+d");

    // The same window's Quality tab, in front: its first button, AUTO FIX,
    // changes the photo below the window.
    step_ = "auto fix";
    const PngImage unfixed = Step("auto-fix-before", true);
    int lastTab = 0;
    for (const StripTab& tab : StripTabs(unfixed)) lastTab = std::max(lastTab, tab.top);
    ASSERT_GT(lastTab, 0) << At("auto-fix-before") << ": no tabs in the Change window";
    Tool(At(218, lastTab + 15 + 51) + " click 1");
    const Box photoPart{150, 345, 780, 735};
    PngImage fixed;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-auto-fixed", fixed, [&](const PngImage& s) {
      return ChangedApartFromAnts(unfixed, s, photoPart) > 100;
    }, std::chrono::seconds(120))) << At("auto-fixed") << ": the photo did not change";
    fixed = Step("auto-fixed", true);
    if (const Caption card = ActiveCaption(fixed); card.top >= 0 && !FramesCaption(card)) {
      Tool(At(card.left + 60, card.top + 30) + " click 1");
      fixed = Step("auto-fix-tip-closed", true);
    }
    EXPECT_GT(ChangedApartFromAnts(unfixed, fixed, photoPart), 100) << At("auto-fixed") << ": the photo did not change";
  }

  // 14. Home, Activities, Create, its More tab, Charcoal: the activity's
  // step after Get a Photo runs the Charcoal effect with its dialog and the
  // photo turns into a drawing; its Done tab ends the activity.
  step_ = "charcoal";
  {
    PngImage before = Step("art-before", true);
    const auto click = [&](int x, int y, const std::string& shotName, int least) {
      const PngImage was = before;
      Tool(At(x, y) + " click 1");
      EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + shotName, before,
                            [&](const PngImage& s) { return WholeDifference(was, s) > least; }, std::chrono::seconds(60)))
          << At(shotName) << ": the click at " << x << ", " << y << " changed nothing";
      before = Step(shotName, true);
      if (const Caption card = ActiveCaption(before); card.top >= 0 && !FramesCaption(card)) {
        Tool(At(card.left + 60, card.top + 30) + " click 1");
        before = Step(shotName + "-tip-closed", true);
      }
    };
    const auto mainButton = [&](size_t index, size_t count, const std::string& shotName) {
      const auto found = MainButtons(before, 70, bar.bottom, bar.bottom + 240);
      ASSERT_EQ(found.size(), count) << At(shotName) << ": the main buttons";
      click(70, (found[index].first + found[index].second) / 2, shotName, 2000);
    };
    const auto panelRow = [&] {
      int last = 0;
      for (const StripTab& tab : StripTabs(before)) last = std::max(last, tab.top);
      return last + 15 + 51;
    };
    const auto nextTab = [&](const std::string& shotName) {
      const std::vector<StripTab> tabs = StripTabs(before);
      const auto front = std::find_if(tabs.begin(), tabs.end(), [](const StripTab& t) { return t.front; });
      ASSERT_TRUE(front != tabs.end() && front + 1 != tabs.end())
          << At(shotName) << ": no tab after a front tab before it (" << tabs.size() << " tabs)";
      click(front[1].left + 10, front[1].top + 8, shotName, 100);
    };
    mainButton(0, 4, "art-home");
    if (HasFatalFailure()) return;
    mainButton(1, 2, "art-activities");
    if (HasFatalFailure()) return;
    mainButton(1, 4, "art-create");
    if (HasFatalFailure()) return;
    const std::vector<StripTab> tabs = StripTabs(before);
    ASSERT_GE(tabs.size(), 5u) << At("art-create") << ": the Create window's tabs";
    click(tabs.back().left + 10, tabs.back().top + 8, "art-more", 100);
    click(356, panelRow() + 96, "art-activity", 2000);  // Charcoal: the second column's third row
    nextTab("art-get-photo");
    if (HasFatalFailure()) return;
    nextTab("art-step");
    if (HasFatalFailure()) return;
    const PngImage plain = before;
    const Box photo = PhotoBox(plain);
    ASSERT_GT(photo.Width(), 100) << At("art-step") << ": no photo shows";
    Tool(At(356, panelRow()) + " click 1");  // CHARCOAL, beside BOX
    DialogUp("art-dialog", false);
    Tool("key Return");
    before = DialogGone("art-done", true);
    EXPECT_GT(ChangedApartFromAnts(plain, before, photo), photo.Width() * photo.Height() / 4)
        << At("art-done") << ": the photo is not drawn in charcoal";
    for (const char* shotName : {"art-change", "art-finish", "art-ended"}) {
      nextTab(shotName);
      if (HasFatalFailure()) return;
    }
  }

  // 15. The kit's module from its category of the Effects menu (Kit
  // Examples, the seventh from the bottom), its settings dialog answered
  // with Enter: each sample 40 lighter.
  step_ = "a module built against the kit";
  {
    // The Create window covers the document window's caption and left
    // edge: the photo shows right of it and left of the Layers palette.
    const PngImage unlifted = Step("before-lift", true);
    const Box photo{580, 210, 790, 710};
    Tool("key alt+c");
    Step("lift-effects-menu", true);
    Tool("key Up Up Up Up Up Up Up Right");
    Step("lift-submenu", true);
    Tool("key Return");
    DialogUp("lift-dialog", false);
    Tool("key Return");
    const PngImage lifted = DialogGone("lifted", true);
    const auto up = [](int v) { return std::min(255, v + 40); };
    int alike = 0, count = 0;
    for (int y = photo.top; y < photo.bottom; y += 3)
      for (int x = photo.left; x < photo.right; x += 3, ++count) {
        const uint32_t a = PixelAt(unlifted, x, y), b = PixelAt(lifted, x, y);
        alike += std::abs(up(Red(a)) - Red(b)) <= 4 && std::abs(up(Green(a)) - Green(b)) <= 4 &&
                 std::abs(up(Blue(a)) - Blue(b)) <= 4;
      }
    EXPECT_GT(alike, count * 9 / 10) << At("lifted") << ": the photo is not 40 lighter";
  }

  // 16. A module that crashes in its start call (Effects, its category
  // before Other, the last): an alert, and the program goes on with the
  // photo as it was.
  step_ = "a module that crashes";
  const PngImage beforeCrash = Step("before-crash", true);
  Tool("key alt+c");
  Step("crash-effects-menu", true);
  Tool("key Up Up Right");
  Step("crash-submenu", true);
  Tool("key Return");
  DialogUp("crash-alert", false);
  EXPECT_EQ(running_->Ended(), -1) << At("crash-alert") << ": the program ended";
  Tool("key Return");
  const PngImage afterCrash = DialogGone("crash-answered");
  // The layers panel under the main buttons draws its thumbnail at idle:
  // the comparison leaves it out.
  EXPECT_LT(ChangedApartFromAnts(beforeCrash, afterCrash, {140, bar.bottom, afterCrash.width, afterCrash.height}), 200)
      << At("crash-answered") << ": the photo is not as it was";

  // 17. Exit with the photo changed since it was last saved: asked once, Don't
  // Save; the program ends and leaves nothing in its scratch folder or in
  // the temporary folder.
  step_ = "quit";
  // The photo was last written as a BMP: Orientation > Rotate Right changes
  // it again.
  const PngImage beforeTurn = Step("before-turn", true);
  Tool("key alt+o");
  Step("orientation-menu", true);
  Tool("key r");
  ChangedFrom("turned", beforeTurn);
  Tool("key ctrl+q");
  int asked = 0;
  while (!WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(10)) && asked < 4) {
    DialogUp("quit-question-" + std::to_string(++asked), false);
    Tool("key d");
  }
  EXPECT_TRUE(WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "step \"" << step_ << "\": the program does not end";
  EXPECT_EQ(running_->code_, 0) << "step \"" << step_ << "\": (see " << Log() << ")";
  EXPECT_EQ(asked, 1) << "step \"" << step_ << "\": asked " << asked << " times for one changed photo";
  for (const fs::path& scratch : {home / ".cache", temporary})
    for (const fs::path& left : FilesUnder(scratch))
      ADD_FAILURE() << "step \"" << step_ << "\": " << left << " is left behind";
}

// The rest of the day's fixing and making, each through the guide windows
// as a person goes: a photo with a red eye (a red disc on skin) fixed with
// the Red Eye activity, the eye's red picked with its tool and filled with a
// dark colour chosen in the brush's hint; then a calendar page for March and
// a greeting card with the photo fitted into the art, each saved from its
// activity and opened again showing what its window showed; the page also
// written as a PDF that pdftoppm draws as the window shows it.
TEST_F(DayWithThePhotos, FixRedEyeThenACalendarPageAndACardSavedAndOpenedAgain) {
  for (const char* tool : {"/usr/bin/pdftoppm", "/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const fs::path bin = LUMI_BIN_DIR;
  if (access((bin / "lumicrafter").c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built";
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool, xmodmap or ImageMagick is missing (see devtools/packages.txt)";
  if (!fs::exists(bin / "Templates")) GTEST_SKIP() << "the guided collections are not built";

  folder_ = fs::path(kOutput) / "day-made-files";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  // красные глаза 10:45.jpg: skin with a red pupil in the middle.
  constexpr int kWidth = 480, kHeight = 320, kRadius = 30;
  const fs::path eye = folder_ / "\xD0\xBA\xD1\x80\xD0\xB0\xD1\x81\xD0\xBD\xD1\x8B\xD0\xB5 "
                                 "\xD0\xB3\xD0\xBB\xD0\xB0\xD0\xB7\xD0\xB0 10:45.jpg";
  ASSERT_FALSE(MakeJpegPhoto(eye, kWidth, kHeight, [](int x, int y) {
    const int dx = x - kWidth / 2, dy = y - kHeight / 2;
    return dx * dx + dy * dy <= kRadius * kRadius ? PhotoColour{210, 30, 36} : PhotoColour{225, 185, 155};
  }).empty()) << "cjpeg could not make the photo";

  name_ = "day-made";
  program_ = ProgramInFreshFolder(name_);
  ASSERT_FALSE(program_.empty()) << "the program cannot be laid out in a folder of its own";
  server_ = std::make_unique<XvfbServer>();
  if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
  running_ = StartOnDisplay(*server_, program_, Log(), "'" + eye.string() + "'");
  ASSERT_TRUE(running_ != nullptr);
  step_ = "open the photo";
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-photo", screen_, [&](const PngImage& s) {
    return PhotoBox(s).Width() > 100;
  }, std::chrono::seconds(180))) << At("photo") << ": the photo does not show";
  screen_ = Step("photo", true);
  // The eye's middle, and a square inside its pupil, where the window shows them.
  const auto eyeAt = [&](const PngImage& s) {
    const Box box = PhotoBox(s);
    return std::pair{box.left + kWidth / 2, box.top + kHeight / 2};
  };
  const auto pupil = [&](const PngImage& s) {
    const auto [x, y] = eyeAt(s);
    return Box{x - kRadius / 2, y - kRadius / 2, x + kRadius / 2, y + kRadius / 2};
  };
  {
    const Box p = pupil(screen_);
    const uint32_t red = PixelAt(screen_, (p.left + p.right) / 2, (p.top + p.bottom) / 2);
    ASSERT_TRUE(Red(red) > 180 && Green(red) < 70 && Blue(red) < 70) << At("photo") << ": no red eye shows";
  }

  // 1. Home, Activities, Fix, Red Eye. Its Fix tab's BRUSH shows the brush
  // hint, whose colour swatch brings up the colours: black. A tab further on
  // closes the hint; back on Select, PICK RED and a click on the eye select
  // its red; on Fix again, FILL RED: the eye turns dark grey, the skin stays.
  step_ = "fix red eye";
  {
    MainButton(1, 2, "eye-activities");
    if (HasFatalFailure()) return;
    MainButton(0, 4, "eye-fix");
    if (HasFatalFailure()) return;
    Click(218, PanelRow(), "eye-activity", 2000);  // RED EYE
    for (const char* shot : {"eye-get-photo", "eye-zoom", "eye-select", "eye-fix-tab"}) {
      ToTab(1, shot);
      if (HasFatalFailure()) return;
    }
    // The hint covers some of the tabs.
    const std::vector<StripTab> tabs = StripTabs(screen_);
    const auto fix = std::find_if(tabs.begin(), tabs.end(), [](const StripTab& t) { return t.front; });
    ASSERT_TRUE(fix != tabs.end() && fix != tabs.begin() && fix + 1 != tabs.end()) << At("eye-fix-tab");
    PngImage was = screen_;
    Click(218, PanelRow(), "eye-brush");  // BRUSH
    const Box hint = ChangedBox(was, screen_);
    const auto swatch = Block(screen_, hint, 30, 12, [](uint32_t p) { return Spread(p) > 60; });
    ASSERT_GE(swatch.first, 0) << At("eye-brush") << ": no colour swatch in the brush hint";
    was = screen_;
    Click(swatch.first, swatch.second, "eye-colours");
    const auto black = Block(screen_, ChangedBox(was, screen_), 6, 6, [](uint32_t p) { return (p & 0xFFFFFF) == 0; });
    ASSERT_GE(black.first, 0) << At("eye-colours") << ": no black among the colours";
    Click(black.first, black.second, "eye-black");
    ToTab(fix[1], "eye-hint-closed");  // Check
    ToTab(fix[0], "eye-fix-again");
    ToTab(fix[-1], "eye-select-again");
    if (HasFatalFailure()) return;
    Click(218, PanelRow(), "eye-pick-red", 0);  // PICK RED
    const auto [x, y] = eyeAt(screen_);
    Click(x, y, "eye-selected", 20);
    ToTab(1, "eye-fill-tab");
    if (HasFatalFailure()) return;
    const PngImage red = screen_;
    Click(356, PanelRow(), "eye-filled", 500);  // FILL RED
    const Box p = pupil(screen_), around = PhotoBox(screen_);
    int dark = 0;
    for (int y = p.top; y < p.bottom; ++y)
      for (int x = p.left; x < p.right; ++x) {
        const uint32_t c = PixelAt(screen_, x, y);
        dark += Spread(c) < 12 && Red(c) < 120;
      }
    EXPECT_EQ(dark, p.Width() * p.Height()) << At("eye-filled") << ": the red did not turn dark";
    // The skin: all of the photo but a band around the eye.
    const Box top{around.left, around.top, around.right, eyeAt(screen_).second - kRadius - 6};
    EXPECT_LT(ChangedApartFromAnts(red, screen_, top), 50) << At("eye-filled") << ": the skin changed";
    for (const char* shot : {"eye-check", "eye-change", "eye-finish"}) {
      ToTab(1, shot);
      if (HasFatalFailure()) return;
    }
    ToTab(1, "eye-done", true);
    if (HasFatalFailure()) return;
  }

  // 2. Create, Calendars, MONTH: March from the month dialog, the classic
  // style, the first wide layout, then MAKE PAGE puts the photo on the page.
  // Saved from the Save tab, and written as a PDF; Finish says the layout
  // prints turned (OK) and the tip says the activity is done.
  step_ = "a calendar page";
  fs::path page;
  PngImage pageShown;
  {
    MainButton(1, 4, "page-create");
    if (HasFatalFailure()) return;
    const std::vector<StripTab> tabs = StripTabs(screen_);
    ASSERT_GE(tabs.size(), 5u) << At("page-create") << ": the Create window's tabs";
    Click(tabs[1].left + 10, tabs[1].top + 8, "page-calendars");
    Click(218, PanelRow(), "page-activity", 2000);  // MONTH
    ToTab(1, "page-month-tab");
    if (HasFatalFailure()) return;
    {
      const PngImage was = screen_;
      Tool(At(356, PanelRow()) + " click 1");  // MONTH...
      PngImage s;
      ASSERT_TRUE(ShotUntil(*server_, name_ + "-page-month-dialog", s,
                            [&](const PngImage& s) { return CaptionBelowFrame(s, &was).top >= 0; }, std::chrono::seconds(60)))
          << At("page-month-dialog") << ": no month dialog";
      const Caption months = CaptionBelowFrame(Step("page-month-dialog", true), &was);
      Tool(At(months.left + 32, months.top + 110) + " click 1");  // March, the first column's third
      Step("page-march", true);
      Tool("key Return");
      EXPECT_TRUE(ShotUntil(*server_, name_ + "-page-month-chosen", s,
                            [&](const PngImage& s) {
                              return PixelAt(s, months.left + 10, months.top) != SystemPixel(COLOR_ACTIVECAPTION);
                            },
                            std::chrono::seconds(60)))
          << At("page-month-chosen") << ": the month dialog stays";
      screen_ = Step("page-month-chosen", true);
      CloseCards("page-month-chosen");
    }
    ToTab(1, "page-style");
    Click(218, PanelRow(), "page-classic", 0);
    ToTab(1, "page-layout");
    Click(218, PanelRow(99), "page-wide", 0);  // the fourth: the first that lies
    ToTab(1, "page-get-photo");
    ToTab(1, "page-make-tab");
    if (HasFatalFailure()) return;
    Click(494, PanelRow(), "page-made", 20000);  // MAKE PAGE
    for (const char* shot : {"page-move", "page-decorate", "page-words", "page-background", "page-save-tab"}) {
      ToTab(1, shot);
      if (HasFatalFailure()) return;
    }
    Tool(At(218, PanelRow()) + " click 1");  // SAVE AS
    page = SaveFromDialog("page-save", "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x82 2027",  // Март 2027
                          "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x82 2027.kqd");
    ASSERT_FALSE(page.empty()) << At("page-save-named") << ": the page was not saved";
    Tool(At(356, PanelRow()) + " click 1");  // PDF
    const fs::path pdf = SaveFromDialog("page-pdf", "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x82 2027",
                                        "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x82 2027.pdf");
    ToTab(1, "page-finish");
    ToTab(1, "page-done", true);
    if (HasFatalFailure()) return;
    pageShown = Step("page-shown", true);
    const Box box = FrontBox(pageShown);
    ASSERT_GT(box.Width(), kWidth) << At("page-shown") << ": no page shows";
    // The photo shows on the page with its eye fixed: skin, and a dark
    // grey disc in it.
    int skin = 0, grey = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        const uint32_t c = PixelAt(pageShown, x, y);
        skin += std::abs(Red(c) - 225) < 8 && std::abs(Green(c) - 185) < 8 && std::abs(Blue(c) - 155) < 8;
        grey += Spread(c) < 8 && Red(c) > 70 && Red(c) < 110;
      }
    EXPECT_GT(skin, 10000) << At("page-shown") << ": the photo is not on the page";
    EXPECT_GT(grey, 500) << At("page-shown") << ": the fixed eye is not on the page";
    if (!pdf.empty()) {
      ASSERT_EQ(Run("/usr/bin/pdftoppm -r 72 -singlefile '" + pdf.string() + "' '" + (folder_ / "page").string() + "'"), 0)
          << "step \"" << step_ << "\": pdftoppm cannot draw " << pdf;
      const Samples drawn = ReadPpm(folder_ / "page.ppm");
      EXPECT_EQ(drawn.width, box.Width()) << At("page-shown") << ": the PDF's page is not the window's";
      EXPECT_EQ(drawn.height, box.Height()) << At("page-shown") << ": the PDF's page is not the window's";
      EXPECT_LT(Compare(drawn, ScreenSamples(pageShown, box)).mean, 4.0)
          << At("page-shown") << ": the PDF is not the page the window shows";
    }
    Tool("key ctrl+w");
    PngImage closed;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-page-closed", closed, [&](const PngImage& s) {
      return PhotoBox(s).Width() < kWidth && FramesCaption(ActiveCaption(s));
    }, std::chrono::seconds(60))) << At("page-closed") << ": the saved page does not close without asking";
    screen_ = Step("page-closed", true);
  }

  // 3. Create, Cards, GREETING CARD: the art chosen with a double click in
  // the templates palette, PUT PHOTO fits the photo into the art's photo
  // area; saved from the Save tab.
  step_ = "a greeting card";
  fs::path card;
  PngImage cardShown;
  {
    const std::vector<StripTab> tabs = StripTabs(screen_);
    ASSERT_GE(tabs.size(), 5u) << At("page-closed") << ": the Create window's tabs";
    Click(tabs[0].left + 10, tabs[0].top + 8, "card-cards");
    Click(218, PanelRow(), "card-activity", 2000);  // GREETING CARD
    for (const char* shot : {"card-get-photo", "card-art-tab"}) {
      ToTab(1, shot);
      if (HasFatalFailure()) return;
    }
    const PngImage was = screen_;
    Click(218, PanelRow(), "card-templates", 2000);  // CHOOSE ART
    // The palette's first template, at the top left of its white list: a
    // white area, not the one white line of the palette's raised edge.
    const auto white = [&](int x, int y) { return (PixelAt(screen_, x, y) & 0xFFFFFF) == 0xFFFFFF; };
    int listLeft = -1, listTop = -1;
    for (int y = 150; y < 600 && listTop < 0; ++y)
      for (int x = 150; x < screen_.width && listTop < 0;) {
        int end = x;
        while (end < screen_.width && white(end, y)) ++end;
        if (end - x >= 300 && white(x + 150, y + 40) && white(end - 1, y + 40) &&
            PixelAt(was, x + 150, y) != PixelAt(screen_, x + 150, y))
          listLeft = x, listTop = y;
        x = end + 1;
      }
    ASSERT_GE(listTop, 0) << At("card-templates") << ": no list of templates";
    const PngImage beforeArt = screen_;
    Tool(At(listLeft + 32, listTop + 24) + " click --repeat 2 --delay 80 1");
    PngImage art;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-card-art", art, [&](const PngImage& s) {
      return FramesCaption(ActiveCaption(s)) && PhotoBox(s).Width() > 0 && WholeDifference(beforeArt, s) > 20000;
    }, std::chrono::seconds(120))) << At("card-art") << ": the art does not open";
    screen_ = Step("card-art", true);
    CloseCards("card-art");
    ToTab(1, "card-place-tab");
    if (HasFatalFailure()) return;
    const PngImage empty = screen_;
    Click(218, PanelRow(), "card-placed", 2000);  // PUT PHOTO
    const Box box = FrontBox(screen_);
    ASSERT_GT(box.Width(), 0) << At("card-placed") << ": no card shows";
    int skin = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        const uint32_t c = PixelAt(screen_, x, y);
        skin += std::abs(Red(c) - 225) < 8 && std::abs(Green(c) - 185) < 8 && std::abs(Blue(c) - 155) < 8;
      }
    EXPECT_GT(skin, 5000) << At("card-placed") << ": the photo is not in the art";
    EXPECT_GT(ChangedApartFromAnts(empty, screen_, box), 5000) << At("card-placed") << ": the art did not change";
    for (const char* shot : {"card-move", "card-decorate", "card-words", "card-background", "card-save-tab"}) {
      ToTab(1, shot);
      if (HasFatalFailure()) return;
    }
    Tool(At(218, PanelRow()) + " click 1");  // SAVE AS
    card = SaveFromDialog("card-save", "\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD0\xBA\xD0\xB0",  // Открытка
                          "\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD0\xBA\xD0\xB0.kqd");
    ASSERT_FALSE(card.empty()) << At("card-save-named") << ": the card was not saved";
    ToTab(1, "card-finish");
    ToTab(1, "card-done", true);
    if (HasFatalFailure()) return;
    cardShown = Step("card-shown", true);
    Tool("key ctrl+w");
    PngImage closed;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-card-closed", closed, [&](const PngImage& s) {
      return PhotoBox(s).Width() == 0 && FramesCaption(ActiveCaption(s));
    }, std::chrono::seconds(60))) << At("card-closed") << ": the saved card does not close without asking";
    screen_ = Step("card-closed", true);
  }

  // 4. Both opened again: each window shows what it showed before it was
  // closed, the same size and the same pixels.
  step_ = "open them again";
  const std::vector<std::tuple<std::string, fs::path, PngImage>> made{{"page", page, pageShown}, {"card", card, cardShown}};
  for (const auto& [what, file, shown] : made) {
    const PngImage opened = OpenAgain(what + "-opened", file);
    const Box was = FrontBox(shown), is = FrontBox(opened);
    EXPECT_EQ(is.Width(), was.Width()) << At(what + "-opened") << ": the " << what << " is not as its window showed it";
    EXPECT_EQ(is.Height(), was.Height()) << At(what + "-opened") << ": the " << what << " is not as its window showed it";
    EXPECT_LT(Compare(ScreenSamples(opened, is), ScreenSamples(shown, was)).mean, 1.0)
        << At(what + "-opened") << ": the " << what << " is not as its window showed it";
    Tool("key ctrl+w");
    PngImage closed;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + what + "-closed-again", closed, [&](const PngImage& s) {
      return PhotoBox(s).Width() == 0 && FramesCaption(ActiveCaption(s));
    }, std::chrono::seconds(60))) << At(what + "-closed-again") << ": the " << what << " opened again does not close";
    Step(what + "-closed-again", true);
  }
}

}  // namespace
