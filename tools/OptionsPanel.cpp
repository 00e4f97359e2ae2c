/*
 * Keeps one options panel and swaps into it the view that goes with the selected tool. Views()
 * holds the panel, the view in it and the default view, and is the state that the panel's methods
 * and the free functions share. InstallToolViews registers the view classes and fills the hooks;
 * selecting a tool then runs through showSelectedToolOptions into ShowOptionsOf, which swaps the
 * views, sets the title and fits the sizes. A view may go before the panel does, so
 * ForgetOptionsView clears the pointers to it.
 */
#include "tools/OptionsPanel.h"

#include "framework/application/Application.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "appframe/Alerts.h"
#include "appframe/MenuManager.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"
#include "tools/SelectionToolOptions.h"
#include "editing/Tool.h"
#include "tools/ToolOptions.h"
#include "editing/ToolServices.h"
#include "tools/ToolsPalette.h"
#include "tools/ToolSlots.h"
#include "imageviews/ViewBuffer.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PaletteModule.h"

namespace {

// shown can be the same view as defaults, or the view of a tool. The pointers free nothing by
// themselves: FreeOptionsPanel frees the panel and the default view.
struct OptionsViews {
  TOptionsPanel* panel = nullptr;
  TToolOptions* shown = nullptr;
  TToolOptions* defaults = nullptr;
};

OptionsViews& Views() {
  static OptionsViews views;
  return views;
}

constexpr int16_t kDefaultTitleItem = 1;
constexpr int16_t kTitleStartItem = 2;
constexpr int16_t kTitleEndItem = 3;
constexpr int16_t kCompactHeightWithoutOptions = 23;

// One modal level does not count; the state begins at level 2.
bool InModalState() { return gApplication != nullptr && gApplication->ModalLevel() > 1; }

bool IsShownInPalette(TPalettePanel* panel) {
  const TFloatPalette* palette = panel->GetPalette();
  return palette != nullptr && palette->IsShown() && palette->GetFrontPanel() == panel && panel->IsVisibleInTree();
}

TView* BuildFromTemplate(int16_t templateId) {
  TViewBuilder* builder = GetViewBuilder();
  return builder != nullptr ? builder->CreateViewHierarchy(nullptr, nullptr, templateId, LongPoint{0, 0}) : nullptr;
}

// A view of the wrong class is freed before the failure is raised. Callers use the result without
// a null test, so a missing view has to end in the failure.
template <class T>
T* BuildAs(int16_t templateId) {
  TView* view = BuildFromTemplate(templateId);
  auto* result = dynamic_cast<T*>(view);
  if (result == nullptr) {
    if (view != nullptr) view->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return result;
}

}  // namespace

// ---- TOptionsPanel ----

TOptionsPanel::~TOptionsPanel() {
  OptionsViews& views = Views();
  // The shown view is taken out so that it is no subview of the panel when the base destructor
  // runs; FreeOptionsPanel still frees the default view after this. A panel that MakeOptionsPanel
  // gave up never got into Views() and leaves it alone.
  if (views.panel == this) {
    if (views.shown != nullptr && views.shown->GetSuperview() == this) RemoveSubview(views.shown);
    views.shown = nullptr;
    views.panel = nullptr;
  }
}

void TOptionsPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetTitleIndex(kOptionsTitleIndex);
  SetPopoutMenu(kOptionsPanelMenu);
  SetShowCommand(kShowToolOptionsCommand);
  SetResizable(false);
}

void TOptionsPanel::ForgetShown() { optionsHeight_ = 0; }

// Name item 1 gives the default title, as does a panel without a window unless it is activating.
// Otherwise the tool's name is set between the strings of items 2 and 3.
void TOptionsPanel::UpdateTitle(bool activating) {
  TToolOptions* shown = Views().shown;
  CountedString title;
  if (shown == nullptr || shown->NameItem() == 1 || (!activating && GetWindow() == nullptr)) {
    title = CountedString(IndexedString(kToolNameList, kDefaultTitleItem));
  } else {
    title = CountedString(IndexedString(kToolNameList, kTitleStartItem) +
                          IndexedString(kToolNameList, uint16_t(shown->NameItem())) +
                          IndexedString(kToolNameList, kTitleEndItem));
  }
  SetTitle(title, !activating);
}

