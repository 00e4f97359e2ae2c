/*
 * Offers the Duplicate Image command to the menus and passes it, with the view found in the menu
 * context, to DoDuplicateImage.
 */
#include "imageviews/DuplicateImageUnit.h"

#include "imagedata/commands/DuplicateCommands.h"
#include "imagedata/document/DuplicateDialogs.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

DuplicateImageUnit::DuplicateImageUnit() : TLinkedPrefsUnit(FourCC("calc"), kVersion, "calc") {}

void DuplicateImageUnit::SetupMenus(PrefsViewContext&) { SetCommandEnabled(kDuplicateImageCommand, true); }

bool DuplicateImageUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  // False reports the command as not handled, here and when the context has no raster view.
  if (command != kDuplicateImageCommand) return false;
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return false;
  DoDuplicateImage(state->rasterView, AltDownAtCommand());
  return true;
}

DuplicateImageUnit& GetDuplicateImageUnit() {
  static DuplicateImageUnit unit;
  // Runs on each call, while the unit is constructed only on the first.
  InstallDuplicateDialogs();
  return unit;
}
