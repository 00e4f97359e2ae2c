// The halftone screen dialogs from the program's resources: the single
// screen typed and chosen, the printer's default dimming the screen, a
// custom spot function asked for when Custom is chosen and kept through a
// screen file (which the bitmap screen dialog shows as diamond), the four
// inks' screens with their automatic screens, and bad entries answered with
// one alert each.
#include <gtest/gtest.h>

#include "tests/appframe/ScriptedDialogTest.h"

#include <functional>
#include <vector>

#include "color/HalftonePrefs.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/controls/TextView.h"
#include "operations/modes/ScreenDialogs.h"
#include "platform/comdlg/CommonDialog.h"
#include "platform/user/MessageBox.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StandardFileDialog.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/Memory.h"

namespace {

// Runs the halftone screen dialogs from a script and checks what they leave in the record they
// were given. A test hands Run a call that opens a dialog and a list of steps, which act in order
// on items named by four-character codes. A list that does not end in a click on cncl is expected
// to end with the dialog accepted, and Cancel comes back as a raised failure with error 0. The
// dialogs also read and change program-wide state (the halftone settings, the file dialog script,
// the message box answerer), so the fixture sets these up and puts them back around the tests.
constexpr Fixed kLines(int n) { return Fixed(n) << 16; }

class ScreenDialogsTest : public ScriptedDialogTest<TTGDialog> {
 protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be tested again here.
    if (IsSkipped()) return;
    RegisterScreenDialogs();
    // The file dialogs take their templates from the first library.
    std::string path = "Z:" + std::string(LUMI_BIN_DIR) + "/KQ1.DLL";
    // LUMI_BIN_DIR follows the drive letter directly and may hold forward slashes; all of them,
    // the one before KQ1.DLL included, become backslashes.
    for (char& c : path)
      if (c == '/') c = '\\';
    kq1_ = LoadLibrary(path.c_str());
    // Copied before library1 is replaced, so that TearDown can put the earlier state back.
    savedAppFrame_ = AppFrameState();
    AppFrameState().library1 = kq1_;
    ResetFileDialogState();
    saved_ = HalftonePrefsUnit().Settings();
  }
  void TearDown() override {
    SetFileDialogScript(nullptr);
    SetMessageBoxAnswerer(nullptr);
    // After an early return from SetUp, kq1_ is still null and savedAppFrame_ was never filled, so
    // neither is used.
    if (kq1_ != nullptr) {
      // Put back before the library is freed, so that library1 is not left holding the handle of
      // an unloaded module.
      AppFrameState() = savedAppFrame_;
      FreeLibrary(kq1_);
    }
    ResetFileDialogState();
    HalftonePrefsUnit().Settings() = saved_;
    ScriptedDialogTest::TearDown();
  }
  // The next file dialog takes this name in the drive's root.
  void Choose(const std::string& name) {
    // The script runs later, when a file dialog opens, so the name is captured by value; drive_ is
    // reached through this, and TearDown drops the script while the fixture still exists.
    SetFileDialogScript([this, name](FileDialogSession& session) {
      session.ChangeFolder(drive_.Path());
      session.TypeName(name);
      EXPECT_TRUE(session.PressOK()) << name;
    });
    // Stays in force until TearDown: a message box that comes up meanwhile is answered Yes.
    SetMessageBoxAnswerer([](const std::string&, const std::string&, UINT) { return IDYES; });
  }
  static THalftoneCluster* Cluster() { return dynamic_cast<THalftoneCluster*>(View("half")); }
  // Picks the shape popup's n-th item (Custom is 1, the shapes from 3 on
  // with Custom allowed).
  static std::function<void()> OpenShapes() {
    return [] { Open("shap"); };
  }
  static std::function<void()> PickShape(int n) {
    // Gives back a step to be run later, hence n by value. It belongs after OpenShapes() in the
    // list.
    return [n] { Pick("shap", n); };
  }
  static void TypeSpot(const std::string& text) {
    auto* view = dynamic_cast<TTEView*>(View("text"));
    // ASSERT_NE returns from this helper alone, not from the test, and needs the void return type.
    ASSERT_NE(view, nullptr) << "the custom spot dialog is up";
    // Sized to the text exactly, with no terminating zero; an empty text gives a handle of size 0.
    MemoryHandle handle = NewMemoryHandle(int32_t(text.size()));
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(HandleData(handle)));
    view->SetText(handle);
  }

  TempDrive drive_{'S'};
  HalftonePrefs saved_;
  HMODULE kq1_ = nullptr;
  AppFrameStartupState savedAppFrame_;
};

