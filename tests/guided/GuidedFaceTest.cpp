// The guide shell as the program starts it: the permanent windows, the main
// modes, the guide windows the main buttons open and how a guide command
// finds the behaviour that answers it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedPalettes.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/guided/GuidedScript.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

using namespace guided_script;

TGuideShell* Shell() { return GetGuideShell(); }

// Packs the first four characters into one number with the first in the highest byte, so "clu0"
// becomes 0x636C7530. The id must have four characters, since all four are read without a length
// check.
FourCharCode Code(const char* id) {
  return FourCharCode(uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8 |
                      uint32_t(uint8_t(id[3])));
}

// A view that the palette does not have answers false, just as a hidden one does.
bool Shown(TView* palette, const char* id) {
  TView* view = palette->FindSubView(Code(id));
  return view != nullptr && view->IsShown();
}

// Searches the main palette only, and an id it does not find counts as disabled.
bool Enabled(const char* id) {
  TView* view = Shell()->MainPalette()->FindSubView(Code(id));
  return view != nullptr && view->IsEnabled();
}

// Gives an empty title for a null window, for one that is not a float palette and for a palette
// without a front panel, so a comparison with the expected title fails instead of crashing.
std::string FrontTitle(TWindow* window) {
  auto* palette = dynamic_cast<TFloatPalette*>(window);
  if (palette == nullptr || palette->GetFrontPanel() == nullptr) return "";
  CountedString title;
  palette->GetFrontPanel()->GetTitle(title);
  return title.Text();
}

TEST(GuidedShellTest, StartUpBuildsTheDesktopTheMainPaletteAndTheBanner) {
  const int result = RunGuided("guided-start", {[] {
    TGuideShell* shell = Shell();
    // A failed ASSERT returns from this step's function only, which keeps the lines below from
    // using a null pointer.
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->Desktop(), nullptr);
    ASSERT_NE(shell->MainPalette(), nullptr);
    ASSERT_NE(shell->Banner(), nullptr);
    const ShortRect area = TGuideShell::ScreenArea();
    EXPECT_FALSE(shell->Desktop()->IsShown()) << "the desktop stays behind, hidden";
    EXPECT_TRUE(shell->MainPalette()->IsShown());
    EXPECT_TRUE(shell->Banner()->IsShown());
    const LongRect main = shell->MainPalette()->OuterFrame();
    // The main palette takes the left edge of the area at full height, and the banner fills the
    // rest of the top from the palette's right edge to the area's right edge.
    EXPECT_EQ(main.top, area.top);
    EXPECT_EQ(main.left, area.left);
    EXPECT_EQ(main.bottom, area.bottom) << "the main palette runs down the whole guided area";
    const LongRect banner = shell->Banner()->OuterFrame();
    EXPECT_EQ(banner.top, main.top);
    EXPECT_EQ(banner.left, main.right);
    EXPECT_EQ(banner.right, area.right);
    // On the screen: the windows' own frames are those outer frames, and the
    // document windows begin where the palettes end.
    RECT mdi{}, mainRect{}, bannerRect{};
    // GetWindowRect answers in screen coordinates, so the native frames can be compared directly
    // with the outer frames and with the client window that holds the documents.
    GetWindowRect(GetMdiClientWindow(), &mdi);
    GetWindowRect(FrameOf(shell->MainPalette()), &mainRect);
    GetWindowRect(FrameOf(shell->Banner()), &bannerRect);
    EXPECT_EQ(bannerRect.top, banner.top);
    EXPECT_EQ(bannerRect.bottom, banner.bottom);
    EXPECT_EQ(bannerRect.bottom, mdi.top) << "the banner covers no document window's caption";
    EXPECT_EQ(mainRect.right, mdi.left);
    EXPECT_EQ(shell->MainMode(), 0);
    EXPECT_EQ(shell->ShownGuideWindow(), nullptr);
    EXPECT_EQ(shell->Activity(), nullptr);
    EXPECT_EQ(shell->AttachedCommandBehaviour(), nullptr);
    EXPECT_EQ(shell->FindMainButton(9999)->GuideNumber(), 9999) << "the picture's name is the command";
    EXPECT_EQ(shell->FindMainButton(12345), nullptr);
    program_script::SaveScreen("guided-start");
  }});
  EXPECT_EQ(result, 0);
}

