// The Picker palette in the running program: shown from View > Palettes, its
// sliders follow the colour the selector edits and a click on a band ramp
// sets it; a grayscale
// document turns it to the gray percentage (two sliders off, two ramps
// hidden); a pick in the spectrum ramp sets the edited colour, Alt-click the
// other one, and a drag off the ramp gives white, black, or back the colour
// it started from; in HSB the hue field takes degrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/ColorRamps.h"
#include "color/FBSelector.h"
#include "color/PaintColors.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/TriangleSlider.h"
#include "platform/user/Input.h"
#include "appframe/MenuManager.h"
#include "tests/program/ProgramScript.h"
#include "tests/imageviews/ViewPointOnScreen.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PickerPanel.h"

namespace {

using namespace program_script;

// Runs the whole program through RunScript and drives its colour panel with posted commands,
// injected mouse and key input and direct calls on the panel. The steps run inside the message
// loop and write what they see into locals of the test, and the expectations read those once the
// run is over. A failed ASSERT_ leaves just the step it stands in, so the locals start at values
// the expectations refuse. The command that shows the panel is merely posted here: the idle passes
// after it deliver it, so the panel may be read once ShowPicker returns.
TPickerPanel* ShowPicker() {
  TPickerPanel* panel = GetColorPickerPanel();
  if (panel == nullptr) return nullptr;
  PostMessage(GetFrameWindow(), WM_COMMAND, kShowPickerCommand, 0);
  DrawAtIdle(4);
  return panel;
}

// Reads the program's own paint colour and not the panel's sliders, so a check on it shows that an
// edit really left the panel.
Levels8 Paint(bool foreground) { return GetPaintColor(foreground).GetRGB8(); }

bool Same(Levels8 a, Levels8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST(PickerPanelTest, ShownFromTheMenuItsSlidersFollowAndSetTheEditedColour) {
  bool visible = false;
  int32_t shownRed = -1, shownGreen = -1;
  Levels8 afterSlider{}, background{};
  int32_t sliderGreen = -1;
  std::vector<Step> steps;
  steps.push_back([&] {
    // Six different levels, so a slider that shows the wrong band or the wrong one of the two
    // colours cannot pass by chance.
    SetPaintColors(TColorValue::RGB8(12, 34, 56), TColorValue::RGB8(200, 100, 50), false);
    TPickerPanel* panel = ShowPicker();
    ASSERT_NE(panel, nullptr);
    visible = panel->IsShowing();
    shownRed = panel->Slider(0)->GetValue();
    shownGreen = panel->Slider(1)->GetValue();
    // A click on the middle of the green band ramp moves the green thumb
    // there, and the foreground takes its value.
    DrawAtIdle(2);
    TView* green = panel->BandRamp(1);
    // Points are (v, h): this is row 5, column 57 of the ramp, and the column decides the value.
    const POINT at = ViewPointOnScreen(*green, green->GetWindow()->PortWindow(), {5, 57});
    InjectMouseMove(at.x, at.y);
    PumpMessages();
    InjectClick(at.x, at.y);
    PumpMessages();
    afterSlider = Paint(true);
    sliderGreen = panel->Slider(1)->GetValue();
    // The selector switched to the background: the sliders show it.
    panel->Selector()->SetTarget(false, true);
    // The test hands the panel the selector's event itself, so the sliders can be read on the next
    // line without waiting for a pass of the message loop.
    panel->DoEvent(kSelectorTargetChangedEvent, panel->Selector(), nullptr);
    background = {uint8_t(panel->Slider(0)->GetValue()), uint8_t(panel->Slider(1)->GetValue()),
                  uint8_t(panel->Slider(2)->GetValue())};
    // The foreground is made the target again, as Paint(true) and the slider checks of the other
    // tests take it to be.
    panel->Selector()->SetTarget(true, true);
    panel->DoEvent(kSelectorTargetChangedEvent, panel->Selector(), nullptr);
    DrawAtIdle(4);
    SaveScreen("picker-panel-shown");
  });
  // Has to come before RunScript, because the program reads its preference units during the run
  // and would otherwise go on with what an earlier test in this process read.
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("picker-panel-shown", steps), 0);
  EXPECT_TRUE(visible);
  EXPECT_EQ(shownRed, 12);
  EXPECT_EQ(shownGreen, 34);
  // Only the place of the click is given a tolerance. The next check takes the green level from
  // the slider itself, so colour and slider must agree exactly while red and blue stay 12 and 56.
  EXPECT_NEAR(sliderGreen, 128, 3);
  EXPECT_TRUE(Same(afterSlider, {12, uint8_t(sliderGreen), 56}));
  EXPECT_TRUE(Same(background, {200, 100, 50}));
}

TEST(PickerPanelTest, AGrayscaleDocumentShowsTheGrayPercentageWithOneSlider) {
  // The flags start as the opposite of what is expected, so a step that ends early at its ASSERT_
  // fails the test.
  struct Seen {
    int16_t mode = -1;
    bool secondEnabled = true, thirdEnabled = true, secondRamp = true, thirdRamp = true;
    int32_t white = -1, black = -1;
    bool grayChecked = false, rgbEnabled = true;
  } seen;
  int16_t modeAfterClose = -1;
  AnswerNewImage(40, 40, kModeGrayscale, 1);
  std::vector<Step> steps;
  // The panel is up before the document exists, so it has to change its mode while showing.
  // NewDocument only posts the command, which is why the reading waits for a step of its own.
  steps.push_back([&] { ShowPicker(); });
  steps.push_back(NewDocument());
  steps.push_back([&] {
    TPickerPanel* panel = GetColorPickerPanel();
    ASSERT_NE(panel, nullptr);
    DrawAtIdle(4);
    seen.mode = panel->CurrentMode();
    seen.secondEnabled = panel->Slider(1)->IsEnabled();
    seen.thirdEnabled = panel->Slider(2)->IsEnabled();
    seen.secondRamp = panel->BandRamp(1)->IsShown();
    seen.thirdRamp = panel->BandRamp(2)->IsShown();
    SetPaintColor(true, TColorValue::RGB8(255, 255, 255), true);
    // The colour is set behind the panel's back, so the panel is told to read it again before its
    // slider is looked at. The scale runs against the levels: 255 reads 0 and 0 reads 100.
    panel->RefreshFromColors(true);
    seen.white = panel->Slider(0)->GetValue();
    SetPaintColor(true, TColorValue::RGB8(0, 0, 0), true);
    panel->RefreshFromColors(true);
    seen.black = panel->Slider(0)->GetValue();
    // The check mark and the enabled state are read from the menu itself, so the panel must bring
    // it up to date first.
    panel->UpdateMenus();
    int16_t mark = 0;
    int32_t menu = 0, position = 0;
    LocateMenuCommand(kPickerGrayCommand, menu, position);
    // If the command is in no menu, mark stays 0 and the check for the gray mode's mark fails.
    if (MenuRecord* record = MenuById(int16_t(menu))) MenuGetItemMark(record, position, mark);
    seen.grayChecked = mark != 0;
    seen.rgbEnabled = IsCommandEnabled(kPickerRGBCommand);
    SaveScreen("picker-panel-gray");
  });
  // File > Close (the new document is unchanged: no question).
  steps.push_back([] { PostMessage(GetFrameWindow(), WM_COMMAND, 31, 0); });
  // A step of its own, because Close was only posted and the document is still open when the step
  // before this one returns.
  steps.push_back([&] {
    DrawAtIdle(4);
    modeAfterClose = GetColorPickerPanel()->CurrentMode();
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("picker-panel-gray", steps), 0);
  EXPECT_EQ(seen.mode, kPickerGrayMode);
  EXPECT_FALSE(seen.secondEnabled);
  EXPECT_FALSE(seen.thirdEnabled);
  EXPECT_FALSE(seen.secondRamp);
  EXPECT_FALSE(seen.thirdRamp);
  EXPECT_EQ(seen.white, 0) << "white is 0 percent";
  EXPECT_EQ(seen.black, 100) << "black is 100 percent";
  EXPECT_TRUE(seen.grayChecked);
  EXPECT_FALSE(seen.rgbEnabled) << "the colour models are off for a gray document";
  EXPECT_EQ(modeAfterClose, kPickerRGBMode) << "without the gray document the chosen mode comes back";
}

TEST(PickerPanelTest, TheRampPicksAndADragOffItGivesWhiteBlackOrTheStartColour) {
  Levels8 picked{}, left{}, right{}, away{}, altBackground{}, altForeground{};
  const TColorValue start = TColorValue::RGB8(10, 20, 30);
  std::vector<Step> steps;
  steps.push_back([&] {
    SetPaintColors(start, TColorValue::RGB8(250, 250, 250), false);
    TPickerPanel* panel = ShowPicker();
    ASSERT_NE(panel, nullptr);
    TPickerRamp* ramp = panel->Ramp();
    const int32_t middle = ramp->Height() / 2;
    // The four PickAt calls make up one drag without a mouse. Column 0 at half height is pure red;
    // 10 pixels off the left edge gives white, 10 past the right edge black, and 30 off the left
    // edge the colour from before the first call. Their order matters, since the last answer
    // depends on what the first one found.
    ramp->PickAt({middle, 0}, 0);
    picked = Paint(true);
    ramp->PickAt({middle, -10}, 1);
    left = Paint(true);
    ramp->PickAt({middle, ramp->Width() + 10}, 1);
    right = Paint(true);
    ramp->PickAt({middle, -30}, 2);
    away = Paint(true);
    // Alt held at a click on the ramp: the background takes the colour.
    const POINT at = ViewPointOnScreen(*ramp, ramp->GetWindow()->PortWindow(), {middle, 0});
    InjectMouseMove(at.x, at.y);
    PumpMessages();
    InjectKey(VK_MENU, true);
    InjectClick(at.x, at.y);
    // The click is handled while Alt is still down; with the key released first it would count as
    // a plain click and set the foreground.
    PumpMessages();
    // In Windows, Alt pressed and released with no other key between them activates the menu bar.
    // The Shift stroke comes between, so the release is not taken for that.
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_SHIFT, false);
    InjectKey(VK_MENU, false);
    PumpMessages();
    altBackground = Paint(false);
    altForeground = Paint(true);
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("picker-panel-ramp", steps), 0);
  EXPECT_TRUE(Same(picked, {255, 0, 0})) << int(picked.r) << " " << int(picked.g) << " " << int(picked.b);
  EXPECT_TRUE(Same(left, {255, 255, 255}));
  EXPECT_TRUE(Same(right, {0, 0, 0}));
  EXPECT_TRUE(Same(away, {10, 20, 30})) << "far away the colour the drag began with comes back";
  EXPECT_TRUE(Same(altBackground, {255, 0, 0})) << int(altBackground.r) << " " << int(altBackground.g);
  // The drag had put the foreground back to its start colour, so this shows that the Alt-click
  // left it alone.
  EXPECT_TRUE(Same(altForeground, {10, 20, 30}));
}

TEST(PickerPanelTest, InHSBTheHueFieldTakesDegrees) {
  uint16_t hue = 0, hueAfterBad = 0;
  int32_t range = 0;
  std::vector<Step> steps;
  steps.push_back([&] {
    SetPaintColors(TColorValue::RGB8(200, 30, 30), TColorValue::RGB8(255, 255, 255), false);
    TPickerPanel* panel = ShowPicker();
    ASSERT_NE(panel, nullptr);
    panel->DoPaletteCommand(kPickerHSBCommand);
    range = panel->Field(0)->Maximum();
    // Setting the text and reporting the change are two steps here: the panel takes the number
    // over when it gets the field's event.
    panel->Field(0)->SetText(CountedString("300"), true);
    panel->DoEvent(kFieldValueChangedEvent, panel->Field(0), nullptr);
    hue = GetPaintColor(true).k1;
    // Letters, blank and out of range change nothing.
    for (const char* bad : {"abc", "", "999"}) {
      panel->Field(0)->SetText(CountedString(bad), true);
      panel->DoEvent(kFieldValueChangedEvent, panel->Field(0), nullptr);
    }
    // One reading after the three bad texts is enough: a change by any of them would have to be
    // undone by a later one to be missed.
    hueAfterBad = GetPaintColor(true).k1;
    // Leaves the picker in RGB, the mode the other tests count on when they read the sliders or
    // expect the chosen mode back.
    panel->DoPaletteCommand(kPickerRGBCommand);
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("picker-panel-hsb", steps), 0);
  EXPECT_EQ(range, 360);
  // The hue is kept on a 16-bit scale for the full circle: 300 / 360 * 65536 = 54613.3, stored as
  // 54613.
  EXPECT_EQ(hue, 54613);
  EXPECT_EQ(hueAfterBad, 54613);
}

}  // namespace
