/*
 * Enables the two size commands for an image document of any depth but 16 and hands a chosen one,
 * with the raster view, to the function that runs its dialog. The installer registers the classes
 * those dialogs are built from.
 */
#include "operations/SizeCommands.h"

#include "framework/views/ClassRegistry.h"
#include "operations/CanvasSizeDialog.h"
#include "operations/ImageSizeDialog.h"
#include "operations/ResizeSettings.h"
#include "appframe/MenuManager.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

void TResizePrefsUnit::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  const bool enabled = state != nullptr && state->imageDocument != nullptr && state->depth != 16;
  SetCommandEnabled(kImageSizeCommand, enabled);
  SetCommandEnabled(kCanvasSizeCommand, enabled);
}

bool TResizePrefsUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  if (command != kImageSizeCommand && command != kCanvasSizeCommand) return false;
  ViewMenuState* state = AsViewMenuState(context);
  // Tests the depth again rather than relying on the menu's state; returning false leaves the
  // command unhandled.
  if (state == nullptr || state->rasterView == nullptr || state->depth == 16) return false;
  if (command == kImageSizeCommand)
    RunImageSizeDialog(state->rasterView);
  else
    RunCanvasSizeDialog(state->rasterView);
  return true;
}

void InstallSizeDialogs() {
  RegisterObjectClass<TImageSizeDialog>("TImageSizeDialog");
  RegisterObjectClass<TAutoResDialog>("TAutoResDialog");
  RegisterObjectClass<TLinkIndicator>("TLinkIndicator");
  RegisterCanvasSizeDialog();
  // This call and the two below are made for their side effect, and their results are dropped.
  ResizePrefsUnit();
  ImageSizeDialogPosition();
  AutoResolutionDialogPosition();
}
