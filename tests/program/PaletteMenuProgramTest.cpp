// The palette menu in the running program: the Layers panel's show command
// chosen through the frame window shows its palette with the panel in front,
// and chosen again hides it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/program/ProgramScript.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/LayersPanel.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

using namespace program_script;

TEST(PaletteMenuProgramTest, ShowCommandThroughTheFrameTogglesThePanelsPalette) {
  TPalettePanel* panel = nullptr;
  std::vector<bool> shown;
  bool inFront = false;
  auto note = [&] {
    TFloatPalette* palette = panel != nullptr ? panel->GetPalette() : nullptr;
    shown.push_back(palette != nullptr && palette->IsShown());
    if (palette != nullptr && palette->IsShown()) inFront = palette->GetFrontPanel() == panel;
  };
  std::vector<Step> steps;
  steps.push_back([&] {
    panel = GetLayersPanel();
    ASSERT_NE(panel, nullptr);
    PostMessage(GetFrameWindow(), WM_COMMAND, kShowLayersCommand, 0);
  });
  steps.push_back([&] {
    note();
    DrawAtIdle();
    SaveScreen("palette-menu-shown");
    PostMessage(GetFrameWindow(), WM_COMMAND, kShowLayersCommand, 0);
  });
  steps.push_back([&] { note(); });
  EXPECT_EQ(RunScript("palette-menu", steps), 0);
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_TRUE(inFront);
}

}  // namespace
