// Closing a palette gives the pointer back, unless the palette is one of the
// guided interface's own windows (the tool chosen there stays).
#include <gtest/gtest.h>

#include "guided/GuidePanels.h"
#include "tests/guided/GuidedScript.h"
#include "editing/Tool.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteModule.h"

namespace {

using namespace guided_script;

TEST(PaletteClosingTest, ClosingAPaletteGivesThePointerBackButNotAGuidedWindow) {
  TTool *afterPalette = nullptr, *afterGuideWindow = nullptr;
  const int result = RunGuided("palette-closing", {[&] {
    TTool* brush = GetToolShortcuts().paintbrush;
    ASSERT_NE(brush, nullptr);
    SelectTool(brush);
    NewPanelPalette()->CloseAndFree();
    afterPalette = SelectedTool();
    SelectTool(brush);
    NewGuideWindow()->CloseAndFree();
    afterGuideWindow = SelectedTool();
  }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(afterPalette, GetPointerTool());
  EXPECT_EQ(afterGuideWindow, GetToolShortcuts().paintbrush);
}

}  // namespace