TEST_F(ScreenDialogsTest, TheSingleScreenTakesWhatIsTypedAndChosenAndCancelKeepsIt) {
  THalftoneScreenSpec spec;
  // Cleared so that the frequency and angle can be typed; under the printer's default they are
  // dimmed and empty.
  spec.flags.usePrinterDefault = false;
  bool angleShown = false;
  const CaughtFailure ok = Run([&] { RunHalftoneScreenDialog(spec); },
                               {[&] { angleShown = Text("angl") == "45"; }, [] { Type("freq", "60"); },
                                [] { Type("angl", "-22.5"); }, OpenShapes(), PickShape(3)});
  ASSERT_FALSE(ok.raised) << ok.error;
  EXPECT_TRUE(angleShown);
  EXPECT_EQ(spec.screen.frequency, kLines(60));
  // 16.16 fixed point: 45 << 15 is 45 / 2 = 22.5, here negated.
  EXPECT_EQ(spec.screen.angle, -(Fixed(45) << 15));
  EXPECT_EQ(spec.screen.shape, kRoundSpot);
  EXPECT_FALSE(spec.flags.usePrinterDefault);
  EXPECT_TRUE(alerts_.empty());

  const THalftoneScreenSpec before = spec;
  const CaughtFailure cancelled =
      Run([&] { RunHalftoneScreenDialog(spec); }, {[] { Type("freq", "90"); }, [] { Click(Item("cncl")); }});
  // Error 0 tells a plain Cancel from a real failure. The 90 typed before it must not reach spec.
  EXPECT_TRUE(cancelled.raised);
  EXPECT_EQ(cancelled.error, 0);
  EXPECT_EQ(spec, before);
}

TEST_F(ScreenDialogsTest, ThePrintersDefaultDimsTheScreenAndKeepsTheOneGiven) {
  THalftoneScreenSpec spec;
  spec.flags.usePrinterDefault = false;
  spec.screen.frequency = kLines(80);
  // Starts as a text the fields cannot give, so the check also fails if the step never ran.
  std::string emptied = "?";
  const CaughtFailure ok = Run([&] { RunHalftoneScreenDialog(spec); },
                               {[] { Type("freq", "70"); }, [] { Click(Item("pdef")); },
                                [&] { emptied = Text("freq") + Text("angl"); }});
  ASSERT_FALSE(ok.raised) << ok.error;
  EXPECT_EQ(emptied, "") << "dimmed, the frequency and angle are empty";
  EXPECT_TRUE(spec.flags.usePrinterDefault);
  // The 80 given stays, not the 70 typed before the default was chosen.
  EXPECT_EQ(spec.screen.frequency, kLines(80));
}

TEST_F(ScreenDialogsTest, ACustomSpotFunctionIsAskedForKeptInAFileAndShownAsDiamondForABitmap) {
  const std::string spot = "{abs exch abs 2 copy add 1 le}";
  THalftoneScreenSpec spec;
  spec.flags.usePrinterDefault = false;
  // Choosing Custom brings up a second dialog, which takes the spot text and the click on OK.
  // Choose has to come before the click on save, because that click opens the file dialog the
  // script answers.
  const CaughtFailure ok = Run([&] { RunHalftoneScreenDialog(spec); },
                               {OpenShapes(), PickShape(1), [&] { TypeSpot(spot); },
                                [] { Click(Item("ok  ")); }, [&] { Choose("custom.vhs"); },
                                [] { Click(Item("save")); }});
  ASSERT_FALSE(ok.raised) << ok.error;
  EXPECT_EQ(spec.screen.shape, kCustomSpot);
  EXPECT_EQ(std::string(spec.screen.customText.begin(), spec.screen.customText.end()), spot);

  // Read back from the file: the custom text is whole.
  TScreenSet read;
  Choose("custom.vhs");
  ASSERT_TRUE(LoadScreenFile(read, 54));
  // One screen was saved, and each screen of the set read back equals it.
  for (const THalftoneScreen& screen : read.screens) EXPECT_EQ(screen, spec.screen);

  // An empty spot function is the same as Cancel: the shape stays round.
  THalftoneScreenSpec round;
  round.flags.usePrinterDefault = false;
  round.screen.shape = kRoundSpot;
  const CaughtFailure empty = Run([&] { RunHalftoneScreenDialog(round); },
                                  {OpenShapes(), PickShape(1), [&] { TypeSpot(""); }, [] { Click(Item("ok  ")); }});
  // Only the spot dialog counts as cancelled; the screen dialog stays up and is accepted, so
  // nothing is raised.
  ASSERT_FALSE(empty.raised) << empty.error;
  EXPECT_EQ(round.screen.shape, kRoundSpot);

  // The bitmap screen dialog has no custom shape: the file's screen shows diamond.
  THalftoneScreen bitmap;
  // Neither round nor diamond, so the diamond found afterwards can only come from loading the
  // file.
  bitmap.shape = kLineSpot;
  const CaughtFailure loaded =
      Run([&] { RunBitmapScreenDialog(bitmap); }, {[&] { Choose("custom.vhs"); }, [] { Click(Item("load")); }});
  ASSERT_FALSE(loaded.raised) << loaded.error;
  EXPECT_EQ(bitmap.shape, kDiamondSpot);
  EXPECT_TRUE(bitmap.customText.empty());
}

