// The Open dialog on a virtual X display as a person meets it: the name
// field has the keys, a typed folder name and Enter show that folder's
// files, and what is wrong with a typed name comes up in a message box over
// the dialog, which Enter closes.
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

int DarkPixels(const PngImage& shot, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < bottom && y < shot.height; ++y)
    for (int x = std::max(left, 0); x < right && x < shot.width; ++x) n += Dark(PixelAt(shot, x, y));
  return n;
}

class OpenDialogOnDisplay : public PersonAtTheDisplay {
 protected:
  // Chooses Open in the File menu and waits for the dialog: a new active
  // caption in the middle of the screen.
  ::testing::AssertionResult OpenTheDialog() {
    const MenuBar bar = FindMenuBar(start_);
    if (bar.titles.size() < 3) return ::testing::AssertionFailure() << "no menu bar";
    const Title file = bar.titles.front();
    Tool(At((file.left + file.right) / 2, (bar.top + bar.bottom) / 2) + " click 1");
    PngImage menu;
    if (!ShotUntil(*server_, name_ + "-menu", menu, [&](const PngImage& s) {
          return Changed(start_, s, file.left, bar.bottom + 2, file.left + 100, bar.bottom + 80) > 100;
        }))
      return ::testing::AssertionFailure() << "the File menu did not open";
    Tool("key o");
    if (!ShotUntil(*server_, name_ + "-dialog", dialog_, [&](const PngImage& s) {
          const Caption c = ActiveCaption(s);
          return c.top > 150 && c.left > 150;
        }))
      return ::testing::AssertionFailure() << "no dialog came up (see " << name_ << "-dialog.png)";
    caption_ = ActiveCaption(dialog_);
    return ::testing::AssertionSuccess();
  }
  // Dark pixels (text) inside the dialog's file list, below the name field.
  int TextInTheFileList(const PngImage& shot) const {
    const int clientTop = caption_.top + GetSystemMetrics(SM_CYCAPTION);
    return DarkPixels(shot, caption_.left + 14, clientTop + 56, caption_.left + 190, clientTop + 160);
  }
  // Types into the focused field and presses Enter.
  void TypeAndEnter(const std::string& text) {
    Type(text, 40);
    Tool("key Return");
  }

  PngImage dialog_;
  Caption caption_;
};

TEST_F(OpenDialogOnDisplay, TypingASubfolderNameAndEnterListsThatFolder) {
  START_PROGRAM("open-dialog-on-display");
  // The dialog starts in the home folder; its subfolder holds pictures.
  namespace fs = std::filesystem;
  const fs::path holiday = fs::path(HomeOfProgram(program_)) / "pictures" / "holiday";
  fs::create_directories(holiday);
  for (const char* name : {"beach.kqd", "harbour.kqd", "sunset.kqd"}) std::ofstream(holiday / name) << "x";
  ASSERT_TRUE(OpenTheDialog());
  EXPECT_EQ(TextInTheFileList(dialog_), 0) << "the home folder shows files (see " << name_ << "-dialog.png)";

  TypeAndEnter("pictures");
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-pictures", shot, [&](const PngImage& s) {
    return Changed(dialog_, s, caption_.left, caption_.top, caption_.right, caption_.top + 260) > 50;
  })) << "nothing changed in the dialog (see " << name_ << "-pictures.png)";
  EXPECT_EQ(ActiveCaption(shot).top, caption_.top) << "the dialog closed or something covers it";
  EXPECT_EQ(TextInTheFileList(shot), 0);

  TypeAndEnter("holiday");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-holiday", shot,
                        [&](const PngImage& s) { return TextInTheFileList(s) > 100; }))
      << "the holiday folder's files are not listed (see " << name_ << "-holiday.png)";
  EXPECT_EQ(ActiveCaption(shot).top, caption_.top);

  // Escape cancels: the screen is as it was at the start.
  Tool("key Escape");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-closed", shot,
                        [&](const PngImage& s) { return WholeDifference(start_, s) == 0; }))
      << WholeDifference(start_, shot) << " pixels differ from the start (see " << name_ << "-closed.png)";
}

TEST_F(OpenDialogOnDisplay, AMissingFolderComesUpInAMessageBoxOverTheDialog) {
  START_PROGRAM("open-box-on-display");
  ASSERT_TRUE(OpenTheDialog());
  TypeAndEnter("nowhere\\photo.kqd");
  // The box is the active window now, its caption lower than the dialog's.
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-box", shot, [&](const PngImage& s) {
    const Caption c = ActiveCaption(s);
    return c.top > caption_.top + 20;
  })) << "no message box came up (see " << name_ << "-box.png)";
  EXPECT_EQ(PixelAt(shot, (caption_.left + caption_.right) / 2, caption_.top + 3), SystemPixel(COLOR_INACTIVECAPTION));
  // Enter answers OK: the dialog is back in front, the typed name kept.
  Tool("key Return");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-after", shot,
                        [&](const PngImage& s) { return ActiveCaption(s).top == caption_.top; }))
      << "the dialog did not come back (see " << name_ << "-after.png)";
  Tool("key Escape");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-closed", shot,
                        [&](const PngImage& s) { return WholeDifference(start_, s) == 0; }));
}

}  // namespace
