/*
 * Ties the tools to the preference unit that starts and ends them, and brings the Options panel
 * forward on request. The start fills the shared tool shortcuts first and then builds the two
 * windows, which the end frees in the opposite order. ShowToolOptions looks the panel up again at
 * each call and does nothing while none is found.
 */
#include "tools/ToolsPaletteSetup.h"

#include "framework/application/Application.h"
#include "framework/prefs/PrefsUnit.h"
#include "tools/EyedropperTools.h"
#include "tools/HandZoomTools.h"
#include "tools/MoveTool.h"
#include "tools/OptionsPanel.h"
#include "tools/ToolsPalette.h"
#include "editing/Tool.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

class TToolsUnit : public TInitTermPrefsUnit {
 public:
  TToolsUnit() : TInitTermPrefsUnit(FourCC("tool"), kToolsUnitVersion, "tool") {}
  void Init() override { SetUpToolsPalette(); }
  void Terminate() override {
    FreeOptionsPanel();
    FreeToolsPalette();
  }
  void ReadBlock(TStreamReader*) override {
    SetUpCurrentTools(nullptr);
    SelectTool(GetToolShortcuts().pointer);
  }
};

// A panel in a visible palette can still lie behind another one, so it must also be the palette's
// front panel.
bool IsPanelShown(TPalettePanel* panel) {
  if (!panel->IsVisibleInTree()) return false;
  const TFloatPalette* palette = panel->GetPalette();
  return palette != nullptr && palette->GetFrontPanel() == panel;
}

}  // namespace

void SetUpToolsPalette() {
  ToolShortcuts& t = GetToolShortcuts();
  t.move = GetMoveTool();
  t.hand = GetHandTool();
  t.zoom = GetZoomTool();
  t.zoomIn = GetZoomInTool();
  t.zoomOut = GetZoomOutTool();
  t.eyedropper = GetEyedropperTool();
  t.blackPoint = GetPointTool(0);
  t.greyPoint = GetPointTool(1);
  t.whitePoint = GetPointTool(2);
  // The marquee shortcut is not filled here, so it must be set before the unit's Init runs.
  SetUpCurrentTools(t.marquee);
  // The palette and the panel are windows of the application.
  if (gApplication == nullptr) return;
  MakeToolsPalette();
  MakeOptionsPanel();
}

void InstallToolsUnit() { static TToolsUnit unit; }

TPalettePanel* GetToolOptionsPanel() { return FindPanelByShowCommand(kShowToolOptionsCommand); }

void ShowToolOptions(bool resize, TView* window) {
  TPalettePanel* panel = GetToolOptionsPanel();
  if (panel == nullptr) return;
  if (!IsPanelShown(panel)) {
    TFloatPalette* holder = panel->GetPalette();
    // A panel alone in its palette stays there; one of three in the given window is taken out
    // first.
    if (holder != nullptr && window == holder && holder->PanelCount() > 1) {
      holder->RemovePanel(panel, true);
      panel->GetOrCreatePalette();
    }
    panel->BringToFront();
  }
  if (resize) {
    TFloatPalette* palette = panel->GetOrCreatePalette();
    palette->Resize(2);
    palette->Select();
  }
}