TEST_F(ScreenDialogsTest, TheFourInksKeepTheirScreensAndAutoFillsThem) {
  TScreenSet set(false);
  set.flags.usePrinterDefault = false;
  int16_t inkAfterChoice = 0;
  // Magenta typed, then the automatic screens for 300 dpi and 50 lines.
  const CaughtFailure typed = Run([&] { RunScreenSetDialog(set); },
                                  {[] { Open("ink "); }, [] { Pick("ink ", 2); },
                                   [&] { inkAfterChoice = dynamic_cast<TScreenDialogC*>(Dialog())->Ink(); },
                                   [] { Type("freq", "65"); }});
  ASSERT_FALSE(typed.raised) << typed.error;
  EXPECT_EQ(inkAfterChoice, 2);
  // Inks count from 1 and screens from 0, so ink 2 is screens[1].
  EXPECT_EQ(set.screens[1].frequency, kLines(65));
  EXPECT_EQ(set.screens[0], TScreenSet(false).screens[0]) << "cyan as it was";

  // Starts from the set the first run changed: the 65 typed for magenta must give way to the
  // automatic 47.4.
  const CaughtFailure automatic =
      Run([&] { RunScreenSetDialog(set); },
          {[] { Click(Item("auto")); }, [] { Type("pres", "300"); }, [] { Type("sfrq", "50"); },
           [] { Click(Item("ok  ")); }});
  ASSERT_FALSE(automatic.raised) << automatic.error;
  // Values such as 47.4 have no exact 16.16 form, so they are compared within 0.001.
  const auto near = [](Fixed value, double expected) { return std::abs(value / 65536.0 - expected) < 0.001; };
  EXPECT_TRUE(near(set.screens[0].frequency, 47.4) && near(set.screens[0].angle, 108.4));
  EXPECT_TRUE(near(set.screens[1].frequency, 47.4) && near(set.screens[1].angle, 161.6));
  EXPECT_TRUE(near(set.screens[2].frequency, 50) && near(set.screens[2].angle, 90));
  EXPECT_TRUE(near(set.screens[3].frequency, 53) && near(set.screens[3].angle, 45));
  // These go to the program's settings rather than the set, which is why the fixture saves and
  // restores them.
  EXPECT_EQ(HalftonePrefsUnit().Settings().autoResolution, kLines(300)) << "remembered";
  EXPECT_EQ(HalftonePrefsUnit().Settings().autoFrequency, kLines(50));
}

TEST_F(ScreenDialogsTest, BadEntriesGiveOneAlertEach) {
  // For the frequency: empty, not a number, too small and too large; for the angle: too large and
  // not a number.
  const std::vector<Entry> bad = {{"freq", ""}, {"freq", "abc"}, {"freq", "0"}, {"freq", "99999999"},
                                  {"angl", "181"}, {"angl", "x"}};
  std::vector<std::function<void()>> steps;
  std::vector<size_t> seen;
  AddBadEntrySteps(steps, {{"freq", "53"}, {"angl", "45"}}, bad, seen);
  // Leaves by Cancel, so that the screen can be checked to be untouched by all the entries.
  steps.push_back([this] { Click(Item("cncl")); });
  THalftoneScreen screen;
  const CaughtFailure run = Run([&] { RunBitmapScreenDialog(screen); }, steps);
  EXPECT_TRUE(run.raised);
  EXPECT_EQ(run.error, 0);
  EXPECT_EQ(seen, OneAlertEach(bad.size()));
  EXPECT_EQ(screen, THalftoneScreen());
}

}  // namespace
