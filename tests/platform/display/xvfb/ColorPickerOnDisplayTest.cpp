// The program's colour picker as a person meets it on the display: chosen
// in File > Preferences, it opens from a colour of Preferences > Background;
// a bad level typed into any of its fields brings one alert and the picker
// back; levels typed into its fields and OK give the background's colour,
// Cancel leaves it.
#include <string>

#include "tests/platform/display/xvfb/PickerOnDisplay.h"

namespace {

using namespace program_on_display;
using picker_on_display::kBlueY;
using picker_on_display::kCancelY;
using picker_on_display::kGreenY;
using picker_on_display::kOkX;
using picker_on_display::kOkY;
using picker_on_display::kRedY;
using picker_on_display::PickerOnDisplay;

// The caption of the window in front below the frame's (the frame's own
// caption may still show as active while a dialog is up).
Caption FrontCaption(const PngImage& shot) {
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
  for (int y = 41; y < shot.height; ++y)
    for (int x = 0; x < shot.width;) {
      int end = x;
      while (end < shot.width && PixelAt(shot, end, y) == active) ++end;
      if (end - x >= 200) return {y, x, end};
      x = end + 1;
    }
  return {};
}

class ColourPickerOnDisplay : public PickerOnDisplay {
 protected:
  // Clicks at an offset from the active window's caption.
  void ClickFrom(const Caption& caption, int dx, int dy) {
    Tool(At(caption.left + dx, caption.top + dy) + " click 1");
  }
  // Waits for a window in front whose caption is not at the given place.
  bool NewWindow(const std::string& step, const Caption& before, Caption& now) {
    PngImage shot;
    if (!ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) {
          const Caption c = FrontCaption(s);
          return c.top > 40 && (c.top != before.top || c.left != before.left);
        }))
      return false;
    if (!Settled(step, shot)) return false;
    now = FrontCaption(shot);
    return true;
  }
};

bool Reddish(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return r > 150 && g < 60 && b < 90;
}

TEST_F(ColourPickerOnDisplay, TypedLevelsBecomeTheColourAndBadLevelsBringOneAlert) {
  START_PROGRAM("colour-picker-on-display");
  const Caption frame;
  PngImage shot;

  // File > Preferences (Ctrl+K): the program's own picker.
  Tool("key ctrl+k");
  Caption preferences;
  ASSERT_TRUE(NewWindow("preferences", frame, preferences)) << "Ctrl+K showed no dialog";
  ClickFrom(preferences, 234, 42);
  ASSERT_TRUE(Settled("picker-list", shot));
  ClickFrom(preferences, 209, 60);
  ASSERT_TRUE(Settled("picker-chosen", shot));
  Tool("key Return");
  ASSERT_TRUE(Settled("preferences-closed", shot));

  // Preferences > Background..., a medium grid, its first colour.
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu", shot));
  Tool("key f");
  ASSERT_TRUE(Settled("preferences-menu", shot));
  Tool("key b");
  Caption background;
  ASSERT_TRUE(NewWindow("background", frame, background)) << "Preferences > Background showed no dialog";
  ClickFrom(background, 31, 102);
  ASSERT_TRUE(Settled("medium", shot));
  ClickFrom(background, 163, 69);
  Caption picker;
  ASSERT_TRUE(NewWindow("picker", background, picker)) << "the colour patch opened no picker";

  // Each field refuses an empty text, letters and too large a level with
  // one alert; its OK brings the picker back to the front.
  int step = 0;
  for (int field : {kRedY, kGreenY, kBlueY})
    for (const char* bad : {"", "abc", "300", "99999999999"}) {
      const std::string name = "bad-" + std::to_string(++step);
      TypeInto(picker, field, bad);
      ClickFrom(picker, kOkX, kOkY);
      Caption alert;
      ASSERT_TRUE(NewWindow(name, picker, alert)) << "no alert for '" << bad << "' (see " << name_ << "-" << name
                                                  << ".png)";
      Tool("key Return");
      ASSERT_TRUE(Settled(name + "-answered", shot));
      const Caption again = FrontCaption(shot);
      ASSERT_TRUE(again.top == picker.top && again.left == picker.left)
          << "after one alert the picker is not in front (see " << name_ << "-" << name << "-answered.png)";
    }

  // Levels typed in: 200, 0, 40; OK gives the patch that colour.
  TypeInto(picker, kRedY, "200");
  TypeInto(picker, kGreenY, "0");
  TypeInto(picker, kBlueY, "40");
  ASSERT_TRUE(Settled("typed", shot));
  ClickFrom(picker, kOkX, kOkY);
  PngImage chosen;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-chosen", chosen, [&](const PngImage& s) {
    const Caption c = FrontCaption(s);
    return c.top == background.top && c.left == background.left;
  })) << "OK did not close the picker";
  ASSERT_TRUE(Settled("chosen", chosen));
  EXPECT_TRUE(Reddish(PixelAt(chosen, background.left + 163, background.top + 69)))
      << "the patch is not the typed colour (see " << name_ << "-chosen.png)";

  // Cancel after typing leaves the colour.
  ClickFrom(background, 163, 69);
  ASSERT_TRUE(NewWindow("picker-again", background, picker));
  TypeInto(picker, kRedY, "5");
  ClickFrom(picker, kOkX, kCancelY);
  PngImage cancelled;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-cancelled", cancelled, [&](const PngImage& s) {
    const Caption c = FrontCaption(s);
    return c.top == background.top && c.left == background.left;
  })) << "Cancel did not close the picker";
  ASSERT_TRUE(Settled("cancelled", cancelled));
  EXPECT_TRUE(Reddish(PixelAt(cancelled, background.left + 163, background.top + 69)))
      << "Cancel changed the patch (see " << name_ << "-cancelled.png)";
  Tool("key Return");
  ASSERT_TRUE(Settled("closed", shot));
}

}  // namespace
