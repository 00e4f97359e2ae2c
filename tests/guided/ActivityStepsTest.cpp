// An activity's steps: which tab may come forward and what entering it posts,
// the activity panel with its picture, and the photo sources that nobody
// supplies.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "formats/FileFormat.h"
#include "formats/FileFormatRegistry.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedPalettes.h"
#include "guided/activities/ActivityActions.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "tests/guided/GuidedScript.h"
#include "appframe/CommandEntry.h"
#include "tests/program/ToolTracking.h"
#include "tools/HandZoomTools.h"
#include "tools/MoveTool.h"
#include "tools/SelectionTools.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

using namespace guided_script;

int16_t FrontIndex(TFloatPalette* palette) {
  int16_t front = 0;
  palette->GetPanelList(front);
  return front;
}

std::string TitleOf(TPalettePanel* panel) {
  CountedString title;
  panel->GetTitle(title);
  return title.Text();
}

TEST(ActivityStepsTest, TabsAreWalkedOneStepAtATimeAndTheLastTabEndsTheActivity) {
  struct Click {
    int16_t tab;
    bool comesForward;
    int16_t frontAfter;
    std::vector<int32_t> posted;
  };
  // Touch Up: 1 heading, 2 picture, 3 photo source, 4 to 7 steps, 8 closing.
  const std::vector<Click> clicks = {
      {1, false, 2, {}},         // never back to the heading
      {4, false, 2, {}},         // two places away
      {3, true, 3, {}},
      {4, true, 4, {10998}},     // from the photo source on: flattened for the activity
      {5, true, 5, {}},
      {4, true, 4, {}},          // back again: the step was 5, nothing posted
      {8, false, 4, {10200}},    // the closing tab, though not next to the front one
  };
  std::vector<Step> steps = {[] { Perform(9994); }, [] { Perform(10008); }, [] {}};
  steps.push_back([] {
    TActivityPanelHandler* activity = GetGuideShell()->Activity();
    ASSERT_NE(activity, nullptr);
    TFloatPalette* window = activity->PanelWindow();
    ASSERT_EQ(window->PanelCount(), 8);
    EXPECT_EQ(FrontIndex(window), 2) << "the picture panel comes first";
    EXPECT_EQ(TitleOf(window->GetPanel(1)), "Touch Up") << "the heading's guide string";
    EXPECT_EQ(TitleOf(window->GetPanel(2)), "About") << "the activity's picture from its library";
    EXPECT_EQ(TitleOf(window->GetPanel(6)), "Change") << "a shared panel's tab says what the step does";
    EXPECT_EQ(TitleOf(window->GetPanel(8)), "Done");
  });
  for (const Click& click : clicks) {
    steps.push_back([&click] {
      SCOPED_TRACE(click.tab);
      gApplication->ProcessPendingCommands();  // what the last click posted
      TActivityPanelHandler* activity = GetGuideShell()->Activity();
      ASSERT_NE(activity, nullptr);
      TFloatPalette* window = activity->PanelWindow();
      EXPECT_EQ(GuideTitleOf(window)->ClickTab(click.tab), click.comesForward);
      EXPECT_EQ(FrontIndex(window), click.frontAfter);
      EXPECT_EQ(QueuedGuideCommands(), click.posted);
    });
  }
  steps.push_back([] {
    gApplication->ProcessPendingCommands();
    EXPECT_EQ(GetGuideShell()->Activity(), nullptr) << "10200 ended it";
    EXPECT_EQ(GetGuideShell()->ShownGuideWindow(), GetGuideShell()->CachedGuideWindow(9994));
  });
  EXPECT_EQ(RunGuided("guided-steps", steps), 0);
}

