// Three documents as a person makes them (a photo on the command line, two
// more copied from the one in front into new documents with the Layers
// palette's Duplicate Layer and given other colours with Hue/Saturation:
// while a photo is worked on, the program opens no other file) and brings
// them forward (a click on a caption, Ctrl+F6, the View menu's
// window list):
// Save As always saves the document in front, the View menu is set up for
// it, and Ctrl+W closes it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

struct Colour {
  uint8_t r, g, b;
};
// Blue and green are the red turned by -120 and -240 degrees of hue.
constexpr Colour kRed{220, 30, 30}, kBlue{30, 30, 220}, kGreen{30, 220, 30};

bool Near(uint32_t pixel, const Colour& c) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 16; };
  return close(int((pixel >> 16) & 0xFF), c.r) && close(int((pixel >> 8) & 0xFF), c.g) && close(int(pixel & 0xFF), c.b);
}

// A plain photo of one colour, compressed with cjpeg; "" when that fails.
std::string MakePhoto(const fs::path& folder, const std::string& name, const Colour& c) {
  const fs::path ppm = folder / (name + ".ppm"), jpeg = folder / (name + ".jpg");
  std::ofstream out(ppm, std::ios::binary);
  out << "P6 120 90 255\n";
  for (int i = 0; i < 120 * 90; ++i) out.put(char(c.r)).put(char(c.g)).put(char(c.b));
  out.close();
  if (std::system(("/usr/bin/cjpeg -quality 95 '" + ppm.string() + "' > '" + jpeg.string() + "'").c_str()) != 0)
    return "";
  return jpeg.string();
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The photo's window lies right of the main buttons, whose layers panel
// shows a small copy of the photo in front.
Box BoxOf(const PngImage& shot, const Colour& c) {
  constexpr int kMainButtonsRight = 144;
  Box box;
  for (int y = 0; y < shot.height; ++y)
    for (int x = kMainButtonsRight; x < shot.width; ++x)
      if (Near(PixelAt(shot, x, y), c)) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

class FrontDocumentOnDisplay : public PersonAtTheDisplay {
 protected:
  // A new document copied from the one in front, its hue turned by the
  // degrees given: it comes forward in the colour given.
  ::testing::AssertionResult DuplicateInColour(int hue, int colour, const std::string& step) {
    if (auto made = DuplicateIntoNewDocument(step); !made) return made;
    if (auto turned = TurnHue(hue, step); !turned) return turned;
    return ComesForward(colour, step);
  }
  // The colour shown at the point that lies inside all three windows.
  int FrontAt(const PngImage& shot) const {
    for (int i = 0; i < 3; ++i)
      if (Near(PixelAt(shot, probe_.x, probe_.y), kColours[i])) return i;
    return -1;
  }
  // Waits until the document of the colour given is in front.
  ::testing::AssertionResult ComesForward(int colour, const std::string& step) {
    PngImage shot;
    if (ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) { return FrontAt(s) == colour; }) &&
        Settled(step, shot))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << kNames[colour] << " is not in front after " << step << " (see " << name_
                                         << "-" << step << ".png)";
  }
  // Presses the keys that drop a menu down and waits until it shows and the
  // screen is still (on a busy machine the program may answer only after a
  // still screen was taken for it, and the next key would miss the menu).
  ::testing::AssertionResult DropMenu(const std::string& keys, const std::string& step, PngImage& shot) {
    PngImage before;
    if (!Settled(step + "-before", before)) return ::testing::AssertionFailure() << "the screen does not settle";
    Tool("key " + keys);
    if (!ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) { return WholeDifference(before, s) > 2000; }) ||
        !Settled(step, shot))
      return ::testing::AssertionFailure() << "no menu after " << keys << " (see " << name_ << "-" << step << ".png)";
    return ::testing::AssertionSuccess();
  }
  // File > Save As in the native format under a name typed in full; answers
  // the colour of the pixels saved (-1 when nothing readable was saved).
  int SaveAs(const std::string& name) {
    PngImage step;
    EXPECT_TRUE(DropMenu("alt+f", "file-menu", step));
    Tool("key v");
    EXPECT_TRUE(Settled("save-dialog-" + name, step));
    Tool("key alt+n");
    Type(InsideName(folder_ / name), 20);
    EXPECT_TRUE(Settled("save-typed-" + name, step));
    Tool("key Return");
    const fs::path saved = folder_ / (name + ".KQD");
    if (!WaitFor([&] { return fs::exists(saved); }, std::chrono::seconds(60))) {
      ADD_FAILURE() << "nothing was saved as " << saved;
      return -1;
    }
    EXPECT_TRUE(Settled("saved-" + name, step));
    const fs::path ppm = folder_ / (name + ".ppm");
    if (std::system(("'" + std::string(LUMI_BIN_DIR) + "/kqconvert' '" + saved.string() + "' '" + ppm.string() + "'")
                        .c_str()) != 0)
      return -1;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    char rgb[3] = {};
    in.read(rgb, 3);
    const uint32_t pixel = uint32_t(uint8_t(rgb[0])) << 16 | uint32_t(uint8_t(rgb[1])) << 8 | uint8_t(rgb[2]);
    for (int i = 0; i < 3; ++i)
      if (Near(pixel, kColours[i])) return i;
    return -1;
  }
  // The View menu dropped down: its first item (Show or Hide Rulers).
  std::vector<uint32_t> RulersItem(const std::string& step) {
    PngImage before, open;
    EXPECT_TRUE(Settled(step + "-before", before));
    EXPECT_TRUE(DropMenu("alt+v", step, open));
    Tool("key Escape");
    Tool("key Escape");
    // The dropped menu is what changed below the menu bar; its first item is
    // the first rows of it.
    Box menu;
    for (int y = bar_.bottom + 1; y < open.height; ++y)
      for (int x = 0; x < open.width; ++x)
        if (PixelAt(open, x, y) != PixelAt(before, x, y)) {
          menu.left = std::min(menu.left, x), menu.top = std::min(menu.top, y);
          menu.right = std::max(menu.right, x + 1), menu.bottom = std::max(menu.bottom, y + 1);
        }
    std::vector<uint32_t> item;
    for (int y = menu.top + 3; y < menu.top + 3 + GetSystemMetrics(SM_CYMENU) && y < open.height; ++y)
      for (int x = menu.left; x < menu.right; ++x) item.push_back(PixelAt(open, x, y));
    return item;
  }

  static constexpr Colour kColours[3] = {kRed, kBlue, kGreen};
  static constexpr const char* kNames[3] = {"the red photo", "the blue photo", "the green photo"};
  fs::path folder_;
  POINT probe_{};
  MenuBar bar_;
};

