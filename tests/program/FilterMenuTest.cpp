// The built-in filters from the Filter menu: the category submenus of the
// Effects menu hold them, a filter chosen there changes what the window
// shows, and Undo and Redo take it back and forth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/Command.h"
#include "operations/PreviewProxy.h"
#include "operations/filters/FilterList.h"
#include "plugins/FilterMenu.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/operations/PreviewDialogScript.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/DialogClicks.h"
#include "tools/HandZoomTools.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"

namespace {

using namespace program_script;

// Copies one target channel, picked by its zero-based index, into a byte vector, so that two
// states of the image compare with a plain ==. The index is not checked, so it must be a channel
// the document has. The 40 by 50 image of these tests gives 2000 bytes.
std::vector<uint8_t> Channel(TImageDocument* document, int16_t c) {
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const LongRect bounds = document->BoundsRef();
  std::vector<uint8_t> rows(size_t(bounds.right - bounds.left) * size_t(bounds.bottom - bounds.top));
  // The last argument is the distance between rows in the buffer. It equals the width, so the rows
  // lie without gaps and fill exactly the size allocated above.
  CopyPlaneRowsOut(*planes[c], bounds, rows.data(), bounds.right - bounds.left);
  return rows;
}

TEST(FilterMenuTest, ABlurFromItsCategorySubmenuChangesTheImageAndUndoes) {
  // The steps write these by reference and the checks read them after the script has run, so they
  // must be declared outside the steps. A failed ASSERT inside a step leaves only that step.
  std::vector<std::string> categories, blurItems;
  bool enabled = false;
  std::vector<uint8_t> before, blurred, undone, redone, gaussianBlurred;
  uint32_t shownBefore = 0, shownAfter = 0;
  int32_t x = 0, y = 0;
  std::vector<Step> steps;
  steps.push_back([] { AnswerNewImage(40, 50); });
  steps.push_back(NewDocument());
  steps.push_back([&] {
    TImageDocument* document = FirstDocument();
    ASSERT_NE(document, nullptr);
    FillPattern(document);
    DrawAtIdle();
    // The submenus after the Effects menu's own items.
    MenuRecord* effects = MenuById(kEffectsMenuId);
    ASSERT_NE(effects, nullptr);
    for (int i = 1; i <= MenuItemCount(effects); ++i) {
      // Menu positions count from 1 but the items vector from 0, so position 1 reads items[0].
      if (effects->items[size_t(i - 1)].submenuId < kFirstFilterMenu) continue;
      CountedString text;
      MenuGetItemText(effects, i, text);
      categories.push_back(text.ToString());
    }
    TFilterParams* blur = FindFilterByName(CountedString("Blur"));
    ASSERT_NE(blur, nullptr);
    int32_t menu = 0, position = 0;
    // The submenu is found through the command's own place in the menus, so the test relies on no
    // fixed menu id for the category.
    LocateMenuCommand(blur->Command(), menu, position);
    MenuRecord* submenu = MenuById(int16_t(menu));
    ASSERT_NE(submenu, nullptr);
    for (int i = 1; i <= MenuItemCount(submenu); ++i) {
      CountedString text;
      MenuGetItemText(submenu, i, text);
      blurItems.push_back(text.ToString());
    }
    // Set up the menus first, so that the enabled state read next belongs to the document now
    // open.
    gApplication->SetupMenus();
    enabled = IsCommandEnabled(blur->Command());
    before = Channel(document, 2);
    const POINT origin = ViewOnScreen(FirstView());
    // The same screen point is read before and after the filter. The window must be drawn before
    // each reading, or the pixel would show an older state.
    x = origin.x + 20, y = origin.y + 20;
    shownBefore = ScreenPixel(x, y);
    MenuCommandEntry(blur->Command());
    ProcessPendingCommands();
    DrawAtIdle();
    blurred = Channel(document, 2);
    shownAfter = ScreenPixel(x, y);
    SaveScreen("filter-menu-blurred");
    // The Undo command works as a toggle here: the first call takes the blur back, the second puts
    // it on again.
    MenuCommandEntry(kUndoCommand);
    undone = Channel(document, 2);
    MenuCommandEntry(kUndoCommand);
    redone = Channel(document, 2);
    // A filter with a dialog opens it; OK runs the filter.
    TFilterParams* gaussian = FindFilterByName(CountedString("Gaussian Blur..."));
    ASSERT_NE(gaussian, nullptr);
    // This comes last in the step because the dialog is dealt with by the next step, which finds
    // it open.
    MenuCommandEntry(gaussian->Command());
  });
  bool handChosen = false, previewOpen = false, proxyIsPreview = false;
  steps.push_back([&] {
    DrawAtIdle(4);
    ASSERT_NE(OpenPreviewDialog(), nullptr);
    // The open preview gives the hand to the tools, over its proxy too.
    handChosen = SelectedTool() == GetHandTool();
    const ToolServices& tools = GetToolServices();
    // A service slot that is not set gives false instead of being called.
    previewOpen = tools.previewDialogOpen && tools.previewDialogOpen();
    proxyIsPreview = tools.isPreviewView && OpenProxyView() != nullptr && tools.isPreviewView(OpenProxyView());
    ClickControl(preview_script::Window("ok  "));
  });
  steps.push_back([&] {
    DrawAtIdle();
    // The redo left the first blur in place, so this result is compared with the blurred channel,
    // not with the original.
    gaussianBlurred = Channel(FirstDocument(), 2);
  });
  ASSERT_EQ(RunScript("filter-menu", steps), 0);
  // The built-in filters' categories among those of the effect modules that
  // come with the program.
  EXPECT_EQ(categories, (std::vector<std::string>{"Artistic", "Blur", "Distort", "Enhance", "Noise", "Pixelate",
                                                  "Sharpen", "Stylize", "Other"}));
  EXPECT_EQ(blurItems,
            (std::vector<std::string>{"Blur", "Blur More", "Gaussian Blur...", "Motion Blur...", "Radial Blur..."}));
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(handChosen) << "the preview dialog chooses the hand";
  EXPECT_TRUE(previewOpen);
  EXPECT_TRUE(proxyIsPreview);
  EXPECT_NE(blurred, before);
  EXPECT_NE(shownAfter, shownBefore) << "the window shows the blurred image";
  EXPECT_EQ(undone, before);
  EXPECT_EQ(redone, blurred);
  EXPECT_NE(gaussianBlurred, blurred);
}

TEST(FilterMenuTest, LastFilterRepeatsTheFilterWithItsParametersAndNoDialog) {
  // Greyed at the top of the Effects menu until a filter ran; then named
  // after it and enabled, and choosing it runs the filter once more without
  // its dialog.
  std::string firstText, textBefore, textAfter;
  // Each flag starts at the opposite of what is expected, so a step that stops early cannot pass
  // the checks by accident.
  bool enabledBefore = true, enabledAfter = false, dialogAgain = true;
  std::vector<uint8_t> before, once, twice, undone;
  std::vector<Step> steps;
  steps.push_back([] { AnswerNewImage(40, 50); });
  steps.push_back(NewDocument());
  steps.push_back([&] {
    TImageDocument* document = FirstDocument();
    ASSERT_NE(document, nullptr);
    FillPattern(document);
    DrawAtIdle();
    MenuRecord* effects = MenuById(kEffectsMenuId);
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(CommandOfMenuItem(kEffectsMenuId, 1), kLastFilterCommand);
    CountedString text;
    MenuGetItemText(effects, 1, text);
    firstText = text.ToString();
    gApplication->SetupMenus();
    enabledBefore = IsCommandEnabled(kLastFilterCommand);
    before = Channel(document, 2);
    TFilterParams* gaussian = FindFilterByName(CountedString("Gaussian Blur..."));
    ASSERT_NE(gaussian, nullptr);
    MenuCommandEntry(gaussian->Command());
  });
  steps.push_back([&] {
    DrawAtIdle(4);
    ASSERT_NE(OpenPreviewDialog(), nullptr);
    ClickControl(preview_script::Window("ok  "));
  });
  steps.push_back([&] {
    DrawAtIdle();
    TImageDocument* document = FirstDocument();
    once = Channel(document, 2);
    gApplication->SetupMenus();
    enabledAfter = IsCommandEnabled(kLastFilterCommand);
    CountedString text;
    MenuGetItemText(MenuById(kEffectsMenuId), 1, text);
    textAfter = text.ToString();
    MenuCommandEntry(kLastFilterCommand);
    ProcessPendingCommands();
    // The same number of idle passes as the step that finds the open dialog, so a dialog opened by
    // the repeat would have had its chance to show.
    DrawAtIdle(4);
    dialogAgain = OpenPreviewDialog() != nullptr;
    twice = Channel(document, 2);
    // One Undo must take back the repeat alone, giving the once blurred channel and not the
    // original pattern.
    MenuCommandEntry(kUndoCommand);
    undone = Channel(document, 2);
  });
  ASSERT_EQ(RunScript("last-filter", steps), 0);
  EXPECT_EQ(firstText, "Last Filter\tCtrl+Shift+F");
  EXPECT_FALSE(enabledBefore) << "no filter ran yet";
  EXPECT_TRUE(enabledAfter);
  // The item takes the filter's name without its trailing dots and keeps the shortcut after the
  // tab.
  EXPECT_EQ(textAfter, "Gaussian Blur\tCtrl+Shift+F");
  EXPECT_FALSE(dialogAgain) << "the repeat shows no dialog";
  EXPECT_NE(once, before);
  EXPECT_NE(twice, once) << "the repeat blurs the blurred image again";
  EXPECT_EQ(undone, once);
}

}  // namespace
