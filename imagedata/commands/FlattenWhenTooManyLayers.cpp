/*
 * Reduces a document with many layers to one and can detach it from its file.
 * FlattenWhenTooManyLayers shows every layer, posts the merge on a view picked by MergingView,
 * runs the queue and then commits. The commits have to follow the queue run, because posting alone
 * leaves the merge pending.
 */
#include "imagedata/commands/FlattenWhenTooManyLayers.h"

#include "framework/application/Application.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "framework/views/View.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"

namespace {

// The active image view when it shows the document, else its first view.
TView* MergingView(TImageDocument& document) {
  const ImageViewServices& services = GetImageViewServices();
  TView* active = services.activeImageView ? services.activeImageView() : nullptr;
  TView* found = nullptr;
  document.EachView([&](TView* view) {
    // The first view is taken, then replaced if the active one turns up later; an active view of
    // another document never matches.
    if (found == nullptr || view == active) found = view;
  });
  return found;
}

}  // namespace

void FlattenWhenTooManyLayers(TImageDocument& document, bool forced, uint8_t& makeUntitled) {
  TLayeredImage* image = document.GetLayeredImage();
  if (image == nullptr || image->HasNoLayers()) return;
  // Six layers return here and seven go on; forced skips the count.
  if (!forced && image->CountLayers() < kTooManyLayers) return;
  TView* view = MergingView(document);
  if (view == nullptr || gApplication == nullptr) return;
  if (!forced) RunDocumentAlert(kLayersMergedAlert, {});
  for (int16_t i = 0; i < image->CountLayers(); ++i) image->SetLayerVisible(i, true);
  PostMergeLayersCommand(view, false);
  gApplication->ProcessPendingCommands();
  // The merge cannot be undone past this point.
  view->CommitLastCommand();
  gApplication->CommitLastCommand();
  // Reached only after a merge, so an early return leaves the flag set for the caller.
  if (makeUntitled != 0) {
    MakeDocumentUntitled(document);
    makeUntitled = 0;
  }
}

void MakeDocumentUntitled(TImageDocument& document) {
  if (document.GetChangeCount() >= kUntitledChangeCount) return;
  CountedString name;
  document.MakeUntitledName(name);
  document.SetName(name);
  if (TDocumentFileHandler* handler = document.GetFileHandler()) handler->SetHasFile(false);
  document.SetChangeCount(kUntitledChangeCount);
}
