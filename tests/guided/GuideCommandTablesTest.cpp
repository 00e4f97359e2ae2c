// The guide command tables as the program answers them: the guided menus'
// set-up in four document states, the editing commands with their tools,
// alerts and compound commands, the zoom caption, the selection modes and
// the guided buttons.
#include <gtest/gtest.h>

#include "guided/ClueCards.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuideCompoundCommands.h"
#include "guided/GuideEngine.h"
#include "guided/GuideMenuBehavior.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedPalettes.h"
#include "guided/GuidedSelectionModes.h"
#include "guided/ToolHints.h"
#include "platform/comdlg/CommonDialog.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "tools/CropTool.h"
#include "appframe/MenuManager.h"
#include "tests/guided/GuidedScript.h"
#include "tools/MarqueeTracker.h"
#include "tools/MoveTool.h"
#include "editing/SelectionCommands.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;
using program_script::FirstView;

// Posted commands are performed at once, as the next pass of the loop would.
void SelectRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  PostImageCommand(NewRectSelectCommand(5028, FirstView(), {top, left, bottom, right}));
  gApplication->ProcessPendingCommands();
}

void Menu(int32_t command) {
  SendMenuCommand(command);
  gApplication->ProcessPendingCommands();
}

// The red sample of the front document at (v, h).
uint8_t RedAt(int32_t v, int32_t h) {
  ChannelPlanes planes;
  FirstDocument()->GetTargetChannelRefs(planes);
  uint8_t value = 0;
  CopyPlaneRowsOut(*planes[0], {v, h, v + 1, h + 1}, &value, 1);
  return value;
}

// The File menu's item that holds the Open Special menu (it has no command).
int32_t OpenSpecialItem() {
  MenuRecord* file = MenuById(2);
  for (size_t i = 0; file != nullptr && i < file->items.size(); ++i)
    if (file->items[i].submenuId == 48) return EncodeMenuCommand(2, int32_t(i + 1));
  return 0;
}

// Each document state: what the menu set-up shows for a row of items.
struct MenuRow {
  const char* state;
  std::function<void()> arrange;
  // 10052 (doc), 10024 (part selected), 10029 (selection), 10046 (doc),
  // 10015 (free), 10874 (doc, after the engine), the Special Effects
  // submenus 10160-10162 (doc), Open (free, after the engine: a document
  // open greys it whatever the application enabled), Open Special (free)
  std::array<bool, 11> enabled;
};

TEST(GuideCommandTablesTest, MenuSetUpFollowsTheDocumentState) {
  std::array<int32_t, 11> items{10052, 10024, 10029, 10046, 10015, 10874, 10160, 10161, 10162, 20, 0};
  const std::vector<MenuRow> rows = {
      {"no document", [] {}, {false, false, false, false, true, false, false, false, false, true, true}},
      {"document, no selection", [] {}, {true, false, false, true, false, true, true, true, true, false, false}},
      {"part selected",
       [] { SelectRect(2, 2, 6, 6); },
       {true, true, true, true, false, true, true, true, true, false, false}},
      {"all selected", [] { Menu(1017); }, {true, false, true, true, false, true, true, true, true, false, false}},
  };
  program_script::AnswerNewImage(16, 16);
  std::vector<Step> steps;
  auto check = [&](const MenuRow& row) {
    return [&row, &items] {
      items.back() = OpenSpecialItem();
      ASSERT_NE(items.back(), 0);
      gApplication->SetupMenus();
      for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(IsCommandEnabled(items[i]), row.enabled[i]) << row.state << ": " << items[i];
    };
  };
  steps.push_back(check(rows[0]));
  steps.push_back(program_script::NewDocument());
  for (size_t r = 1; r < rows.size(); ++r) {
    steps.push_back([&rows, r] { rows[r].arrange(); });
    steps.push_back(check(rows[r]));
  }
  EXPECT_EQ(RunGuided("guided-menu-setup", steps), 0);
}

