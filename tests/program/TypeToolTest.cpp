// The type tool's click as a person meets it: the type dialog comes up,
// "Hello" is typed and OK pressed; the text appears in the image at the
// click in the foreground colour as one undoable command, and Undo takes it
// away. With a selection a click outside it only deselects.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/dialogs/TGDialog.h"
#include "appframe/CommandEntry.h"
#include "tests/program/ProgramScript.h"
#include "tests/program/ToolTracking.h"
#include "tests/appframe/DialogClicks.h"
#include "editing/SelectionCommands.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "tools/TypeDialog.h"
#include "tools/TypeSettings.h"
#include "tools/TypeTool.h"
#include "imageviews/RasterView.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 120, kWidth = 160;

// Dark pixels the view shows on the screen inside the image rectangle (the
// view is at 1:1).
int DarkPixels(const LongRect& rect) {
  const POINT at = ViewOnScreen(FirstView());
  int dark = 0;
  for (int32_t v = rect.top; v < rect.bottom; ++v)
    for (int32_t h = rect.left; h < rect.right; ++h) {
      const uint32_t p = ScreenPixel(at.x + h, at.y + v);
      dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
    }
  return dark;
}

CommandNumber LastCommandNumber() {
  TUndoableCommand* last = FirstView()->GetLastCommand();
  if (last == nullptr) last = FirstDocument()->GetLastCommand();
  return last != nullptr ? last->GetCommandNumber() : -1;
}

void Choose(int32_t command) {
  gApplication->SetupMenus();
  MenuCommandEntry(command);
  ProcessPendingCommands();
  DrawAtIdle(5);
}

HWND DialogItem(FourCharCode id) {
  TTGDialog* dialog = CurrentDialog();
  TView* view = dialog != nullptr ? dialog->FindSubView(id) : nullptr;
  return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
}

// Clicks the type tool at the view point and answers its dialog with the
// steps, then OK.
void ClickWithDialog(TTool* tool, LongPoint at, std::vector<std::function<void()>> steps) {
  steps.push_back([] { ClickControl(DialogItem(FourCC("ok  "))); });
  // The hook may be copied before each call: the steps and their count stay
  // here, not in it.
  size_t next = 0;
  SetMessageWaitHook([&steps, &next] {
    TTGDialog* dialog = CurrentDialog();
    if (dialog != nullptr && IsWindowVisible(GetParent(dialog->PortWindow())) && next < steps.size())
      steps[next++]();
    return true;
  });
  Track(tool, at.v, at.h, {}, {Hold()});
  SetMessageWaitHook(ScriptWaitHook());
}

TEST(TypeToolTest, HelloTypedInTheDialogAppearsAtTheClickAndUndoRemovesIt) {
  int before = -1, after = -1, left = -1, undone = -1;
  CommandNumber command = -1;
  std::vector<Step> steps{[] {
                            AnswerNewImage(kHeight, kWidth);
                            PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
                          },
                          [&] {
                            DrawAtIdle();
                            TTypeSettings& settings = GetTypeSettings();
                            settings.ReadBlock(nullptr);
                            settings.current.size = 24;
                            const LongRect word{30, 50, 62, 150};
                            before = DarkPixels(word);
                            ClickWithDialog(GetTypeTool(), {60, 50}, {[] {
                                              SetWindowText(DialogItem(FourCC("text")), "Hello");
                                              AdvanceVirtualClock(1000);
                                            }});
                            ProcessPendingCommands();
                            DrawAtIdle(10);
                            SaveScreen("type-hello");
                            command = LastCommandNumber();
                            after = DarkPixels(word);
                            left = DarkPixels({30, 0, 70, 48});
                            Choose(kUndoCommand);
                            undone = DarkPixels(word);
                          }};
  EXPECT_EQ(RunScript("type-tool", std::move(steps)), 0);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(command, kTypeCommand);
  EXPECT_GT(after, 150) << "the text shows right of the click, above its baseline (see type-hello.png)";
  EXPECT_EQ(left, 0);
  EXPECT_EQ(undone, 0);
}

// A click outside the selection (over it the type tool lends the move tool).
TEST(TypeToolTest, WithASelectionAClickOnlyDeselects) {
  bool selected = false, after = true;
  std::vector<Step> steps{[] {
                            AnswerNewImage(kHeight, kWidth);
                            PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
                          },
                          [&] {
                            DrawAtIdle();
                            Drag(GetMarqueeTool(), {10, 10}, {30, 30});
                            selected = FirstDocument()->HasSelection();
                            Track(GetTypeTool(), 60, 50, {}, {Hold()});
                            ProcessPendingCommands();
                            after = FirstDocument()->HasSelection();
                          }};
  EXPECT_EQ(RunScript("type-deselect", std::move(steps)), 0);
  EXPECT_TRUE(selected);
  EXPECT_FALSE(after);
}

}  // namespace
