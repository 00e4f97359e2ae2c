/*
 * Keeps the palette panels' show and hide menu items in step with the screen and passes menu
 * commands on to the panels. Both jobs walk the module's list of panels: set-up names and enables
 * the show commands, while performing a command asks the panels in list order until one answers
 * true. One shared behaviour serves both the application's handler chain and the free functions at
 * the end; the attach call makes it and the drop call lets it go.
 */
#include "imageviews/palettes/PaletteMenuBehaviour.h"

#include <string>

#include "framework/application/Application.h"
#include "framework/objects/ObjectDeque.h"
#include "appframe/MenuManager.h"
#include "toolbox/StringList.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

// Enabling it enables the whole palette menu.
constexpr MenuCommand kPaletteMenuCommand = 2800;
constexpr int16_t kViewMenu = 8;
constexpr int16_t kPalettesMenu = 34;
// Items of the title list around a panel's title.
constexpr uint16_t kShowBefore = 11, kShowAfter = 12, kHideBefore = 13, kHideAfter = 14;

TPaletteMenuBehaviour* gBehaviour = nullptr;

// Stops when the body answers true; answers that.
template <class Body>
bool AnyPanel(Body&& body) {
  TObjectDeque* panels = AllPanels();
  if (panels == nullptr) return false;
  for (int32_t i = 1; i <= panels->GetSize(); ++i)
    if (body(static_cast<TPalettePanel*>(panels->At(i)))) return true;
  return false;
}

// A panel behind another tab counts as hidden even while its palette is open, so its menu item
// offers to show it.
bool PanelIsVisible(const TPalettePanel* panel) {
  const TFloatPalette* palette = panel->GetPalette();
  return palette != nullptr && palette->IsShown() && palette->GetFrontPanel() == panel;
}

}  // namespace

void TPaletteMenuBehaviour::HandleSetupMenus() {
  TAttachedHandler::HandleSetupMenus();
  SetupPaletteMenus();
}

int32_t TPaletteMenuBehaviour::HandleMenuCommand(CommandNumber command) {
  if (DoPaletteCommand(command)) return 1;
  return TAttachedHandler::HandleMenuCommand(command);
}

void TPaletteMenuBehaviour::SetupPaletteMenus() {
  SetCommandEnabled(kPaletteMenuCommand, true);
  // The View menu's item that holds the show commands.
  if (MenuRecord* view = MenuById(kViewMenu))
    for (size_t i = 0; i < view->items.size(); ++i)
      if (view->items[i].submenuId == kPalettesMenu) MenuEnableItem(view, int(i + 1));
  const bool modal = gApplication != nullptr && gApplication->IsModal();
  AnyPanel([&](TPalettePanel* panel) {
    // Command 0 means the panel has no show item; its own menu items are still set up below.
    if (const int32_t command = panel->ShowCommand(); command != 0) {
      const bool shown = PanelIsVisible(panel);
      // For a visible panel with title index 5 the text is items 13, 5 and 14 joined; for a hidden
      // one it is 11, 5 and 12.
      const std::string text = IndexedString(kPanelTitleList, shown ? kHideBefore : kShowBefore) +
                               IndexedString(kPanelTitleList, uint16_t(panel->TitleIndex())) +
                               IndexedString(kPanelTitleList, shown ? kHideAfter : kShowAfter);
      SetCommandText(command, CountedString(text));
      SetCommandEnabled(command, true);
    }
    panel->SetupPaletteMenus(modal);
    // False keeps the walk going, so that every panel gets its turn.
    return false;
  });
}

bool TPaletteMenuBehaviour::DoPaletteCommand(CommandNumber command) {
  return AnyPanel([&](TPalettePanel* panel) {
    if (panel->ShowCommand() == command) {
      panel->BringToFront();
      return true;
    }
    return panel->DoPaletteCommand(command);
  });
}

void PaletteMenusSetup() {
  if (gBehaviour != nullptr) gBehaviour->SetupPaletteMenus();
}

bool PaletteMenusDoCommand(CommandNumber command) {
  return gBehaviour != nullptr && gBehaviour->DoPaletteCommand(command);
}

void AttachPaletteMenuBehaviour() {
  if (gBehaviour != nullptr || gApplication == nullptr) return;
  gBehaviour = new TPaletteMenuBehaviour;
  gApplication->AttachHandler(gBehaviour);
}

void DropPaletteMenuBehaviour() {
  if (gBehaviour == nullptr) return;
  // Without the application the behaviour went (or goes) with it.
  if (gApplication != nullptr && gApplication->FindAttachedHandler(kPaletteMenuBehaviourID) == gBehaviour) {
    // Detached before it is freed, so that the application is not left holding a pointer to it.
    gApplication->DetachHandler(gBehaviour);
    gBehaviour->Free();
  }
  gBehaviour = nullptr;
}