// Screen Saver without the screen saver's catalog says so once; the
// decorations keep the selection.
// Without a slide show the Screen Saver command asks where to make one (and
// makes nothing when the person cancels); Decorations keeps the selection.
TEST(GuideCommandTablesTest, ScreenSaverWithoutItsCatalogAsksWhereAndDecorationsKeepsTheSelection) {
  program_script::AnswerNewImage(16, 16);
  std::string asked, alert = "?";
  bool selectedAfterDecorations = false;
  std::vector<Step> steps{program_script::NewDocument(), [] { SelectRect(2, 2, 6, 6); }};
  steps.push_back([&] {
    SetFileDialogScript([&](FileDialogSession& session) {
      asked = session.Record().lpstrTitle != nullptr ? session.Record().lpstrTitle : "";
      session.PressCancel();
    });
    PostMessage(GetFrameWindow(), WM_COMMAND, WPARAM(10079), 0);
  });
  steps.push_back([&] {
    SetFileDialogScript(nullptr);
    alert = AnswerAlert();
  });
  steps.push_back([] { PostMessage(GetFrameWindow(), WM_COMMAND, 10758, 0); });
  steps.push_back([&] { selectedAfterDecorations = FirstDocument()->HasSelection(); });
  EXPECT_EQ(RunGuided("guided-not-built", steps), 0);
  EXPECT_EQ(asked, "Where Should the Slide Show Go?");
  EXPECT_EQ(alert, "") << "cancelled: nothing to say";
  EXPECT_TRUE(selectedAfterDecorations);
}

TEST(GuideCommandTablesTest, ZoomCaptionIsThreeDigitsAndAPercentSign) {
  const std::vector<std::pair<int16_t, std::string>> cases = {
      {-3, " 33%"}, {1, "100%"}, {2, "200%"}, {-2, " 50%"}, {0, "100%"}, {16, "1600%"}};
  for (const auto& [factor, text] : cases) EXPECT_EQ(ZoomCaptionText(factor), text) << factor;
}

TEST(GuideCommandTablesTest, EditingCommandsChooseToolsAndRefuseWithTheirAlerts) {
  program_script::AnswerNewImage(32, 32);
  std::string noDocument, noSelection, wholeSelected;
  const int result = RunGuided(
      "guided-layer-table",
      {[] {
         // Clue cards (the crop tool asks for one) stay off here: after the
         // preferences are read.
         GetClueCardHolder().AllOff();
         Perform(10003);  // the Change window: the editing behaviour answers
       },
       [] { Perform(10046); }, [&] { noDocument = AnswerAlert(); }, [] {}, program_script::NewDocument(),
       [] {
         Perform(10048);
         EXPECT_EQ(SelectedTool(), GetToolShortcuts().line);
         EXPECT_EQ(GetToolShortcuts().line->GetOpacity(), 100);
         ASSERT_NE(GuideHintPanel(), nullptr) << "the line opens its hint window with its options";
         EXPECT_TRUE(GuideHintWindow()->IsShown());
         Perform(10051);
         EXPECT_EQ(SelectedTool(), GetToolShortcuts().bucket);
         ASSERT_NE(GuideHintPanel(), nullptr) << "the colour-change hint";
         Perform(10044);
         EXPECT_EQ(GuideHintPanel(), nullptr) << "the next tool closes the hint";
         EXPECT_EQ(SelectedTool(), GetCropTool());
         Perform(10176);
         EXPECT_EQ(SelectedTool(), GetMoveTool()) << "the move button";
       },
       [] { Perform(10019); }, [&] { noSelection = AnswerAlert(); }, [] {},
       [] { Menu(1017); }, [] { Perform(10024); }, [&] { wholeSelected = AnswerAlert(); }, [] {},
       [] { EXPECT_TRUE(FirstDocument()->SelectionCoversAll()) << "nothing was deleted"; }});
  EXPECT_EQ(result, 0);
  EXPECT_NE(noDocument.find("Open a photo first"), std::string::npos) << noDocument;
  EXPECT_NE(noSelection.find("Select part"), std::string::npos) << noSelection;
  EXPECT_NE(wholeSelected.find("whole photo"), std::string::npos) << wholeSelected;
}

// The samples of one channel of the front document, row by row.
std::vector<uint8_t> ChannelSamples(int16_t channel) {
  const LongRect bounds = FirstDocument()->BoundsRef();
  std::vector<uint8_t> samples(size_t(bounds.right - bounds.left) * size_t(bounds.bottom - bounds.top));
  ChannelPlanes planes;
  FirstDocument()->GetTargetChannelRefs(planes);
  CopyPlaneRowsOut(*planes[channel], bounds, samples.data(), bounds.right - bounds.left);
  return samples;
}