// The rows run one after another in a single session, so each mode is entered from the one before
// it. 9998 and 9992 both lead to mode 0, and 9992 follows mode 1, so its row shows a real change
// back.
TEST(GuidedShellTest, EachMainModeShowsItsClusterButtonsAndBannerPicture) {
  struct Mode {
    int32_t command;
    int16_t mode;
    const char* cluster;
    std::vector<const char*> enabled, disabled;
    const char* picture;
  };
  const std::vector<Mode> modes = {
      {9999, 2, "clu0", {"Btn1", "Btn2", "Btn3", "Btn4"}, {"Bt15", "Bt12", "Bt14", "Bt13", "Bt16", "Bt17"}, "pic0"},
      {9998, 0, "clu1", {"Bt16", "Bt17"}, {"Bt15", "Bt12", "Bt14", "Bt13", "Btn1", "Btn2", "Btn3", "Btn4"}, "pict"},
      {10001, 1, "clu2", {"Bt15", "Bt12", "Bt14", "Bt13"}, {"Bt16", "Btn1", "Bt17", "Btn2", "Btn3", "Btn4"}, "pic1"},
      {9992, 0, "clu1", {"Bt16", "Bt17"}, {"Bt15", "Bt12", "Bt14", "Bt13", "Btn1", "Btn2", "Btn3", "Btn4"}, "pict"},
  };
  std::vector<Step> steps;
  for (const Mode& m : modes) {
    // The steps run later, inside RunGuided, and hold references to the rows. The vector of modes
    // must therefore stay alive and unchanged until that call returns.
    steps.push_back([&m] { Perform(m.command); });
    steps.push_back([&m] {
      TGuideShell* shell = Shell();
      SCOPED_TRACE(m.command);
      EXPECT_EQ(shell->MainMode(), m.mode);
      // Each cluster is compared with the expected one, so the two others must be hidden as well;
      // the banner pictures below are checked in the same way.
      for (const char* cluster : {"clu0", "clu1", "clu2"})
        EXPECT_EQ(Shown(shell->MainPalette(), cluster), std::string(cluster) == m.cluster) << cluster;
      for (const char* id : m.enabled) EXPECT_TRUE(Enabled(id)) << id;
      for (const char* id : m.disabled) EXPECT_FALSE(Enabled(id)) << id;
      for (const char* picture : {"pict", "pic0", "pic1"})
        EXPECT_EQ(Shown(shell->Banner(), picture), std::string(picture) == m.picture) << picture;
      EXPECT_TRUE(shell->Banner()->IsShown());
    });
  }
  EXPECT_EQ(RunGuided("guided-modes", steps), 0);
}

// What each guide window command opens: its panels, the one in front and
// the behaviour that answers its buttons.
struct GuideWindowRow {
  int32_t command;
  int16_t panels;
  const char* front;
  // One of the words BehaviourName gives, compared as text.
  const char* behaviour;
};

// The first cast that succeeds decides the word. "none" means that nothing is attached, while
// "other" means a handler of a class not listed here.
const char* BehaviourName(TAttachedHandler* b) {
  if (b == nullptr) return "none";
  if (dynamic_cast<TActivityStarterBehavior*>(b)) return "starter";
  if (dynamic_cast<TGuideOpenBehavior*>(b)) return "open";
  if (dynamic_cast<TGuideLayerBehavior*>(b)) return "layer";
  if (dynamic_cast<TGuideDocumentBehavior*>(b)) return "document";
  return "other";
}

TEST(GuidedShellTest, MainButtonsOpenTheirGuideWindowsWithTheirBehaviour) {
  const std::vector<GuideWindowRow> rows = {
      {9994, 1, "Fix a Photo", "starter"}, {9995, 5, "Backgrounds", "starter"},
      {9996, 1, "Share a Photo", "starter"}, {10002, 1, "Get a Photo", "open"},
      {10003, 6, "Quality", "layer"},        {10004, 2, "Save", "document"},
      {10030, 5, "Artistic", "layer"},
  };
  // The Effects window asks for clue card 17: cards stay off here.
  GetClueCardHolder().AllOff();
  std::vector<Step> steps;
  // Filled while the steps run: each window is kept under its command, for the hiding check of
  // later rows and for the comparison at the end.
  std::map<int32_t, TWindow*> opened;
  for (const GuideWindowRow& row : rows) {
    steps.push_back([&row] { Perform(row.command); });
    steps.push_back([&row, &opened] {
      SCOPED_TRACE(row.command);
      TGuideShell* shell = Shell();
      TWindow* window = shell->ShownGuideWindow();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window, shell->CachedGuideWindow(row.command));
      EXPECT_TRUE(window->IsShown());
      EXPECT_EQ(static_cast<TFloatPalette*>(window)->PanelCount(), row.panels);
      EXPECT_EQ(FrontTitle(window), row.front);
      EXPECT_STREQ(BehaviourName(shell->AttachedCommandBehaviour()), row.behaviour);
      // The current window is added only after this loop, so the map holds just the windows of
      // earlier rows, and all of those must be hidden by now.
      for (auto& [command, other] : opened) EXPECT_FALSE(other->IsShown()) << "the window of " << command << " hid";
      opened[row.command] = window;
    });
  }
  // A repeated command does nothing, not even attaching its behaviour again.
  steps.push_back([] {
    // 10030 is the last row, so its window is still the shown one. With the behaviour detached by
    // hand, a repeat that did attach it again would be noticed in the next step, which expects
    // none.
    TGuideShell* shell = Shell();
    shell->DetachHandler(shell->AttachedCommandBehaviour());
    Perform(10030);
  });
  steps.push_back([] {
    EXPECT_EQ(Shell()->AttachedCommandBehaviour(), nullptr);
    EXPECT_EQ(Shell()->ShownGuideWindow(), Shell()->CachedGuideWindow(10030));
    // Windows are built once and kept.
    Perform(9994);
  });
  // The pointer equals the one stored by the first row, so the window was shown again and not
  // rebuilt.
  steps.push_back([&opened] { EXPECT_EQ(Shell()->ShownGuideWindow(), opened[9994]); });
  EXPECT_EQ(RunGuided("guided-windows", steps), 0);
  // The holder is shared beyond this test, so the cards are switched on again once the script has
  // ended.
  GetClueCardHolder().AllOn();
}