void TOptionsPanel::Redraw(int16_t kind) {
  if (kind == kRedrawActivate) UpdateTitle(true);
  if (kind == kRedrawDeactivate) SetTitle(CountedString(), true);
  TPalettePanel::Redraw(kind);
}

// A tool without an options view gets the default one; no tool at all leaves next null and empties
// the panel.
void TOptionsPanel::ShowOptionsOf(TTool* tool) {
  if (InModalState()) return;
  OptionsViews& views = Views();
  TToolOptions* next = nullptr;
  if (tool != nullptr) {
    next = dynamic_cast<TToolOptions*>(tool->GetOptionsView());
    if (next == nullptr) next = views.defaults;
  }
  if (next == nullptr && views.shown == nullptr) return;
  if (next != nullptr && next == views.shown) {
    next->Refresh();
    return;
  }
  const bool panelShown = IsShownInPalette(this);
  // How the palette shows the panel, read before the full size changes with
  // the view.
  TFloatPalette* palette = GetPalette();
  const bool inFront = palette != nullptr && palette->GetFrontPanel() == this;
  const int16_t zoom = inFront ? palette->GetZoomState() : int16_t(kZoomFull);
  if (TToolOptions* old = views.shown) {
    if (panelShown) old->Redraw(kRedrawDeactivate);
    ReleaseViewBuffers(old);
    RemoveSubview(old);
    // The window's target moves to the panel, so that it does not stay on the view just taken out.
    if (TWindow* window = GetWindow()) window->SetTargetView(this);
  }
  if (next != nullptr) {
    next->SetLocation({0, 0}, false);
    AddSubview(next);
    if (panelShown && GetWindow() != nullptr) next->Redraw(kRedrawActivate);
    optionsHeight_ = int16_t(next->GetSize().v + 1);
    if (next == views.defaults) next->Refresh();
  } else {
    optionsHeight_ = 0;
  }
  // Set before the next two calls, since UpdateTitle and FitToShownOptions read the shown view
  // from Views().
  views.shown = next;
  UpdateTitle(false);
  if (next != nullptr) FitToShownOptions(inFront ? palette : nullptr, zoom, panelShown);
  if (panelShown) InvalidateRect(GetExtent());
}

void TOptionsPanel::FitToShownOptions(TFloatPalette* palette, int16_t zoom, bool redraw) {
  TToolOptions* shown = Views().shown;
  if (shown == nullptr) return;
  // The panel takes the size of the view it shows, so that a taller view is
  // seen whole; a palette showing the panel follows unless it is folded up.
  const LongPoint size = shown->GetSize();
  if (size != GetSize()) ResizeTo(size, false);
  SetUserSize({int16_t(size.v), int16_t(size.h)});
  if (palette == nullptr) return;
  if (zoom == kZoomCompact)
    palette->Resize(kZoomCompact);
  else if (zoom != kZoomCollapsed)
    palette->FitToFrontPanel(redraw);
}

void TOptionsPanel::GetBaseSize(ShortPoint& size) {
  if (TToolOptions* shown = Views().shown) {
    const LongPoint s = shown->GetSize();
    size = {int16_t(s.v), int16_t(s.h)};
    return;
  }
  const LongPoint s = GetSize();
  size = {int16_t(s.v), int16_t(s.h)};
}

int16_t TOptionsPanel::GetCompactHeight() {
  TToolOptions* shown = Views().shown;
  return shown != nullptr ? shown->BandHeight() : kCompactHeightWithoutOptions;
}

void TOptionsPanel::ApplyEdits() {
  if (TToolOptions* shown = Views().shown; shown != nullptr && !InModalState()) shown->ShowFor(OptionsTarget());
}

void TOptionsPanel::SetupPaletteMenus(bool modal) {
  if (modal) return;
  TTool* tool = SelectedTool();
  SetCommandEnabled(kResetToolCommand, tool != nullptr && tool != GetToolShortcuts().hand &&
                                           tool->OptionsTemplateId() != 0);
  SetCommandEnabled(kResetAllToolsCommand, true);
}