// The filter guide commands run one filter whether a button of the Change
// window or an item of the guided menus sends them: Find Edges (a filter of
// the built-in list) leaves the same pixels both ways. A filter name that
// neither the built-in list nor a module holds says so. (The effects the
// modules serve are walked in GuidedEffectsTest.)
TEST(GuideCommandTablesTest, FilterCommandsRunOneFilterFromTheChangeWindowAndFromTheMenus) {
  program_script::AnswerNewImage(24, 24);
  std::vector<uint8_t> pattern, byButton, afterUndo, byMenu;
  std::string missing;
  auto fromMenu = [](int32_t command) { PostMessage(GetFrameWindow(), WM_COMMAND, WPARAM(command), 0); };
  std::vector<Step> steps{
      program_script::NewDocument(),
      [] {
        program_script::FillPattern(FirstDocument());
        Perform(10003);  // the Change window: the editing behaviour answers
      },
      [&] {
        pattern = ChannelSamples(2);
        Perform(10061);
      },
      [] { gApplication->ProcessPendingCommands(); },
      [&] {
        byButton = ChannelSamples(2);
        Menu(101);
      },
      [&] {
        afterUndo = ChannelSamples(2);
        fromMenu(10061);
      },
      [] { gApplication->ProcessPendingCommands(); },
      [&] {
        byMenu = ChannelSamples(2);
        RunFilterByName("No Such Effect...");
      },
      [&] { missing = AnswerAlert(); }};
  EXPECT_EQ(RunGuided("guided-filter-commands", steps), 0);
  EXPECT_NE(byButton, pattern) << "Find Edges ran from the button";
  EXPECT_EQ(afterUndo, pattern);
  EXPECT_EQ(byMenu, byButton) << "the menu item ran the same filter";
  EXPECT_FALSE(missing.empty()) << "a filter nobody serves says so";
}

TEST(GuideCommandTablesTest, DuplicateAndDeleteBackgroundRunAsOneCommandAndUndoAsOne) {
  program_script::AnswerNewImage(40, 40);
  uint8_t beforeDelete = 0, afterDelete = 0, outsideAfterDelete = 0, afterUndo = 0;
  auto sample = RedAt;
  const int result = RunGuided(
      "guided-compounds",
      {program_script::NewDocument(),
       [] { program_script::FillPattern(FirstDocument()); },
       [] { Perform(10003); },
       [] { Perform(10018); },
       [] {
         gApplication->ProcessPendingCommands();
         TCommandHandler* performer = FirstView();
         auto* duplicate = dynamic_cast<TDuplicateCommand*>(performer->GetLastCommand());
         ASSERT_NE(duplicate, nullptr) << "one compound is the command to undo";
         EXPECT_EQ(duplicate->GetCommandNumber(), kGuideDuplicateCommand);
         EXPECT_EQ(duplicate->Steps().size(), 2u) << "Select All, then the duplicate";
         EXPECT_TRUE(FirstDocument()->HasSelection());
         Menu(101);
       },
       [] {
         EXPECT_TRUE(FirstDocument()->SelectionCoversAll()) << "undo keeps the selection Select All made";
         Menu(1016);
       },
       [] { SelectRect(10, 10, 20, 20); },
       [&] {
         beforeDelete = sample(30, 30);
         Perform(10024);
       },
       [&] {
         afterDelete = sample(15, 15);
         outsideAfterDelete = sample(30, 30);
         EXPECT_TRUE(FirstDocument()->HasSelection()) << "the selection from before comes back";
         EXPECT_FALSE(FirstDocument()->SelectionCoversAll());
         Menu(101);
       },
       [&] { afterUndo = sample(30, 30); }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(afterDelete, program_script::PatternSample(0, 15, 15)) << "inside the selection stays";
  EXPECT_NE(outsideAfterDelete, beforeDelete) << "the background was deleted";
  EXPECT_EQ(afterUndo, beforeDelete) << "undo brings the background back";
}

TEST(GuideCommandTablesTest, SelectionModesSetToolShapeFlagsAndSlot) {
  struct Row {
    int16_t mode;
    int32_t variant;
    bool marquee;
    int16_t shape;
    uint8_t square;
    int16_t slot;
  };
  const std::vector<Row> rows = {
      {3, 2, true, TMarqueeTool::kRectangle, 0, 10009}, {6, 0, true, TMarqueeTool::kEllipse, 1, 10016},
      {6, 1, true, TMarqueeTool::kEllipse, 1, 10017},   {5, 0, true, TMarqueeTool::kRectangle, 1, 10013},
      {1, 0, false, 0, 0, 10001},                       {9, 0, true, TMarqueeTool::kRectangle, 0, 10007},
  };
  program_script::AnswerNewImage(16, 16);
  const int result = RunGuided("guided-selection-modes", {program_script::NewDocument(), [] { Perform(10003); }, [&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.mode * 10 + row.variant);
      SetGuidedSelectionMode(row.mode, row.variant);
      EXPECT_EQ(ForcedCombineMode(), row.variant);
      if (row.marquee) {
        EXPECT_EQ(SelectedTool(), GetMarqueeTool());
        EXPECT_EQ(GetMarqueeTool()->shape, row.shape);
        EXPECT_EQ(GuidedSquareMarquee(), row.square);
      } else {
        EXPECT_EQ(SelectedTool(), GetLassoTool(false));
        EXPECT_EQ(GuidedPolygonLasso(), 1);
      }
      EXPECT_EQ(SelectedTool()->SlotId(), row.slot);
      EXPECT_EQ(GetGuidedSelectionMode(), row.mode == 9 ? 3 : row.mode);
      auto* pressed = dynamic_cast<TVXButton*>(SelectionCluster()->FindSubView(
          row.variant == 0 ? FourCC("SBt5") : row.variant == 1 ? FourCC("SBt6") : FourCC("SBt7")));
      ASSERT_NE(pressed, nullptr);
      EXPECT_EQ(pressed->GetState(), 1);
    }
    // The move tool: no variant is pressed, the move button is.
    Perform(10176);
    for (FourCharCode id : {FourCC("SBt5"), FourCC("SBt6"), FourCC("SBt7")})
      EXPECT_EQ(dynamic_cast<TVXButton*>(SelectionCluster()->FindSubView(id))->GetState(), 0) << id;
    EXPECT_EQ(dynamic_cast<TVXButton*>(SelectionCluster()->FindSubView(FourCC("SBt8")))->GetState(), 1);
    // The menu items choose modes with variant 0.
    Menu(10155);
    EXPECT_EQ(GetGuidedSelectionMode(), 6);
    EXPECT_EQ(ForcedCombineMode(), 0);
  }});
  EXPECT_EQ(result, 0);
}

