// The live-preview dialogs as a person works them on the display, on a
// colour photo opened from the command line: Quality > Brightness/Contrast,
// the Brightness slider dragged to the left with the mouse darkens the
// window while the button is still held; Cancel shows the photo as it was;
// again with OK, then Ctrl+Z brings the photo back. The same for
// Quality > Hue/Saturation with the Saturation slider (the photo turns
// grey), and for Effects > Blur > Gaussian Blur with its radius typed. The
// photo's file stays as it was. Letters typed in a number field and the X
// focus taken away and given back bring one alert, which Return answers.
// Each dialog's screenshot is in the test output.
#include <cstdlib>
#include <chrono>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 240, kPhotoHeight = 160;
// The dialogs' client areas start below the caption, one pixel left of it.
constexpr int kCaptionHeight = 18;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

int Brightness(uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); }
int Spread(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return std::max({r, g, b}) - std::min({r, g, b});
}

// The mean of a measure over the box.
template <class Measure>
double Mean(const PngImage& shot, const Box& box, Measure measure) {
  double sum = 0;
  int n = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x, ++n) sum += measure(PixelAt(shot, x, y));
  return n > 0 ? sum / n : 0;
}

// The caption of the dialog up: the topmost run of the active caption's
// colour wider than a document window's caption and narrower than the
// frame's. Its top is -1 when there is none.
Caption DialogCaption(const PngImage& shot) {
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
  for (int y = 40; y < shot.height; ++y) {
    int x = 0;
    while (x < shot.width) {
      int end = x;
      while (end < shot.width && PixelAt(shot, end, y) == active) ++end;
      if (end - x >= 300 && end - x <= 800) return {y, x, end};
      x = end + 1;
    }
  }
  return {};
}