TEST_F(FrontDocumentOnDisplay, SaveAsTheMenusAndCtrlWGoToTheDocumentInFront) {
  for (const char* tool : {"/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  folder_ = fs::path(kOutput) / "front-document-files";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const std::string red = MakePhoto(folder_, "red photo", kRed);
  ASSERT_FALSE(red.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("front-document", "'" + red + "'");
  bar_ = FindMenuBar(start_);
  ASSERT_FALSE(bar_.titles.empty());

  // The red photo from the command line; the point inside all three windows
  // lies inside its picture (the later windows stand lower and to the right).
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-red", shot, [](const PngImage& s) { return !BoxOf(s, kRed).Empty(); }));
  const Box redBox = BoxOf(shot, kRed);
  probe_ = {redBox.right - 10, redBox.bottom - 10};
  // The top rows of its caption stay visible above the later windows.
  int captionTop = -1;
  for (int y = redBox.top - 1; y > redBox.top - 40 && y > 0; --y)
    if (PixelAt(shot, redBox.left + 20, y) == SystemPixel(COLOR_ACTIVECAPTION)) captionTop = y;
  ASSERT_GT(captionTop, 0) << "no caption above the red photo";

  // The blue document copied from the red photo, the green from the blue;
  // the Layers palette then goes, as its small pictures are of the colours
  // looked for.
  ASSERT_TRUE(ShowLayersPalette());
  ASSERT_TRUE(DuplicateInColour(-120, 1, "opened"));
  ASSERT_TRUE(DuplicateInColour(-120, 2, "green"));
  ToggleLayersPalette("layers-hidden", shot);
  ASSERT_TRUE(ComesForward(2, "green-alone"));
  EXPECT_EQ(SaveAs("front-after-new"), 2);

  // A click on the red photo's caption, which shows above the later windows.
  Tool(At(redBox.left + 20, captionTop + 2) + " click 1");
  ASSERT_TRUE(ComesForward(0, "clicked"));
  EXPECT_EQ(SaveAs("front-after-click"), 0);

  // Ctrl+F6 brings the next window forward.
  Tool("key ctrl+F6");
  PngImage next;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-ctrl-f6", next, [&](const PngImage& s) { return FrontAt(s) > 0; }));
  ASSERT_TRUE(Settled("ctrl-f6", next));
  const int afterCtrlF6 = FrontAt(next);
  EXPECT_EQ(SaveAs("front-after-ctrl-f6"), afterCtrlF6);

  // The window list: items 1 to 3 in the order the documents opened.
  const int listed = afterCtrlF6 == 1 ? 2 : 1;
  ASSERT_TRUE(DropMenu("alt+v", "view-menu", shot));
  Tool("key " + std::to_string(listed + 1));
  ASSERT_TRUE(ComesForward(listed, "window-list"));
  EXPECT_EQ(SaveAs("front-after-window-list"), listed);

  // Ctrl+R shows the rulers of the window in front only: the View menu's
  // first item says so for that window and not for another.
  Tool("key ctrl+r");
  const std::vector<uint32_t> withRulers = RulersItem("rulers-shown");
  Tool("key ctrl+F6");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-away", shot, [&](const PngImage& s) {
    return FrontAt(s) >= 0 && FrontAt(s) != listed;
  }));
  const std::vector<uint32_t> withoutRulers = RulersItem("rulers-not-shown");
  EXPECT_NE(withRulers, withoutRulers) << "the View menu reads the same for a window with rulers and one without";

  // Back to the window with the rulers through the list, whose menu reads as
  // before; Ctrl+W then closes that document, and only that one.
  ASSERT_TRUE(DropMenu("alt+v", "view-menu-again", shot));
  Tool("key " + std::to_string(listed + 1));
  ASSERT_TRUE(ComesForward(listed, "window-list-again"));
  EXPECT_EQ(RulersItem("rulers-shown-again"), withRulers);
  const int closing = listed;
  Tool("key ctrl+w");
  // Gone once another photo shows in front where it stood (the window that
  // comes forward may show a moment before its picture).
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-closed", shot, [&](const PngImage& s) {
    return FrontAt(s) >= 0 && FrontAt(s) != closing && BoxOf(s, kColours[closing]).Empty();
  })) << kNames[closing] << " did not close (see " << name_ << "-closed.png)";
  for (int i = 0; i < 3; ++i) {
    if (i == closing) continue;
    EXPECT_FALSE(BoxOf(shot, kColours[i]).Empty()) << kNames[i] << " was closed too";
  }
}

}  // namespace

