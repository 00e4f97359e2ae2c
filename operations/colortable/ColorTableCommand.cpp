/*
 * Edits a copy of an indexed document's colour table in the dialog and, if the copy was confirmed
 * and differs, posts a command that swaps it into the document.
 */
#include "operations/colortable/ColorTableCommand.h"

#include "framework/application/Application.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/colortable/ColorTableDialog.h"
#include "imageviews/palettes/LayerThumbnails.h"

void TColorTableCommand::Init(TView* view, const PlanarTable& table) {
  InitForView(kColorTableCommand, view, true, true);
  table_ = table;
}

void TColorTableCommand::DoImage() {
  TImageDocument* document = Document();
  // After the swap table_ holds the table the document had before, so running the same step again
  // undoes it.
  std::swap(table_, document->ColorTable());
  const auto& update = GetImageViewServices().updateDisplay;
  if (update) document->EachView([&](TView* view) { update(view, true); });
  document->ChannelsChanged();
  InvalidateLayerThumbnail(document, -1, false);
}

bool DoColorTableCommand(TView* view) {
  TImageDocument* document = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  if (document == nullptr) return false;
  PlanarTable table = document->ColorTable();
  if (!RunColorTableDialog(table) || table == document->ColorTable()) return false;
  auto* command = new TColorTableCommand;
  {
    // Frees the command if Init fails; once unregistered, the pointer goes on to PostCommand.
    FailureCleanup freeIt([&] { command->Free(); });
    command->Init(view, table);
    freeIt.Unregister();
  }
  gApplication->PostCommand(command);
  return true;
}
