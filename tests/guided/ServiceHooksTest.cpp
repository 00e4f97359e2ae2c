// Every service hook the program declares (listed from the headers by
// devtools/list-service-hooks) is filled once the program has started as
// its entry starts it: a hook nobody fills is a feature that silently does
// nothing. The hooks below may still be empty, each for the reason beside
// it; a listed hook that is filled fails too, so that the list only shrinks.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ServiceHooksList.h"
#include "platform/user/SystemMetrics.h"
#include "program/ProgramServices.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/FrameLayout.h"
#include "appframe/InfoBoxControl.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StatusBar.h"
#include "tests/guided/GuidedScript.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/TextDrawing.h"
#include "tools/HandZoomTools.h"
#include "editing/Tool.h"
#include "tools/ToolsPalette.h"

namespace {

constexpr const char* kPerSaveDialog = "filled by each save dialog's set-up, not at start-up";
// Hooks that are filled later than at start-up, each with what fills it.
const std::map<std::string, const char*>& AllowedEmpty() {
  static const std::map<std::string, const char*> waiting = {
      {"SaveDialogOptions::documentIsFlat", kPerSaveDialog},
      {"SaveDialogOptions::documentHasExtraChannels", kPerSaveDialog},
      {"SaveDialogOptions::formatWritesFewerChannels", kPerSaveDialog},
  };
  return waiting;
}

struct HookState {
  std::string name;
  bool filled;
};

std::vector<HookState> AllHooks() {
  std::vector<HookState> hooks;
#define LUMI_CHECK_HOOK(accessor, record, entry) hooks.push_back({#record "::" #entry, bool(accessor().entry)});
  LUMI_SERVICE_HOOKS(LUMI_CHECK_HOOK)
#undef LUMI_CHECK_HOOK
  return hooks;
}

TEST(ServiceHooksTest, EveryHookIsFilledAfterTheProgramStarts) {
  InstallProgramServices();
  std::vector<HookState> hooks;
  const int result = guided_script::RunGuided("service-hooks", {[&] { hooks = AllHooks(); }});
  EXPECT_EQ(result, 0);
  ASSERT_FALSE(hooks.empty()) << "the list of hooks was not made";
  std::string empty, stale;
  for (const HookState& hook : hooks) {
    const auto allowed = AllowedEmpty().find(hook.name);
    if (!hook.filled && allowed == AllowedEmpty().end()) empty += "\n  " + hook.name;
    // A save dialog's options stay filled after a dialog ran earlier in the process.
    const bool perUse = allowed != AllowedEmpty().end() && allowed->second == kPerSaveDialog;
    if (hook.filled && allowed != AllowedEmpty().end() && !perUse) stale += "\n  " + hook.name + " (listed as " + allowed->second + ")";
  }
  EXPECT_TRUE(empty.empty()) << "hooks filled by nothing:" << empty;
  EXPECT_TRUE(stale.empty()) << "filled now, to be taken off the list:" << stale;
  // Every listed hook is one the program declares.
  for (const auto& [name, reason] : AllowedEmpty()) {
    bool declared = false;
    for (const HookState& hook : hooks) declared = declared || hook.name == name;
    EXPECT_TRUE(declared) << name << " is listed but declared nowhere";
  }
}

// The window built from the tools palette's template is the guide window the
// application frame keeps for its menus and full-screen layout.
TEST(ServiceHooksTest, TheToolsPaletteIsTheGuideWindow) {
  InstallProgramServices();
  HWND guide = nullptr, tools = nullptr;
  const int result = guided_script::RunGuided("service-hooks-guide", {[&] {
                                                guide = GetGuideWindow();
                                                tools = FloatingFrameWindow(GetToolsPalette());
                                              }});
  EXPECT_EQ(result, 0);
  EXPECT_NE(tools, nullptr);
  EXPECT_EQ(guide, tools);
}

// The status text shows the help of the tool chosen, and nothing once the
// bar is hidden.
TEST(ServiceHooksTest, TheStatusBarShowsTheSelectedToolsHelp) {
  InstallProgramServices();
  std::string hand, zoom, hidden;
  auto statusText = [] {
    InfoBoxFieldState field;
    return GetInfoBoxField(GetStatusWindow(), kStatusTextField, field) ? std::string(field.text) : std::string("?");
  };
  const int result = guided_script::RunGuided(
      "service-hooks-status", {[&] {
                                 SelectTool(GetHandTool());
                                 hand = statusText();
                                 SelectTool(GetToolShortcuts().zoom);
                                 zoom = statusText();
                                 ToggleStatusBar();
                                 SelectTool(GetHandTool());
                                 hidden = statusText();
                                 ToggleStatusBar();
                               }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(hand.rfind("Hand: ", 0), 0u) << hand;
  EXPECT_EQ(zoom.rfind("Zoom: ", 0), 0u) << zoom;
  EXPECT_EQ(hidden, "");
}

// Once started, texts are measured in the port's font as they are drawn,
// and the screen under a window is the drawing layer's device with the
// desktop's usable area.
TEST(ServiceHooksTest, TextAndScreenAnswerAsTheProgramDraws) {
  InstallProgramServices();
  int16_t narrow = 0, wide = 0, drawnWide = 0;
  ShortRect bounds;
  std::optional<ScreenDeviceDescription> device;
  const int result = guided_script::RunGuided("service-hooks-text", {[&] {
                                                DrawingPort* was = GetCurrentPort();
                                                SetCurrentPort(GetDesktopPort());
                                                narrow = MeasureStringWidth(CountedString("iiii"));
                                                wide = MeasureStringWidth(CountedString("WWWW"));
                                                drawnWide = MeasureCountedString(CountedString("WWWW"));
                                                SetCurrentPort(was);
                                                device = FindLargestScreenDevice({30, 30, 45, 45}, bounds);
                                              }});
  EXPECT_EQ(result, 0);
  EXPECT_LT(narrow, wide);
  EXPECT_EQ(wide, drawnWide);
  ASSERT_TRUE(device.has_value());
  EXPECT_NE(device->device, nullptr);
  EXPECT_EQ(device->pixelDepth, 32);
  EXPECT_EQ(bounds, (ShortRect{0, 0, int16_t(GetSystemMetrics(SM_CYFULLSCREEN)), int16_t(GetSystemMetrics(SM_CXFULLSCREEN))}));
}

}  // namespace
