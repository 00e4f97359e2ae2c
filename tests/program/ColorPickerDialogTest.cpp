// The program's colour picker from the program's resources, as the colour
// patches and the paint colours pose it: the preference chooses it over the
// system's dialog, the fields, the axis buttons, a click in the slice and a
// sampled colour set the colour, OK gives it back, Cancel leaves the colour
// as it was, and a bad level in a field is refused with one alert.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/ColorPicker.h"
#include "color/ColorTables.h"
#include "color/CubeDialog.h"
#include "color/CubeViews.h"
#include "color/FBSelector.h"
#include "color/PaintColors.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/views/ViewBuilder.h"
#include "platform/comdlg/ColorDialog.h"
#include "platform/user/Edit.h"
#include "platform/user/Input.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/FailureTesting.h"
#include "tests/support/GoldenImage.h"
#include "tools/ColorSampleTrackers.h"
#include "tools/EyedropperTools.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "tests/appframe/DialogStepRunner.h"
#include "tests/program/DialogTestSupport.h"

namespace {

// Opens the real picker through RunColorPicker and plays steps against it while the call is
// blocked, then presses a button and checks both the answer and the colour passed by reference.
// Run joins these parts; the typing and clicking helpers send input to the dialog, and Current
// reads the colour from the shared cube state. That state, the preferences and the application
// services outlive a single test, so the fixture resets or saves them before a test and puts the
// saved ones back after it.
class ColourPickerDialogTest : public ResourceDialogFixture, protected DialogItems<TCubeDialog> {
 protected:
  void SetUp() override {
    // Saved ahead of the skip check because TearDown runs for a skipped test too; without this it
    // would write the members' initial values over the program's settings.
    savedApplication_ = GetApplicationServices();
    savedPicker_ = CurrentPreferences().colourPicker;
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    InstallCubeDialog();
    // Held in an optional so that it is built after the base fixture is up and dropped before the
    // base fixture goes down.
    identity_.emplace();
    CurrentPreferences().colourPicker = 1;
    // The cube state keeps its axis from one run of the picker to the next, so a fresh state is
    // needed for red to be the first fixed axis.
    TheCubeState() = CubeState();
    ClearColorChooserScript();
    // Records the alert numbers in place of showing alerts. The lambda holds this fixture's
    // address, so TearDown must put the saved services back before the fixture is gone.
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    ClearColorChooserScript();
    CurrentPreferences().colourPicker = savedPicker_;
    GetApplicationServices() = savedApplication_;
    identity_.reset();
    ResourceDialogFixture::TearDown();
  }