bool TOptionsPanel::DoPaletteCommand(int32_t command) {
  if (command == kResetToolCommand) {
    if (TTool* tool = SelectedTool()) tool->Reset(true);
    return true;
  }
  if (command == kResetAllToolsCommand) {
    // True is returned whatever the alert answers, because the command has been dealt with even
    // when nothing is reset.
    if (ShowAlert(kResetAllToolsAlert) == 1) ResetAllTools();
    return true;
  }
  return false;
}

// ---- The panel and its views ----

void ForgetOptionsView(TToolOptions* view) {
  // Both tests are needed: when the default view goes while it is shown, both pointers must be
  // cleared.
  OptionsViews& views = Views();
  if (views.shown == view) {
    views.shown = nullptr;
    if (views.panel != nullptr) views.panel->ForgetShown();
  }
  if (views.defaults == view) views.defaults = nullptr;
}

TOptionsPanel* GetOptionsPanel() { return Views().panel; }
TToolOptions* ShownOptions() { return Views().shown; }
TToolOptions* DefaultOptions() { return Views().defaults; }

void MakeOptionsPanel() {
  OptionsViews& views = Views();
  if (views.panel != nullptr) return;
  auto* panel = BuildAs<TOptionsPanel>(kOptionsPanelTemplate);
  TToolOptions* defaults = nullptr;
  // If building the default view fails, the panel is freed and Views() stays untouched, so a later
  // call can try again.
  FailureCleanup freePanel([&] { panel->Free(); });
  defaults = BuildAs<TToolOptions>(kDefaultOptionsTemplate);
  freePanel.Unregister();
  views.panel = panel;
  views.defaults = defaults;
  views.shown = nullptr;
}

void FreeOptionsPanel() {
  OptionsViews& views = Views();
  TOptionsPanel* panel = views.panel;
  TToolOptions* defaults = views.defaults;
  views.defaults = nullptr;
  if (panel != nullptr) {
    // The panel leaves its palette before it is freed, and its destructor detaches the shown view.
    // A tool's own view is therefore only taken out, not freed here.
    if (TFloatPalette* palette = panel->GetPalette()) palette->RemovePanel(panel, false);
    panel->Free();
  }
  if (defaults != nullptr) {
    if (TView* super = defaults->GetSuperview()) super->RemoveSubview(defaults);
    defaults->Free();
  }
  views = OptionsViews{};
}

TToolOptions* MakeToolOptionsView(TTool* tool) {
  if (tool == nullptr || tool->OptionsTemplateId() == 0) return nullptr;
  auto* options = BuildAs<TToolOptions>(tool->OptionsTemplateId());
  options->SetNameItem(tool->NameItem());
  options->SetTool(tool);
  return options;
}

void InstallToolViews() {
  // Templates build views by class name, so these registrations must come before the first
  // BuildAs.
  RegisterToolSlotClasses();
  RegisterToolsPaletteClasses();
  RegisterObjectClass<TOptionsPanel>("TOptionsPanel");
  RegisterToolOptionsClasses();
  RegisterSelectionToolOptionsClasses();

  ToolServices& services = GetToolServices();
  // The hooks look Views() up when called, so they may be installed before the panel exists; a
  // view of another class is passed over by the casts.
  services.makeOptionsView = [](TTool* tool) -> TView* { return MakeToolOptionsView(tool); };
  services.refreshOptionsView = [](TView* view) {
    if (auto* options = dynamic_cast<TToolOptions*>(view)) options->Refresh();
  };
  services.showOptionsFor = [](TView* view) {
    if (auto* options = dynamic_cast<TToolOptions*>(view)) options->ShowFor(OptionsTarget());
  };
  services.shownOptionsView = []() -> TView* { return Views().shown; };
  services.optionsTargetChanged = [](TView* view) {
    if (auto* options = dynamic_cast<TToolOptions*>(view)) options->TargetChanged();
  };
  // Every tool selected while the panel exists shows its options there.
  services.showSelectedToolOptions = [](TTool* tool) {
    if (TOptionsPanel* panel = Views().panel) {
      panel->ShowOptionsOf(tool);
      // ShowOptionsOf returns early for a view already shown or in a modal state, so the shown
      // view is told of the target separately.
      if (TToolOptions* shown = Views().shown) shown->TargetChanged();
    }
  };
  GetPaletteModuleHooks().toolOptionsPanel = []() -> TPalettePanel* { return Views().panel; };
}
