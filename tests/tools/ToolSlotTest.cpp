// The tools palette's buttons: a click selects the button's tool, a click
// on the selected tool's button is the tool's own click, a double click its
// options, Alt and a click the button's variant (the eraser's mode); a
// disabled tool's button does nothing; a button that goes never leaves the
// selected tool without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/EventRecord.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "tools/ToolSlots.h"

namespace {

struct TNotingTool : TTool {
  TNotingTool() : TTool(ToolDescription{}) {}
  void SlotClicked() override { log.push_back("clicked"); }
  void SlotDoubleClicked() override { log.push_back("double-clicked"); }
  std::vector<std::string> log;
};

class ToolSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCurrentTools();
    GetToolShortcuts() = ToolShortcuts{};
    GetToolServices() = ToolServices{};
    GetToolServices().cycleEraserMode = [this] { ++cycles_; };
    GetToolShortcuts().marquee = &marquee_;
    GetToolShortcuts().eraser = &eraser_;
  }
  void TearDown() override {
    ResetCurrentTools();
    GetToolShortcuts() = ToolShortcuts{};
    GetToolServices() = ToolServices{};
  }
  static EventRecord Click(int16_t clicks, uint8_t modifiers = 0) {
    EventRecord e;
    e.kind = kMouseDownEvent;
    e.clicks = clicks;
    e.modifiers = modifiers;
    return e;
  }
  static void Press(TToolSlot& slot, EventRecord e) { slot.HandleMouseDown({2, 2}, &e, 0); }

  TNotingTool marquee_, eraser_, other_;
  int cycles_ = 0;
};

TEST_F(ToolSlotTest, ClicksSelectTheToolThenGiveItsOwnReactions) {
  TEraserSlot slot;
  ASSERT_EQ(slot.Tool(), &eraser_);
  EXPECT_EQ(eraser_.GetSlotView(), &slot);
  SelectTool(&other_);
  Press(slot, Click(1));
  EXPECT_EQ(SelectedTool(), &eraser_);
  EXPECT_TRUE(eraser_.log.empty());  // it was not selected before
  Press(slot, Click(1));
  Press(slot, Click(2));
  EXPECT_EQ(eraser_.log, (std::vector<std::string>{"clicked", "double-clicked"}));
  // A double click that selects the tool is only a click.
  SelectTool(&other_);
  eraser_.log.clear();
  Press(slot, Click(2));
  EXPECT_TRUE(eraser_.log.empty());
  // Alt: the eraser's next mode, not its own click.
  Press(slot, Click(1, kAltModifier));
  Press(slot, Click(1, kAltModifier));
  EXPECT_EQ(cycles_, 2);
  EXPECT_TRUE(eraser_.log.empty());
}

TEST_F(ToolSlotTest, ADisabledToolsButtonDoesNothing) {
  TEraserSlot slot;
  SelectTool(&other_);
  eraser_.SetEnabled(false);
  Press(slot, Click(1));
  Press(slot, Click(1, kAltModifier));
  EXPECT_EQ(SelectedTool(), &other_);
  EXPECT_EQ(cycles_, 0);
  // A button without its tool (not part of the program) does nothing either.
  GetToolShortcuts().pencil = nullptr;
  TPencilSlot pencil;
  EXPECT_EQ(pencil.Tool(), nullptr);
  Press(pencil, Click(1));
  EXPECT_EQ(SelectedTool(), &other_);
}

TEST_F(ToolSlotTest, AButtonThatGoesLeavesNoSelectedToolWithoutOne) {
  {
    TEraserSlot slot;
    SelectTool(&eraser_);
  }
  EXPECT_EQ(SelectedTool(), &marquee_);
  EXPECT_EQ(eraser_.GetSlotView(), nullptr);
  {
    // The marquee's own button goes: the shortcut goes with it, no tool is left.
    TMarqueeSlot slot;
    SelectTool(&marquee_);
  }
  EXPECT_EQ(GetToolShortcuts().marquee, nullptr);
  EXPECT_EQ(SelectedTool(), nullptr);
}

}  // namespace
