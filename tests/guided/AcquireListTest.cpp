// The guided acquire list with the test acquire modules installed: it lists
// the sources in menu order, the source picked in its pop-up acquires a new
// photo, Cancel does nothing, and a source the guided texts name that no
// module has offers the installed ones, or gives its alert when there are
// none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "framework/controls/Popup.h"
#include "guided/AcquireListDialog.h"
#include "guided/ClueCards.h"
#include "imagedata/document/ImageDocument.h"
#include "plugins/acquire/AcquirePlugIn.h"
#include "plugins/menus/PlugInMenu.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/appframe/DialogClicks.h"

using namespace guided_script;

namespace {

// The program's acquire sources become the test modules.
struct TestSources {
  std::unique_ptr<TestPlugInFolder> folder;
  std::unique_ptr<PlugInList> list;
  void Install() {
    folder = std::make_unique<TestPlugInFolder>();
    std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/test-plugins/AcquireSource.8BA",
                               folder->HostPath("AcquireSource.8BA"));
    list = folder->Discover();
    TheAcquireUnit().BuildMenuList(*list);
    GetClueCardHolder().AllOff();
    Perform(10002);  // the Get Photo window
  }
};

std::vector<std::string> MenuNames() {
  std::vector<std::string> names;
  const PlugInMenu& menu = AcquireMenuList();
  for (size_t i = 0; i < menu.Count(); ++i) {
    CountedString name;
    menu.At(i)->GetName(name);
    names.push_back(name.ToString());
  }
  return names;
}

TVXAcquireListDialog* ListDialog() { return dynamic_cast<TVXAcquireListDialog*>(CurrentDialog()); }

HWND ItemWindow(FourCharCode key) {
  TView* view = ListDialog() != nullptr ? ListDialog()->FindSubView(key) : nullptr;
  return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
}

struct ListRun {
  std::vector<std::string> shown;
  std::vector<std::string> menu;
  int16_t selected = 0;
  bool doneIsCancel = false;
  bool popupFocused = false;
  int32_t documents = -1;
  LongPoint acquiredSize{-1, -1};
};

// The photo file looked for on the drives (item 4 of the drive files).
constexpr char kSampleOnDrive[] = "PHOTOS/SAMPLE.JPG";

// Opens the list, picks the source of that name (none: keeps item 1) and
// ends the list with the key; then performs what it posted.
ListRun RunList(const std::string& pick, int key) {
  TestSources sources;
  ListRun run;
  std::vector<Step> steps{[&] { sources.Install(); }, [] { Perform(10015); }};
  steps.push_back([&] {
    TVXAcquireListDialog* dialog = ListDialog();
    ASSERT_NE(dialog, nullptr) << "the acquire list is not up";
    run.menu = MenuNames();
    TPopup* popup = dialog->Sources();
    for (int16_t i = 1; i <= popup->CountItems(); ++i) {
      CountedString text;
      popup->GetItemText(i, text);
      run.shown.push_back(text.ToString());
    }
    run.selected = popup->GetCurrentItem();
    // Enter at once takes OK, not the button that has the focus.
    run.popupFocused = GetFocus() == ItemWindow(FourCC("cpop"));
    run.doneIsCancel = dialog->FindSubView(FourCC("done")) == dialog->FindSubView(FourCC("cncl"));
    if (!pick.empty()) OpenPopupList(ItemWindow(FourCC("cpop")));
  });
  if (!pick.empty())
    steps.push_back([&] {
      const std::vector<std::string>& names = run.shown;
      const auto at = std::find(names.begin(), names.end(), pick);
      ASSERT_NE(at, names.end());
      PickPopupItem(ItemWindow(FourCC("cpop")), int(at - names.begin()) + 1);
    });
  steps.push_back([key] { InjectKeyStroke(key); });
  steps.push_back([&] {
    gApplication->ProcessPendingCommands();
    run.documents = gApplication->Documents().GetSize();
    if (TImageDocument* acquired = LastAcquiredDocument()) run.acquiredSize = acquired->BoundsRef().Size();
  });
  EXPECT_EQ(RunGuided("acquire-list", steps), 0);
  return run;
}

TEST(AcquireListTest, ListsTheSourcesAndAcquiresFromThePickedOne) {
  const ListRun run = RunList("Grey Sixteen", VK_RETURN);
  EXPECT_EQ(run.shown, run.menu);
  EXPECT_NE(std::find(run.shown.begin(), run.shown.end(), "Gradient"), run.shown.end());
  EXPECT_EQ(run.selected, 1);
  EXPECT_TRUE(run.popupFocused);
  EXPECT_TRUE(run.doneIsCancel);
  EXPECT_EQ(run.documents, 1);
  // The picked source's 6 x 5 image, not its neighbour's.
  EXPECT_EQ(run.acquiredSize, (LongPoint{6, 5}));
}

TEST(AcquireListTest, CancelAcquiresNothing) {
  const ListRun run = RunList("", VK_ESCAPE);
  // A second showing lists each source once.
  EXPECT_FALSE(run.shown.empty());
  EXPECT_EQ(run.shown, run.menu);
  EXPECT_EQ(run.documents, 0);
}

// The scanner button's source name is no module's: with several sources the
// person picks one from the list, with none the alert says so.
TEST(AcquireListTest, ASourceNamedByNoModuleOffersTheInstalledOnes) {
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "several sources" : "none");
    TestSources sources;
    PlugInList none;
    std::string alert;
    bool listShown = false;
    int32_t documents = -1;
    std::vector<Step> steps{[&] {
                              if (installed) {
                                sources.Install();
                              } else {
                                TheAcquireUnit().BuildMenuList(none);
                                GetClueCardHolder().AllOff();
                                Perform(10002);
                              }
                            },
                            [] { Perform(12011); },
                            [&] {
                              listShown = ListDialog() != nullptr;
                              if (listShown)
                                InjectKeyStroke(VK_ESCAPE);
                              else
                                alert = AnswerAlert();
                            },
                            [&] {
                              gApplication->ProcessPendingCommands();
                              documents = gApplication->Documents().GetSize();
                            }};
    EXPECT_EQ(RunGuided("acquire-named", steps), 0);
    EXPECT_EQ(listShown, installed);
    if (!installed) {
      EXPECT_NE(alert.find("not installed"), std::string::npos) << alert;
    }
    EXPECT_EQ(documents, 0);
  }
}

// Drive Q: is empty, R: is missing, S: holds the photo: the search goes past
// the gap and opens it; with the photo on no drive, alert 10021.
TEST(AcquireListTest, PhotoIsLookedForOnEveryDrive) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "on S:" : "nowhere");
    TempDrive empty('Q'), holder('S');
    std::filesystem::create_directories(holder.Host("PHOTOS"));
    if (present)
      std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/Backgrounds/Textures/Linen.jpg", holder.Host(kSampleOnDrive));
    std::string alert;
    int32_t opened = -1;
    std::vector<Step> steps{[] {
                              GetClueCardHolder().AllOff();
                              Perform(10002);
                            },
                            [] { Perform(12010); }, [&] { alert = AnswerAlert(); },
                            [&] {
                              gApplication->ProcessPendingCommands();
                              opened = gApplication->Documents().GetSize();
                            }};
    InstallFileFormats();
    EXPECT_EQ(RunGuided("acquire-drives", steps), 0);
    if (present) {
      EXPECT_EQ(alert, "");
      EXPECT_EQ(opened, 1);
    } else {
      EXPECT_NE(alert.find("any drive"), std::string::npos) << alert;
      EXPECT_EQ(opened, 0);
    }
  }
}

}  // namespace