namespace {

using namespace program_on_display;

// Names of letters Windows-1252 lacks: a photo named so on the command line
// shows in its window, and it and a copy of it in a new document each save
// under a typed name of such letters of its own (they once both became
// "????", the second file replacing the first).
TEST_F(FrontDocumentOnDisplay, PhotosOpenAndSaveUnderNamesOfAnyLetters) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  folder_ = fs::path(kOutput) / "letters-files";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const std::string photo = MakePhoto(folder_, "\xD0\xBC\xD0\xBE\xD1\x91 \xD1\x84\xD0\xBE\xD1\x82\xD0\xBE", kRed);  // моё фото
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("letters", "'" + photo + "'");
  bar_ = FindMenuBar(start_);
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-photo", shot, [](const PngImage& s) { return !BoxOf(s, kRed).Empty(); }))
      << "the photo named in Cyrillic letters did not open (see " << name_ << "-photo.png, " << Log() << ")";
  const Box redBox = BoxOf(shot, kRed);
  probe_ = {redBox.right - 10, redBox.bottom - 10};

  ASSERT_TRUE(ShowLayersPalette());
  ASSERT_TRUE(DuplicateInColour(-120, 1, "owl"));
  ToggleLayersPalette("layers-hidden", shot);
  EXPECT_EQ(SaveAs("\xD1\x81\xD0\xBE\xD0\xB2\xD0\xB0"), 1);  // сова

  Tool("key ctrl+F6");
  ASSERT_TRUE(ComesForward(0, "photo-again"));
  EXPECT_EQ(SaveAs("\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE"), 0);  // фото
  // Both files are there, each under its own name.
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().extension() == ".KQD") saved.push_back(entry.path().filename().string());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"\xD1\x81\xD0\xBE\xD0\xB2\xD0\xB0.KQD", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.KQD"}));
}

}  // namespace