TEST(ActivityStepsTest, TheEndOfAnActivityShowsTheWholePhoto) {
  program_script::AnswerNewImage(1600, 2400);
  int16_t during = 0, after = 0;
  LongRect visible, extent;
  const int result = RunGuided(
      "guided-activity-end-zoom",
      {program_script::NewDocument(),
       [] {
         TRasterView* view = ActiveImageView();
         ASSERT_NE(view, nullptr);
         ZoomViewKeepingCenter(view, 1, false);
         Perform(9994);
       },
       [] { Perform(10008); }, [] {},
       [&] {
         ASSERT_NE(GetGuideShell()->Activity(), nullptr);
         during = ActiveImageView()->Zoom();
         Perform(10200);
       },
       [&] {
         gApplication->ProcessPendingCommands();
         EXPECT_EQ(GetGuideShell()->Activity(), nullptr);
         TRasterView* view = ActiveImageView();
         after = view->Zoom();
         visible = view->GetVisibleRect();
         extent = view->GetExtent();
       }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(during, 1);
  EXPECT_LT(after, -1) << "zoomed out";
  EXPECT_TRUE(visible.top <= extent.top && visible.left <= extent.left && visible.bottom >= extent.bottom &&
              visible.right >= extent.right)
      << "the whole photo shows";
}

TEST(ActivityStepsTest, MissingSourcesAreHiddenAndTheRestCloseUp) {
  static constexpr const char* kAnyAcquireSource = "(an acquire module)";
  struct Case {
    const char* found;  // the one source supplied, or none
    bool photoPanelInFront;
    bool scanShown, cameraShown;
    int32_t cameraLeft;
    int32_t heightLost;
  };
  const std::vector<Case> cases = {
      {nullptr, false, false, false, 146, 90},  // nothing supplied: the panel shrinks
      {"Digital Camera", false, false, true, 146 - 71, 0},
      {"Digital Camera", true, false, true, 146 - 80, 0},
      {"Scanner", true, true, false, 146, 0},
      // An acquire module of any name supplies the scanner and the camera.
      {kAnyAcquireSource, false, true, true, 146, 0},
  };
  static const char* found = nullptr;
  static GuideSourceNames programs;
  std::vector<Step> steps;
  // The started program finds a file format by its exact name only.
  steps.push_back([] {
    programs = GetGuideSourceNames();
    ASSERT_NE(programs.formatNamed, nullptr);
    ASSERT_NE(programs.plugInNamed, nullptr);
    EXPECT_FALSE(programs.formatNamed("Digital Camera"));
    EXPECT_FALSE(programs.plugInNamed("Digital Camera")) << "no module of that name";
    ASSERT_NE(programs.anyAcquireSource, nullptr);
    EXPECT_TRUE(programs.anyAcquireSource()) << "the program's own Scanner or Camera";
    const TFileFormatRegistry* registry = GetFileFormatRegistry();
    if (registry == nullptr) return;  // the formats are not started here
    CountedString name;
    registry->Get(0)->GetName(name);
    std::string shouted = name.ToString();
    for (char& ch : shouted) ch = char(std::toupper(uint8_t(ch)));
    EXPECT_TRUE(programs.formatNamed(name.ToString().c_str())) << name.ToString();
    if (shouted != name.ToString()) {
      EXPECT_FALSE(programs.formatNamed(shouted.c_str()));
    }
  });
  for (const Case& c : cases) {
    steps.push_back([&c] {
      SCOPED_TRACE(c.found != nullptr ? c.found : "none");
      // The started program looks in its own lists; these look in the case.
      GetGuideSourceNames().plugInNamed = [](const char*) { return false; };
      GetGuideSourceNames().formatNamed = [](const char* name) {
        return found != nullptr && std::strcmp(name, found) == 0;
      };
      GetGuideSourceNames().anyAcquireSource = [] { return found == kAnyAcquireSource; };
      found = c.found;
      TFloatPalette* window = NewGuideWindow();
      TPalettePanel* sources = AddGuidePanel(window, kSourcePanel);
      const int32_t height = sources->GetSize().v;
      if (c.photoPanelInFront) {
        AddGuidePanel(window, kFallbackPicturePanel);
        window->SelectPanelAt(2, false);
      } else {
        window->SelectPanelAt(1, false);
      }
      HideMissingSources(window);
      TView* scan = sources->FindSubView(FourCC("Scan"));
      TView* camera = sources->FindSubView(FourCC("Cam "));
      ASSERT_NE(scan, nullptr);
      ASSERT_NE(camera, nullptr);
      EXPECT_EQ(scan->IsShown(), c.scanShown);
      EXPECT_EQ(scan->IsEnabled(), c.scanShown);
      EXPECT_EQ(camera->IsShown(), c.cameraShown);
      EXPECT_EQ(sources->FindSubView(FourCC("CamL"))->IsShown(), c.cameraShown);
      EXPECT_EQ(camera->GetLocation().h, c.cameraLeft);
      if (!c.photoPanelInFront) {
        EXPECT_EQ(height - sources->GetSize().v, c.heightLost);
      }
      CloseAndFreeGuidedWindow(window);
    });
  }
  EXPECT_EQ(RunGuided("guided-sources", steps), 0);
  GetGuideSourceNames() = programs;
}


// The photo of an activity is made ready as its editing steps begin (10998):
// its layers are merged for good and it becomes untitled; a photo that holds
// an activity's photo layer already is refused, closed, and the activity goes
// back to the photo source.
TEST(ActivityStepsTest, ThePhotoIsMergedOrRefusedAsTheEditingStepsBegin) {
  struct Seen {
    int16_t layersBefore = -1, layersAfter = -1, frontTab = 0;
    int32_t changeCount = 0;
    size_t documents = 0;
    std::string alert;
  };
  auto run = [](int16_t layerItem) {
    Seen seen;
    program_script::AnswerNewImage(120, 160);
    const int result = RunGuided(
        "guided-activity-ready",
        {program_script::NewDocument(), [] { Perform(9994); }, [] { Perform(10008); }, [] {},
         [layerItem] {
           GuideLayerNamed(layerItem, true);
           WaitWithView();
         },
         [&seen] {
           TImageDocument* photo = ActiveImageView()->Document();
           seen.layersBefore = photo->GetLayeredImage()->CountLayers();
           photo->SetChangeCount(0);  // saved as it is: closing asks nothing
           Perform(10998);
         },
         [&seen] { seen.alert = AnswerAlert(); }, [] {},
         [&seen] {
           gApplication->ProcessPendingCommands();
           seen.documents = size_t(gApplication->Documents().GetSize());
           if (TRasterView* view = ActiveImageView()) {
             const TLayeredImage* image = view->Document()->GetLayeredImage();
             seen.layersAfter = image->HasNoLayers() ? 0 : image->CountLayers();
             seen.changeCount = view->Document()->GetChangeCount();
           }
           seen.frontTab = GetGuideShell()->Activity()->FrontTab();
           Perform(10200);
         }});
    EXPECT_EQ(result, 0);
    return seen;
  };
  const Seen merged = run(23);
  EXPECT_EQ(merged.layersBefore, 2);
  EXPECT_LT(merged.layersAfter, 2);
  EXPECT_GE(merged.changeCount, 10000) << "untitled, counted as changed";
  EXPECT_EQ(merged.alert, "");
  EXPECT_EQ(merged.documents, 1u);
  const Seen refused = run(46);
  EXPECT_NE(refused.alert.find("made by an activity"), std::string::npos) << refused.alert;
  EXPECT_EQ(refused.documents, 0u);
  EXPECT_EQ(refused.frontTab, 3);
}

// A marquee drag that ends inside an activity hands on to the layer-move
// tool, so that the selection can be moved at once; outside an activity the
// marquee stays.
TEST(ActivityStepsTest, AMarqueeDragInAnActivityHandsOnToTheMoveTool) {
  program_script::AnswerNewImage(120, 160);
  TTool* outside = nullptr;
  TTool* inside = nullptr;
  bool selectedOutside = false;
  const int result = RunGuided(
      "guided-marquee-in-activity",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(),
       [&] {
         program_script::Drag(GetMarqueeTool(), {10, 10}, {40, 50});
         outside = SelectedTool();
         selectedOutside = program_script::FirstDocument()->HasSelection();
         Perform(9994);
       },
       [] { Perform(10008); }, [] {},
       [&] {
         ASSERT_NE(GetGuideShell()->Activity(), nullptr);
         program_script::Drag(GetMarqueeTool(), {20, 20}, {60, 70});
         inside = SelectedTool();
         Perform(10200);
       }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(selectedOutside);
  EXPECT_EQ(outside, GetMarqueeTool());
  EXPECT_EQ(inside, GetLayerMoveTool());
}

}  // namespace
