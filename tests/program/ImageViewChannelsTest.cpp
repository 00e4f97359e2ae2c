// The image view follows the layer commands: the layer or layer mask a
// command makes is what the view targets and shows.
#include <gtest/gtest.h>

#include <vector>

#include "imagedata/commands/LayerCommandPosting.h"
#include "appframe/CommandEntry.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

TEST(ImageViewChannelsTest, NewLayersAndMasksAreTargetedInTheView) {
  ChannelMaskBits layers = 0, maskSlot = 0;
  ChannelMaskBits maskTarget = 0, newLayerTarget = 0, newLayerShown = 0, targetAfterUndo = 0;
  std::vector<Step> steps;
  steps.push_back([] {
    AnswerNewImage(20, 30);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([&] {
    TImageDocument* document = FirstDocument();
    TRasterView* view = FirstView();
    ASSERT_NE(view, nullptr);
    auto newLayer = [&] {
      PostNewLayerAboveCurrent(view, false);
      ProcessPendingCommands();
    };
    newLayer();
    layers = document->LayerChannelsMask();
    maskSlot = ChannelMask(document->GetLayeredImage()->MaskSlotIndex());
    // A new layer mask becomes the target...
    ToggleLayerMask(document, -1);
    ProcessPendingCommands();
    maskTarget = view->TargetMask();
    // ... and a new layer above it (which has none) takes its place.
    newLayer();
    newLayerTarget = view->TargetMask();
    newLayerShown = view->VisibleMask();
    // Undoing the new layer targets the mask again.
    MenuCommandEntry(kUndoCommand);
    targetAfterUndo = view->TargetMask();
  });
  EXPECT_EQ(RunScript("view-channels", steps), 0);
  ASSERT_NE(layers, 0u);
  ASSERT_NE(maskSlot, layers);
  EXPECT_EQ(maskTarget, maskSlot);
  EXPECT_EQ(newLayerTarget, layers);
  EXPECT_EQ(newLayerShown, layers);
  EXPECT_EQ(targetAfterUndo, maskSlot);
}

}  // namespace