  // Runs the picker on the colour; the steps run one by one while it is up,
  // then the button is pressed (until the dialog has gone).
  bool Run(TColorValue& colour, std::vector<std::function<void()>> steps, const char (&button)[5] = "ok  ",
           bool forceSystem = false, const std::string& prompt = "Pick a red:") {
    // Stays false if the picker fails before it answers. The failure is caught inside the call and
    // reported here with its text, so a failed run reads as a false answer plus one test failure.
    bool answer = false;
    CaughtFailure caught;
    RunDialogSteps({.window = DialogWindowOf([] { return Dialog(); }),
                    .steps = std::move(steps),
                    .press = [&button] { Click(Item(button)); },
                    .what = "the picker"},
                   [&] { caught = CatchAnyFailure([&] { answer = RunColorPicker(prompt, colour, nullptr, forceSystem); }); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return answer;
  }

  // Types digits over a field's whole text from the keyboard.
  static void TypeKeys(const char (&id)[5], const char* text) {
    // Selecting from 0 to -1 takes in the whole text and Backspace clears it, so an empty text
    // leaves an empty field. The characters are sent as key codes, which works for digits because
    // their virtual key codes equal their character codes; letters and the minus sign need another
    // way in.
    SetFocus(Item(id));
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    InjectKeyStroke(VK_BACK);
    for (const char* c = text; *c != 0; ++c) InjectKeyStroke(*c);
    AdvanceVirtualClock(1000);
    // Gives the field one idle call after the clock has moved on, before the next step looks at
    // the result.
    IdleStep(View(id), 1);
  }
  // A click at a point of a view (its own coordinates).
  static void ClickAt(const char (&id)[5], int v, int h) {
    // The point goes from the view to the root view, then to the client area and the screen. Views
    // take the vertical part first and POINT the horizontal, hence the swap: (255, 0) in the view
    // has x 0 and y 255.
    TView* view = View(id);
    ASSERT_NE(view, nullptr);
    const LongPoint at = view->LocalToRootPoint({v, h});
    POINT p{at.h, at.v};
    ClientToScreen(Dialog()->PortWindow(), &p);
    // A second passes before the click, longer than the usual double-click time, so two clicks in
    // a row stay separate.
    AdvanceVirtualClock(1000);
    InjectClick(p.x, p.y);
  }
  static void SavePicture(const std::string& name) { ExpectDialogMatchesGolden(Dialog(), name); }
  // Reads the shared state and not the fields, so it shows the colour the picker holds at that
  // moment.
  static Levels8 Current() { return TheCubeState().current.GetRGB8(); }
  static void ExpectLevels(const Levels8& got, int r, int g, int b, const char* what) {
    EXPECT_TRUE(got.r == r && got.g == g && got.b == b)
        << what << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
  }

  TViewBuilder builder_;
  ApplicationServices savedApplication_;
  int16_t savedPicker_ = 2;
  std::vector<int16_t> alerts_;
  std::optional<IdentityMonitorTables> identity_;
};

TEST_F(ColourPickerDialogTest, TypedLevelsComeBackOnOKAndCancelLeavesTheColour) {
  std::string title, caption, red, green, blue;
  int16_t axis = 0;
  int32_t slider = -1;
  TColorValue colour = TColorValue::RGB8(10, 20, 30);
  EXPECT_TRUE(Run(colour, {
                              [&] {
                                // The picture is taken before any typing, while the fields still
                                // show the opening colour.
                                SavePicture("colour-picker.png");
                                char text[128] = {};
                                // The title belongs to the parent of the window that the dialog
                                // draws in.
                                GetWindowText(GetParent(Dialog()->PortWindow()), text, sizeof text);
                                title = text;
                                caption = Text("capt");
                                red = Text("red "), green = Text("gren"), blue = Text("blue");
                                axis = Dialog()->Axis();
                              },
                              [&] { TypeKeys("red ", "200"); },
                              [&] { slider = Dialog()->GetFixedPointValue(FourCC("red ")); },
                              [&] { TypeKeys("gren", "0"); },
                              [&] { TypeKeys("blue", "255"); },
                          }));
  EXPECT_EQ(title, "Color Picker");
  EXPECT_EQ(caption, "Pick a red:");
  EXPECT_EQ(red + " " + green + " " + blue, "10 20 30");
  EXPECT_EQ(axis, kCubeRedAxis) << "red is held fixed the first time";
  EXPECT_EQ(slider, 200);
  ExpectLevels(colour.GetRGB8(), 200, 0, 255, "OK");
  EXPECT_EQ(ColorChooserRequestCount(), 0) << "the system's dialog stayed shut";

  // Cancel after typing: the colour is what it was.
  const TColorValue before = colour;
  // The typed 99 must be thrown away: Cancel answers false and the caller's colour stays 200, 0,
  // 255.
  EXPECT_FALSE(Run(colour, {[&] { TypeKeys("gren", "99"); }}, "cncl"));
  EXPECT_TRUE(colour.IsEqual(before));

  // OK without a change keeps an HSB colour as it was, not rewritten as RGB.
  TColorValue hsb;
  // A trip through 8-bit levels could round the HSB values, so the comparison is with the whole
  // colour value and not with its RGB levels.
  hsb.SetHSBDegrees(300, 40, 70);
  const TColorValue hsbBefore = hsb;
  EXPECT_TRUE(Run(hsb, {}));
  EXPECT_TRUE(hsb.IsEqual(hsbBefore));
  // Covers the three runs above, since the list of alerts is not cleared between them.
  EXPECT_TRUE(alerts_.empty());
}

// Runs the picker 15 times, five bad texts in each of three fields. Each run types the text,
// presses OK, sees that the dialog is still up, and types 0 so that the final OK can succeed.
TEST_F(ColourPickerDialogTest, BadLevelsAreRefusedWithOneAlertEach) {
  struct Case {
    const char* typed;
    int16_t alert;
  };
  // Levels run from 0 to 255. Empty text and letters are not integers; 256, -1 and a number too
  // big for 32 bits are integers out of range.
  const Case cases[] = {{"", kNotAnIntegerAlert}, {"abc", kNotAnIntegerAlert}, {"256", kIntegerOutOfRangeAlert},
                        {"99999999999", kIntegerOutOfRangeAlert}, {"-1", kIntegerOutOfRangeAlert}};
  static constexpr char kIds[3][5] = {"red ", "gren", "blue"};
  for (int n = 0; n < 3; ++n) {
    // The helpers take a reference to an array of five characters, four for the id and one for the
    // closing zero, so a plain pointer would not do.
    const char(&id)[5] = kIds[n];
    for (const Case& c : cases) {
      alerts_.clear();
      // The levels start at 1, 2 and 3, so a 0 in the tested part can only come from the retyped
      // field.
      TColorValue colour = TColorValue::RGB8(1, 2, 3);
      bool stillUp = false;
      EXPECT_TRUE(Run(colour, {
                                  [&] { Type(id, c.typed); },
                                  [&] { Click(Item("ok  ")); },
                                  [&] { stillUp = Dialog() != nullptr; },
                                  [&] { TypeKeys(id, "0"); },
                              }));
      EXPECT_TRUE(stillUp) << id << " '" << c.typed << "'";
      // Comparing the whole list checks the number of alerts as well as the kind.
      EXPECT_EQ(alerts_, std::vector<int16_t>{c.alert}) << id << " '" << c.typed << "'";
      EXPECT_EQ(LevelOf(colour.GetRGB8(), n), 0) << id << " '" << c.typed << "'";
    }
  }
}

// Each result is read in the step after the action, once the input has been handled. The colour
// goes from 90, 100, 110 to 0, 0, 110 in the slice, to 255, 0, 0 by sampling, back to 90, 100, 110
// from the swatch, and ends at 90, 5, 110 with the typed green.
TEST_F(ColourPickerDialogTest, TheAxisTheSliceAndSampledColoursSetTheColour) {
  int16_t axis = 0;
  Levels8 corner{}, sampled{}, compared{};
  std::string blueField;
  bool taken = false;
  TColorValue colour = TColorValue::RGB8(90, 100, 110);
  EXPECT_TRUE(Run(colour, {
                              [&] { Click(Item("axb ")); },
                              [&] { axis = Dialog()->Axis(); },
                              // Bottom left of the slice with blue fixed: red 0, green 0.
                              [&] { ClickAt("xsct", 255, 0); },
                              [&] {
                                corner = Current();
                                blueField = Text("blue");
                              },
                              [&] {
                                const TColorValue red = TColorValue::RGB8(255, 0, 0);
                                taken = ForwardToCurrentDialog(&red, false);
                              },
                              [&] { sampled = Current(); },
                              // The lower half of the swatch: the colour the picker opened on.
                              [&] { ClickAt("pikt", 50, 10); },
                              [&] { compared = Current(); },
                              [&] { TypeKeys("gren", "5"); },
                          }));
  EXPECT_EQ(axis, kCubeBlueAxis);
  ExpectLevels(corner, 0, 0, 110, "slice corner");
  // The fixed part keeps its level when the slice is clicked.
  EXPECT_EQ(blueField, "110");
  EXPECT_TRUE(taken) << "the picker takes sampled colours";
  ExpectLevels(sampled, 255, 0, 0, "sampled");
  ExpectLevels(compared, 90, 100, 110, "comparison");
  ExpectLevels(colour.GetRGB8(), 90, 5, 110, "OK");
  EXPECT_EQ(TheCubeState().axis, kCubeBlueAxis) << "the axis stays for the next time";
}

TEST_F(ColourPickerDialogTest, TheSystemDialogServesWhenChosenOrForced) {
  // Preference 2 picks the system's dialog by itself; with preference 1 the force flag has to
  // overrule it.
  for (auto [choice, force] : {std::pair{int16_t(2), false}, std::pair{int16_t(1), true}}) {
    CurrentPreferences().colourPicker = choice;
    // Restarts the request count too, so one request is expected in each pass.
    ClearColorChooserScript();
    QueueColorChooserAccept(RGB(1, 2, 3));
    TColorValue colour = TColorValue::RGB8(9, 9, 9);
    bool cubeShown = false;
    // The step runs only while the cube dialog is up, so the flag stays false when the system's
    // dialog answers.
    EXPECT_TRUE(Run(colour, {[&] { cubeShown = true; }}, "ok  ", force));
    EXPECT_FALSE(cubeShown) << choice;
    EXPECT_EQ(ColorChooserRequestCount(), 1) << choice;
    ExpectLevels(colour.GetRGB8(), 1, 2, 3, "system");
  }
}

// While the picker is up it samples colours: a click on a paint-colour
// swatch hands that colour to it (no second picker opens and the paint
// colours stay), and with a point tool current a picked colour shows as the
// foreground and becomes that tool's target at the release.
TEST_F(ColourPickerDialogTest, ASamplingDialogTakesSwatchClicksAndPointToolsSetTargets) {
  // A copy, taken before sampling is installed and the paint colours are set.
  const PaintColorServices savedPaint = GetPaintColorServices();
  ToolServices& tools = GetToolServices();
  const auto savedTarget = tools.setTargetColorView;
  std::vector<std::pair<int16_t, Levels8>> targets;
  // Records the tool number and colour. It refers to a local list, so it must not stay installed
  // after this test.
  tools.setTargetColorView = [&](int16_t which, const TColorValue& c) { targets.push_back({which, c.GetRGB8()}); };
  InstallColorSampling();
  SetPaintColors(TColorValue::RGB8(10, 20, 30), TColorValue::RGB8(200, 210, 220), false);
  auto* swatches = new TFBSelector;
  swatches->SetSizeDirect({36, 52}, false);
  Levels8 fromForeground{}, fromBackground{}, pressed{}, afterPointTool{};
  TColorValue colour = TColorValue::RGB8(90, 100, 110);
  EXPECT_FALSE(Run(colour, {
                              [&] {
                                SelectTool(GetEyedropperTool());
                                EXPECT_TRUE(IsDialogSamplingColors());
                                // The mouse-down is handed to the selector directly. The points
                                // lie in opposite corners of its 36 by 52 area, over the
                                // foreground and the background.
                                swatches->HandleMouseDown({5, 5}, nullptr, 0);
                                fromForeground = Current();
                                swatches->HandleMouseDown({30, 45}, nullptr, 0);
                                fromBackground = Current();
                              },
                              [&] {
                                SelectTool(GetPointTool(1));
                                const TColorValue red = TColorValue::RGB8(255, 0, 0);
                                // The press is passed as 0 and the release as 2. The target list
                                // must hold one entry afterwards, so the press sets no target.
                                RouteColorToSamplingDialog(red, 0);
                                pressed = GetPaintColor(true).GetRGB8();
                                RouteColorToSamplingDialog(red, 2);
                                afterPointTool = Current();
                                ResetCurrentTools();
                              },
                          },
                  "cncl"));
  swatches->Free();
  // Put back before the checks, because a failed ASSERT leaves the test at once and would skip
  // anything below it.
  tools.setTargetColorView = savedTarget;
  GetPaintColorServices() = savedPaint;
  ExpectLevels(fromForeground, 10, 20, 30, "the foreground swatch");
  ExpectLevels(fromBackground, 200, 210, 220, "the background swatch");
  ExpectLevels(pressed, 255, 0, 0, "the press shows as the foreground");
  // Guards the indexing below, which needs an entry to read.
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].first, 1);
  ExpectLevels(targets[0].second, 255, 0, 0, "the grey target at the release");
  // This is still the background colour from the step before, which shows that red never reached
  // the picker.
  ExpectLevels(afterPointTool, 200, 210, 220, "the point tool's colour does not go to the picker");
  ExpectLevels(GetPaintColor(false).GetRGB8(), 200, 210, 220, "the background stays");
}

}  // namespace
