/*
 * Answers the engine's dialogs on behalf of the image views through a table of callbacks filled in
 * at start. Views arrive there as plain TView pointers and are narrowed to raster views first, so
 * another kind of view becomes null and is ignored by the menu functions. The sampled window is
 * kept in one file-wide pointer between the callback that sets it and SamplingTarget.
 */
#include "imageviews/SamplingDialogs.h"

#include "framework/dialogs/TGDialog.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/MenuManager.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

// Texts of command 1015: item 3 while the edges are hidden, 4 while shown.
constexpr uint16_t kViewMenuTextList = 1004;
constexpr uint16_t kShowEdgesText = 3;
constexpr uint16_t kHideEdgesText = 4;

TWindow* gSamplingTarget = nullptr;

TRasterView* AsRasterView(TView* view) { return IsRasterView(view) ? static_cast<TRasterView*>(view) : nullptr; }

bool HasSelection(const TRasterView* view) { return view->Document() != nullptr && view->Document()->HasSelection(); }

}  // namespace

TWindow* SamplingTarget() { return gSamplingTarget; }

void DialogMenuSetup(TRasterView* view) {
  if (view == nullptr || view->Document() == nullptr) return;
  if (HasSelection(view)) {
    // The last argument picks the text: hidden edges give item 3, shown edges item 4. Without a
    // selection neither the text nor the enabling is touched here.
    SetCommandTextFromListChoice(kShowEdgesCommand, kViewMenuTextList, kHideEdgesText, kShowEdgesText,
                                 view->EdgesHidden());
    SetCommandEnabled(kShowEdgesCommand, true);
  }
  const ImageMode mode = view->Document()->Mode();
  if (mode == kModeRGB || mode == kModeLab) SetCommandEnabledAndChecked(kColorModeCheckCommand, true, false);
  // The second mode's item never carries a check mark from here.
  SetCommandEnabledAndChecked(kSecondModeCheckCommand, IsCommandEnabled(kSecondModeCheckCommand), false);
}

bool DialogMenuCommand(TRasterView* view, CommandNumber command) {
  if (view == nullptr || command != kShowEdgesCommand) return false;
  const ImageViewServices& services = GetImageViewServices();
  // The present hidden state is passed as the wanted shown state, which makes the command a
  // toggle.
  if (HasSelection(view) && services.showSelectionEdges) services.showSelectionEdges(view, view->EdgesHidden(), false);
  // The command counts as taken even with no selection to act on.
  return true;
}

void InstallSamplingDialogServices() {
  TGDialogServices& services = GetTGDialogServices();
  services.activeImageView = []() -> TView* { return ActiveImageView(); };
  services.setSamplingTarget = [](TView* view) {
    TRasterView* raster = AsRasterView(view);
    // A null or non-raster view clears the target.
    gSamplingTarget = raster != nullptr ? raster->ImageWindow() : nullptr;
  };
  services.imageViewMenuSetup = [](TView* view) { DialogMenuSetup(AsRasterView(view)); };
  services.imageViewMenuCommand = [](TView* view, CommandNumber command) {
    return DialogMenuCommand(AsRasterView(view), command);
  };
}
