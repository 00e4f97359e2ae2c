// File > New as a person fills it in from the keyboard: Alt+W goes to the
// width field, letters typed there give one alert when the focus moves on,
// and after its OK the focus is back in the field, so the size typed next
// is the size of the new document (saved and read back by the document
// tool).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

TEST_F(PersonAtTheDisplay, NewImageAsksOnceForAWidthThatIsNoNumberAndTakesTheNextOne) {
  const fs::path folder = fs::path(kOutput) / "new-image-on-display-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  START_PROGRAM("new-image-on-display");

  PngImage step;
  Tool("key ctrl+n");
  PngImage dialog;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-dialog", dialog, [&](const PngImage& s) { return ActiveCaption(s).top > 40; }))
      << "Ctrl+N showed no dialog (see " << name_ << "-dialog.png)";
  ASSERT_TRUE(Settled("dialog-ready", dialog));
  const Caption newImage = ActiveCaption(dialog);

  // Letters in the width field, then Tab: one alert in front of the dialog.
  Tool("key alt+w");
  Tool("type --delay 30 abc");
  Tool("key Tab");
  PngImage alert;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-alert", alert,
                        [&](const PngImage& s) { return ActiveCaption(s).top > 40 && ActiveCaption(s).top != newImage.top; }))
      << "no alert came up (see " << name_ << "-alert.png)";
  ASSERT_TRUE(Settled("alert", alert));
  Tool("key Return");
  PngImage answered;
  ASSERT_TRUE(Settled("answered", answered));
  EXPECT_EQ(ActiveCaption(answered).top, newImage.top)
      << "after the alert's OK the dialog is not in front (see " << name_ << "-answered.png)";

  // The focus is back in the width field, its text selected.
  Tool("type --delay 30 64");
  Tool("key alt+h");
  Tool("type --delay 30 48");
  ASSERT_TRUE(Settled("typed", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("made", step));

  // File > Save As in the native format.
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu", step));
  Tool("key v");
  ASSERT_TRUE(Settled("save-dialog", step));
  Tool("key alt+n");
  Type(InsideName(folder / "made"), 20);
  ASSERT_TRUE(Settled("save-typed", step));
  Tool("key Return");
  const fs::path saved = folder / "made.KQD";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved); }, std::chrono::seconds(60))) << "nothing was saved as " << saved;
  ASSERT_TRUE(Settled("saved", step));
  const fs::path ppm = folder / "made.ppm";
  ASSERT_EQ(std::system(("'" + std::string(LUMI_BIN_DIR) + "/kqconvert' '" + saved.string() + "' '" + ppm.string() + "'")
                            .c_str()),
            0);
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
}

}  // namespace
