/*
 * Builds a fresh ViewMenuState for each menu pass and each command and hands it to the linked
 * units; unclaimed commands go to TView.
 */
#include "framework/prefs/PrefsUnit.h"
#include "views/RasterView.h"
#include "views/ViewMenuState.h"

void TRasterView::DoSetupMenus() {
  TView::DoSetupMenus();
  ViewMenuState state;
  BuildViewMenuState(*this, state);
  SetupLinkedPrefsUnitMenus(state);
}

int32_t TRasterView::DoMenuCommand(CommandNumber command) {
  ViewMenuState state;
  BuildViewMenuState(*this, state);
  if (LinkedPrefsUnitsDoMenuCommand(command, state)) return 1;
  return TView::DoMenuCommand(command);
}