TEST(GuideCommandTablesTest, ButtonsTakeTheirCommandFromThePictureName) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"", 10000}, {"abc", 10000}, {"10046", 10046}, {"9998", 9998}, {"12 apples", 12}};
  for (const auto& [name, command] : cases) EXPECT_EQ(TVXButton::CommandFromPictureName(name), command) << name;
}

}  // namespace

namespace {

// The guided tab strip drawn into the screen's memory: the front tab over
// both neighbours, the others in their colour, a refused tab pressed.
TEST(GuideCommandTablesTest, TabTitleDrawsTheFrontTabLastAndRefusedTabsPressed) {
  const int result = RunGuided("guided-tab-title", {[] { Perform(9999); }, [] { Perform(10003); }, [] {
    auto* window = dynamic_cast<TFloatPalette*>(GetGuideShell()->CachedGuideWindow(10003));
    ASSERT_NE(window, nullptr);
    TVXPaletteTitle* title = GuideTitleOf(window);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->ClickTab(3));
    title->SetTabCallback([](TView*, int16_t tab) { return tab != 5; });
    title->ForceRedraw();
    program_script::DrawAtIdle();
    program_script::SaveScreen("guided-tab-title");
    const LongPoint at = title->LocalToRootPoint({0, 0});
    POINT origin{at.h, at.v};
    ClientToScreen(window->PortWindow(), &origin);
    const int top = origin.y + title->GetExtent().top, bottom = origin.y + title->GetExtent().bottom;
    auto pixel = [&](int16_t tab, int dx, int y) {
      return program_script::ScreenPixel(origin.x + title->TabLeft(tab) + dx, y);
    };
    // The Change window takes colour scheme 1.
    constexpr uint32_t kFront = 0xCCCCFF, kOther = 0xEEEEEE, kPressed = 0;
    EXPECT_EQ(pixel(3, title->TabWidth(3), top + 2), kFront);
    // The slope of tab 2 reaches into tab 3 at the bottom: the front tab,
    // drawn last, covers it.
    EXPECT_EQ(pixel(3, 2, bottom - 3), kFront);
    EXPECT_EQ(pixel(4, title->TabWidth(4), top + 2), kOther);
    EXPECT_EQ(pixel(1, title->TabWidth(1), top + 2), kOther);
    EXPECT_EQ(pixel(5, title->TabWidth(5), top + 2), kPressed) << "a refused tab shows pressed";
    EXPECT_FALSE(title->ClickTab(5));
    title->SetTabCallback(nullptr);
  }});
  EXPECT_EQ(result, 0);
}

}  // namespace

namespace {

// A variant button's command: the mode's tool current, its combine mode
// forced and the variant pressed.
TEST(GuideCommandTablesTest, TheVariantButtonsChooseHowDragsCombine) {
  program_script::AnswerNewImage(16, 16);
  const int result = RunGuided("guided-variants", {program_script::NewDocument(), [] {
    GetClueCardHolder().AllOff();
    Perform(9999);
    Perform(10003);
    Perform(10178);
    EXPECT_EQ(SelectedTool(), GetMarqueeTool());
    EXPECT_EQ(ForcedCombineMode(), 1);
    auto* add = dynamic_cast<TVXButton*>(SelectionCluster()->FindSubView(FourCC("SBt6")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetState(), 1);
  }});
  EXPECT_EQ(result, 0);
}

}  // namespace