// The dialog is the active window: its caption, where it was found, still
// has the active caption's colour at both ends (an alert over it takes the
// activation).
bool DialogIsActive(const PngImage& shot, const Caption& dialog) {
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
  return PixelAt(shot, dialog.left + 2, dialog.top) == active && PixelAt(shot, dialog.right - 3, dialog.top) == active;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AdjustmentDialogsOnDisplay : public PersonAtTheDisplay {
 protected:
  // Opens the photo and finds it on the screen: the box of pixels that
  // changed when it showed, at the photo's size.
  bool OpenPhoto(const std::string& name) {
    folder_ = std::filesystem::path(kOutput) / (name + "-files");
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    photo_ = MakeJpegPhoto(folder_ / "colours.jpg", kPhotoWidth, kPhotoHeight, [](int x, int y) {
      return PhotoColour{uint8_t(255 * x / (kPhotoWidth - 1)), uint8_t(255 * y / (kPhotoHeight - 1)),
                         uint8_t((x * 7 + y * 3) % 256)};
    });
    if (photo_.empty()) {
      ADD_FAILURE() << "cjpeg could not write the photo";
      return false;
    }
    original_ = FileBytes(photo_);
    if (!Start(name, "'" + photo_ + "'")) return false;
    // The document window's caption: a run of the active caption's colour
    // as wide as the window; the photo starts just below it.
    PngImage shot;
    const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
    const auto found = [&](const PngImage& s) {
      int left = -1, bottom = -1;
      for (int y = 40; y < s.height && bottom < 0; ++y) {
        int x = 0;
        bool here = false;
        while (x < s.width && !here) {
          int end = x;
          while (end < s.width && PixelAt(s, end, y) == active) ++end;
          if (end - x >= kPhotoWidth - 20 && end - x <= kPhotoWidth + 160 && (left < 0 || x == left)) {
            left = x;
            here = true;
          }
          x = end + 1;
        }
        if (!here && left >= 0) bottom = y;
      }
      if (bottom < 0) return false;
      photoBox_ = {left + 6, bottom + 6, left + kPhotoWidth - 6, bottom + kPhotoHeight - 6};
      // The photo shows there: mostly colourful pixels.
      return Mean(s, photoBox_, Spread) > 60;
    };
    if (!ShotUntil(*server_, name_ + "-opening", shot, found, std::chrono::seconds(120))) {
      ADD_FAILURE() << "the photo does not show (see " << name_ << "-opening.png)";
      return false;
    }
    return Settled("opened", opened_);
  }
  // Chooses a Quality menu item by its letter and waits for its dialog;
  // answers the dialog's caption.
  Caption OpenDialog(const std::string& letter, const std::string& step) {
    PngImage shot;
    Tool("key alt+q");
    EXPECT_TRUE(Settled(step + "-menu", shot));
    Tool("key " + letter);
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step + "-appearing", shot,
                          [](const PngImage& s) { return DialogCaption(s).top > 0; }))
        << "no dialog (see " << name_ << "-" << step << "-appearing.png)";
    // Where the dialog has come to rest: a frame taken while it was still
    // being placed may show it elsewhere.
    EXPECT_TRUE(Settled(step, shot));
    return DialogCaption(shot);
  }
  // Drags the thumb of the slider set at (top, left) of the dialog's client
  // area from the track position to another, and waits with the button held
  // until the photo shows the change.
  template <class Shown>
  bool DragHeld(const Caption& caption, int top, int left, int from, int to, const std::string& step, Shown shown) {
    const int x0 = caption.left - 1 + left + 5, y = caption.top + kCaptionHeight + top + 6;
    // As a hand does it: the pointer comes to rest before the press, and
    // each move is seen before the next.
    Tool(At(x0 + from, y) + " sleep 0.3 mousedown 1 sleep 0.3");
    for (int k = 1; k <= 4; ++k) Tool(At(x0 + from + (to - from) * k / 4, y) + " sleep 0.3");
    PngImage held;
    const bool live = ShotUntil(*server_, name_ + "-" + step, held, shown, std::chrono::seconds(60));
    Tool("mouseup 1");
    return live;
  }
  // Opens the dialog by its menu letter twice: each time a slider drag must
  // show the change live; Cancel then leaves the photo as it was, OK keeps the
  // change and Ctrl+Z brings the photo back. `what` names the change.
  template <class Shown>
  void CancelThenOkThenUndo(const std::string& letter, const std::string& name, int top, int left, int from,
                            int to, Shown shown, const std::string& what) {
    for (const bool ok : {false, true}) {
      const std::string run = name + (ok ? "-ok" : "-cancel");
      const Caption dialog = OpenDialog(letter, run + "-dialog");
      ASSERT_TRUE(DragHeld(dialog, top, left, from, to, run + "-dragged", shown))
          << "the window does not show the " << what << " while the slider is dragged (see " << name_ << "-" << run
          << "-dragged.png)";
      Tool(ok ? "key Return" : "key Escape");
      if (!ok) {
        EXPECT_TRUE(ShowsThePhotoAsOpened(run + "-cancelled")) << "Cancel left the photo changed";
        continue;
      }
      PngImage after;
      ASSERT_TRUE(ShotUntil(*server_, name_ + "-" + run + "-done", after, [&](const PngImage& s) {
        return shown(s) && DialogCaption(s).top < 0;
      })) << "OK did not keep the " << what;
      ASSERT_TRUE(Settled(run + "-done", after));
      Tool("key ctrl+z");
      EXPECT_TRUE(ShowsThePhotoAsOpened(run + "-undone")) << "Ctrl+Z did not bring the photo back";
    }
  }
  bool ShowsThePhotoAsOpened(const std::string& step) {
    PngImage shot;
    return ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) {
      return Changed(opened_, s, photoBox_.left, photoBox_.top, photoBox_.right, photoBox_.bottom) == 0;
    }, std::chrono::seconds(60));
  }

  std::filesystem::path folder_;
  std::string photo_, original_;
  Box photoBox_;
  PngImage opened_;
};