// One session walks through the whole route: a mode, a guide window, an activity, a refused main
// button, an unknown command, the closing of the activity and then the two activities that Windows
// NT refuses. Each step relies on the state the previous ones left.
TEST(GuidedShellTest, CommandsGoToTheActivityFirstThenTheWindowBehaviourThenVxmt) {
  std::string refusedMain, refusedNT, refusedNT45;
  // Kept across steps, to show that the refused and the unknown command leave the very same
  // activity running.
  TActivityPanelHandler* first = nullptr;
  const int result = RunGuided(
      "guided-routing",
      {[] { Perform(10001); },
       [] { Perform(9994); },
       // The starter of the Fix window answers the activity command.
       [] { Perform(10006); },
       [&] {
         first = Shell()->Activity();
         ASSERT_NE(first, nullptr);
         // A main button's command reaches the activity before the shell.
         Perform(9994);
       },
       [&] { refusedMain = AnswerAlert(); },
       [] {},
       [&] {
         EXPECT_EQ(Shell()->Activity(), first);
         // The activity's own panel window is still shown, so 9994 did not bring up the Fix window
         // while the activity ran.
         EXPECT_EQ(Shell()->ShownGuideWindow(), first->PanelWindow());
         // A command nobody knows changes nothing.
         Perform(12345);
       },
       [&] {
         EXPECT_EQ(Shell()->Activity(), first);
         // Mode 1 comes from the 10001 at the start of the script; neither the activity nor the
         // unknown command has changed it.
         EXPECT_EQ(Shell()->MainMode(), 1);
         // The closing tab ends the activity and shows the Fix window again.
         Perform(10200);
       },
       [] {
         EXPECT_EQ(Shell()->Activity(), nullptr);
         EXPECT_EQ(Shell()->ShownGuideWindow(), Shell()->CachedGuideWindow(9994));
         EXPECT_STREQ(BehaviourName(Shell()->AttachedCommandBehaviour()), "starter") << "its window answers again";
         Perform(9996);
       },
       [] { Perform(11041); },
       [&] { refusedNT = AnswerAlert(); },
       [] {},
       [] {
         if (IsWindowsNT()) {
           EXPECT_EQ(Shell()->Activity(), nullptr) << "refused: nothing started";
         }
         // Where 11041 is not refused, its activity has to be closed first, or 11045 would go to
         // that activity instead of starting its own.
         if (Shell()->Activity() != nullptr) Perform(10200);
       },
       [] {
         // Lets whatever the closing command left pending finish before the next activity is asked
         // for.
         gApplication->ProcessPendingCommands();
         Perform(11045);
       },
       [&] { refusedNT45 = AnswerAlert(); },
       [] {},
       [] {
         if (IsWindowsNT()) {
           EXPECT_EQ(Shell()->Activity(), nullptr) << "11045 refused too";
         }
       }});
  EXPECT_EQ(result, 0);
  EXPECT_NE(refusedMain.find("Finish this activity first"), std::string::npos) << refusedMain;
  // The alert texts were collected during the run and are judged here, only on the system where
  // the two activities are refused.
  if (IsWindowsNT()) {
    EXPECT_NE(refusedNT.find("not available on this system"), std::string::npos) << refusedNT;
    EXPECT_NE(refusedNT45.find("not available on this system"), std::string::npos) << refusedNT45;
  }
}

}  // namespace
