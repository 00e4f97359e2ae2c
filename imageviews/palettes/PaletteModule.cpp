#include "imageviews/palettes/PaletteModule.h"

#include <algorithm>
#include <array>

#include "framework/dialogs/PreferencesDialogs.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/objects/ObjectDeque.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "appframe/EditorApplication.h"
#include "toolbox/Failure.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/WindowParts.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PaletteMenuBehaviour.h"
#include "imageviews/palettes/PalettePanel.h"
#include "imageviews/palettes/PalettePopout.h"
#include "imageviews/palettes/PaletteTitle.h"

namespace {

constexpr int16_t kOutlinePatternList = 2670;

std::vector<TFloatPalette*> gPalettes;
TObjectDeque* gPanels = nullptr;
std::array<PortPattern, 5> gPatterns{};

// The module's start and end, placed in the program's start-up order.
class TPaletteModuleUnit : public TInitTermPrefsUnit {
 public:
  TPaletteModuleUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "palettes") {}
  void Init() override { StartPaletteModule(); }
  void Terminate() override { EndPaletteModule(); }
};

}  // namespace

std::vector<TFloatPalette*>& FloatingPalettes() { return gPalettes; }

TObjectDeque* AllPanels() { return gPanels; }

void ListPanel(TPalettePanel* panel) {
  if (gPanels == nullptr) gPanels = NewObjectDeque();
  if (gPanels->IndexOf(panel) == 0) gPanels->Append(panel);
}

void UnlistPanel(TPalettePanel* panel) {
  if (gPanels != nullptr && gPanels->IndexOf(panel) != 0) gPanels->Delete(panel);
}

const PortPattern& OutlinePattern(int n) { return gPatterns[size_t(std::clamp(n, 1, 5) - 1)]; }

PaletteModuleHooks& GetPaletteModuleHooks() {
  static PaletteModuleHooks hooks;
  return hooks;
}

TPalettePanel* FindPanelById(FourCharCode id) {
  if (gPanels == nullptr) return nullptr;
  for (int32_t i = 1; i <= gPanels->GetSize(); ++i) {
    auto* panel = static_cast<TPalettePanel*>(gPanels->At(i));
    if (panel->Identifier() == id) return panel;
  }
  return nullptr;
}

TPalettePanel* FindPanelByShowCommand(int32_t command) {
  if (gPanels == nullptr || command == 0) return nullptr;
  for (int32_t i = 1; i <= gPanels->GetSize(); ++i) {
    auto* panel = static_cast<TPalettePanel*>(gPanels->At(i));
    if (panel->ShowCommand() == command) return panel;
  }
  return nullptr;
}

TFloatPalette* NewPanelPalette() {
  TViewBuilder* builder = GetViewBuilder();
  TWindow* window = builder != nullptr ? builder->CreateWindowFromTemplate(kPanelPaletteTemplate, nullptr) : nullptr;
  TFloatPalette* palette = AsFloatPalette(window);
  if (palette == nullptr) {
    if (window != nullptr) window->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return palette;
}

void ApplyOptionsPanelEdits(TView* view) {
  const PaletteModuleHooks& hooks = GetPaletteModuleHooks();
  TPalettePanel* options = hooks.toolOptionsPanel ? hooks.toolOptionsPanel() : nullptr;
  if (options == nullptr || !options->IsVisibleInTree() || options->GetPalette() == nullptr ||
      !options->GetPalette()->IsShown())
    return;
  options->ApplyEdits();
  if (view != nullptr) view->FocusDrawing();
}

void StartPaletteModule() {
  if (gPanels == nullptr) gPanels = NewObjectDeque();
  AttachPaletteMenuBehaviour();
  for (int n = 1; n <= 5; ++n) GetPatternListEntry(kOutlinePatternList, int16_t(n), gPatterns[size_t(n - 1)].data());
}

void EndPaletteModule() {
  DropPaletteMenuBehaviour();
  if (gPanels != nullptr) {
    // The panels belong to their owners; only the list goes.
    while (gPanels->GetSize() > 0) gPanels->DeleteAt(gPanels->GetSize());
    gPanels->Free();
    gPanels = nullptr;
  }
  // The palettes still open go with the program; their panels stay with
  // their owners.
  const std::vector<TFloatPalette*> open = gPalettes;
  for (TFloatPalette* palette : open) palette->Free();
  gPalettes.clear();
}

void RealizeStandardPalettes() {
  for (TFloatPalette* palette : gPalettes) palette->RealizeStandardPalette();
}

void InstallPaletteModule() {
  // The drawing layer keeps the floating palettes out of what it draws below them.
  GetWindowPartServices().floatingPalettes = [] {
    std::vector<DrawingPort*> ports;
    for (TFloatPalette* palette : gPalettes)
      if (palette->GetDrawingPort() != nullptr) ports.push_back(palette->GetDrawingPort());
    return ports;
  };
  RegisterObjectClass<TFloatPalette>("TFloatPalette");
  RegisterObjectClass<TPalettePopout>("TPalettePopout");
  RegisterObjectClass<TPaletteTitle>("TPaletteTitle");
  // While a modal dialog is up a palette still takes clicks on its live
  // points (its header, a swatch while the dialog samples colours).
  GetEditorViewHooks().paletteTakesClick = [](TWindow* window, LongPoint point) {
    TFloatPalette* palette = AsFloatPalette(window);
    return palette != nullptr && palette->IsLivePoint(point);
  };
  // Palette menu commands work while a dialog is in front.
  TGDialogServices& dialogs = GetTGDialogServices();
  dialogs.paletteMenusSetup = PaletteMenusSetup;
  dialogs.paletteMenusCommand = PaletteMenusDoCommand;
  // The standard places: after the preferences are read, and when the
  // person asks the preferences to forget where the palettes were.
  GetPreferencesServices().resetPaletteLocations = [](int detachFirst) { ResetPaletteLocations(detachFirst != 0); };
  GetPreferencesDialogServices().resetPaletteLocations = [] { ResetPaletteLocations(true); };
  static TPaletteModuleUnit unit;
}
