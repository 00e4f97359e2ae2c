// The image view hands the cursor and presses to the tools: over the view
// the tool for the keys chooses the tool in use and shows its cursor, and a
// press goes to that tool with the view.
#include "platform/user/Input.h"
#include "tests/program/ProgramScript.h"
#include "editing/Tool.h"

namespace {

using namespace program_script;

// Chooses itself over every view, notes its cursor and its presses.
struct TNotingTool : TTool {
  TNotingTool() : TTool(ToolDescription{}) {}
  void SetCursor() override { ++cursors; }
  void MouseDown(TRasterView* view, const EventRecord*, void*) override { pressedIn = view; }
  int cursors = 0;
  TRasterView* pressedIn = nullptr;
};

TEST(ToolDispatchTest, TheKeyedToolTakesTheCursorAndThePressOverTheImage) {
  AnswerNewImage(200, 300);
  TNotingTool tool;
  TTool* effectiveOver = nullptr;
  TRasterView* view = nullptr;
  EXPECT_EQ(RunScript("tool-dispatch", {NewDocument(),
                                        [&] {
                                          DrawAtIdle();
                                          view = FirstView();
                                          ASSERT_NE(view, nullptr);
                                          SelectTool(&tool);
                                          const POINT at = ViewOnScreen(view);
                                          InjectMouseMove(at.x + 40, at.y + 30);
                                          PumpMessages();
                                          effectiveOver = EffectiveTool();
                                          InjectClick(at.x + 40, at.y + 30);
                                          PumpMessages();
                                          ResetCurrentTools();
                                        }}),
            0);
  EXPECT_EQ(effectiveOver, &tool);
  EXPECT_GT(tool.cursors, 0);
  EXPECT_EQ(tool.pressedIn, view);
}

}  // namespace