TEST_F(AdjustmentDialogsOnDisplay, BrightnessAndSaturationDraggedPreviewLiveCancelKeepsAndOkUndoes) {
  for (const char* tool : {"/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  if (!OpenPhoto("adjustment-dialogs")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  const double bright = Mean(opened_, photoBox_, Brightness), colourful = Mean(opened_, photoBox_, Spread);
  const auto darker = [&](const PngImage& s) { return Mean(s, photoBox_, Brightness) < bright * 0.8; };
  const auto greyer = [&](const PngImage& s) { return Mean(s, photoBox_, Spread) < colourful * 0.3; };
  // Brightness: the cluster at (18, 140), its track 28 below; 0 is track position 100.
  CancelThenOkThenUndo("b", "brightness", 18 + 28, 140, 100, 10, darker, "darker photo");
  if (HasFatalFailure()) return;
  // Saturation: the cluster at (66, 276); -100 is track position 0.
  CancelThenOkThenUndo("h", "saturation", 66 + 28, 276, 100, 0, greyer, "grey photo");
  if (HasFatalFailure()) return;
  EXPECT_EQ(FileBytes(photo_), original_) << "the photo's file changed";
}

TEST_F(AdjustmentDialogsOnDisplay, GaussianBlurWithItsRadiusTypedCancelKeepsAndOkUndoes) {
  for (const char* tool : {"/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  if (!OpenPhoto("gaussian-blur-dialog")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  // The photo's blue stripes are sharp: a blur changes most of its pixels.
  const auto blurred = [&](const PngImage& s) {
    return Changed(opened_, s, photoBox_.left, photoBox_.top, photoBox_.right, photoBox_.bottom) >
           (photoBox_.right - photoBox_.left) * (photoBox_.bottom - photoBox_.top) / 3;
  };
  for (const bool ok : {false, true}) {
    const std::string run = ok ? "blur-ok" : "blur-cancel";
    PngImage step;
    // Effects, up to the first category (Blur), into it, down to Gaussian Blur.
    Tool("key alt+c");
    ASSERT_TRUE(Settled(run + "-effects-menu", step));
    Tool("key Up Up Up Up Up Right");
    ASSERT_TRUE(Settled(run + "-blur-submenu", step));
    Tool("key Down Down Return");
    Caption dialog;
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-" + run + "-dialog", step, [&](const PngImage& s) {
      dialog = DialogCaption(s);
      return dialog.top > 0;
    })) << "no dialog (see " << name_ << "-" << run << "-dialog.png)";
    ASSERT_TRUE(Settled(run + "-dialog", step));
    Tool("key ctrl+a");
    Type("4", 30);
    PngImage shown;
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-" + run + "-previewed", shown, blurred, std::chrono::seconds(60)))
        << "the typed radius does not preview in the window";
    Tool(ok ? "key Return" : "key Escape");
    if (!ok) {
      EXPECT_TRUE(ShowsThePhotoAsOpened(run + "-cancelled")) << "Cancel left the photo blurred";
      continue;
    }
    PngImage after;
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-" + run + "-done", after, [&](const PngImage& s) {
      return blurred(s) && DialogCaption(s).top < 0;
    })) << "OK did not keep the blur";
    ASSERT_TRUE(Settled(run + "-done", after));
    Tool("key ctrl+z");
    EXPECT_TRUE(ShowsThePhotoAsOpened(run + "-undone")) << "Ctrl+Z did not bring the photo back";
  }
  EXPECT_EQ(FileBytes(photo_), original_) << "the photo's file changed";
}

TEST_F(AdjustmentDialogsOnDisplay, LettersInANumberFieldAndTheFocusAwayAndBackGiveOneAlert) {
  for (const char* tool : {"/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  // Each alert the program shows is a line of its log.
  setenv("LUMI_ALERT_LOG", "1", 1);
  const bool opened = OpenPhoto("field-alert-focus");
  unsetenv("LUMI_ALERT_LOG");
  if (!opened) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  const Caption dialog = OpenDialog("b", "dialog");
  ASSERT_GT(dialog.top, 0);
  Type("5i", 30);
  PngImage shot;
  ASSERT_TRUE(Settled("typed", shot));
  // To the root window, as when a person clicks another program, and back.
  ASSERT_EQ(server_->Run("/usr/bin/xdotool search --maxdepth 0 --name '' windowfocus --sync %1"), 0);
  ASSERT_EQ(server_->Run("/usr/bin/xdotool search --onlyvisible --classname lumicrafter windowfocus --sync %1"), 0);
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-alert", shot, [&](const PngImage& s) { return !DialogIsActive(s, dialog); }))
      << "no alert shows (see " << name_ << "-alert.png)";
  ASSERT_TRUE(Settled("alert", shot));
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-answered", shot, [&](const PngImage& s) { return DialogIsActive(s, dialog); }))
      << "the alert does not go (see " << name_ << "-answered.png)";
  ASSERT_TRUE(Settled("answered", shot));
  EXPECT_TRUE(DialogIsActive(shot, dialog)) << "another alert came (see " << name_ << "-answered.png)";
  Tool("key Escape");
  EXPECT_TRUE(ShowsThePhotoAsOpened("cancelled")) << "the dialog does not answer";
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-closed", shot, [](const PngImage& s) { return DialogCaption(s).top < 0; }))
      << "the dialog stays";
  std::ifstream log(Log());
  int alerts = 0;
  for (std::string line; std::getline(log, line);)
    if (line.rfind("alert: Brightness/Contrast|OK||An integer between -100 and 100 is required.", 0) == 0) ++alerts;
    else EXPECT_NE(line.rfind("alert: ", 0), 0u) << line;
  EXPECT_EQ(alerts, 1);
}

}  // namespace
