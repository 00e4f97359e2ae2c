// The Layers palette menu in the running program: which items the active
// image view enables for a flat image, a layered one and one whose plain
// background is the current layer, and the items' commands reaching the
// layer commands, each undone by Undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/Command.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/program/LayersScript.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;
using namespace layers_script;

constexpr int32_t kNew = 1099, kDuplicate = 1135, kDelete = 1100, kOptions = 1102, kMask = 1150, kMerge = 1139,
                  kFlatten = 1141;
constexpr int32_t kItems[] = {kNew, kDuplicate, kDelete, kOptions, kMask, kMerge, kFlatten};

// Enabled items, in the order of kItems, as '1' and '0'.
std::string EnabledItems() {
  SetupMenus();
  std::string out;
  for (int32_t item : kItems) out += IsCommandEnabled(item) ? '1' : '0';
  return out;
}

TEST(LayersMenuTest, ItemsFollowTheImageAndTheirCommandsAreUndoable) {
  TImageDocument* document = nullptr;
  std::string flat, layered, background;
  std::string maskText, maskTextWithMask;
  std::vector<int16_t> counts;
  bool maskAdded = false, flattened = false, flattenUndone = false;
  std::vector<Step> steps;
  steps.push_back([] {
    AnswerNewImage(30, 40);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([&] {
    document = FirstDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(FirstView(), nullptr);
    flat = EnabledItems();
  });
  // New Layer on a flat image: a background and the new layer.
  ChooseWithAlt(steps, kNew, [&] {
    counts.push_back(Layers(document));
    layered = EnabledItems();
    maskText = ItemText(kMask);
  });
  steps.push_back([&] {
    // The plain background made current.
    PostSelectLayerCommand(FirstView(), 0, false);
    ProcessPendingCommands();
    background = EnabledItems();
  });
  ChooseWithAlt(steps, kNew, [&] {
    counts.push_back(Layers(document));
    MenuCommandEntry(kUndoCommand);
    counts.push_back(Layers(document));
  });
  ChooseWithAlt(steps, kDelete, [&] {
    counts.push_back(Layers(document));
    MenuCommandEntry(kUndoCommand);
    counts.push_back(Layers(document));
  });
  ChooseWithAlt(steps, kFlatten, [&] {
    flattened = document->IsFlat() || Layers(document) == 0;
    MenuCommandEntry(kUndoCommand);
    flattenUndone = Layers(document) == 2;
  });
  steps.push_back([&] {
    PostSelectLayerCommand(FirstView(), 1, false);
    ProcessPendingCommands();
  });
  ChooseWithAlt(steps, kMask, [&] {
    maskAdded = document->GetLayeredImage()->CurrentLayerHasMask();
    SetupMenus();
    maskTextWithMask = ItemText(kMask);
  });
  const int result = RunScript("layers-menu", steps);
  EXPECT_EQ(result, 0);
  //                 new dup del opt mask merge flatten
  EXPECT_EQ(flat, "1100000");
  EXPECT_EQ(layered, "1111111");
  EXPECT_EQ(background, "1110011");
  EXPECT_EQ(maskText, "Add Layer Mask");
  EXPECT_TRUE(maskAdded);
  EXPECT_EQ(maskTextWithMask, "Remove Layer Mask");
  // New, undo, delete, undo.
  EXPECT_EQ(counts, (std::vector<int16_t>{2, 3, 2, 1, 2}));
  EXPECT_TRUE(flattened);
  EXPECT_TRUE(flattenUndone);
}

}  // namespace
