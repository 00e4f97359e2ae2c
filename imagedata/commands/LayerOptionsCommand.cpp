/*
 * Changes a layer's options and group flag undoably, with a preview while a dialog is open. The
 * command holds an old and a new set, and both Apply and Unapply go through ApplyLayerOptions,
 * which writes one of them to the document's image or to a reduced copy. Opacity and blend mode
 * changes skip the dialog: they edit a copy of the present options and post a finished command.
 * The dialog itself is a runner that must be installed first.
 */
#include "imagedata/commands/LayerOptionsCommand.h"

#include <utility>

#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"

namespace {

LayerOptionsDialogRunner& DialogRunner() {
  // A function-local static is built on first use, so a runner can be installed during start-up
  // whatever the order in which other statics are initialised.
  static LayerOptionsDialogRunner runner;
  return runner;
}

}  // namespace

void TLayerOptionsCommand::InitLayerOptions(TView* view, int16_t layer, TImageOpCommand* source) {
  layer_ = layer;
  const TLayeredImage* image = ImageDocumentOfView(view)->GetLayeredImage();
  image->GetLayerOptions(layer, oldOptions_);
  oldGroup_ = image->GetLayerListFlag(layer);
  // The new set starts equal to the old one, so applying before SetNewOptions finds no difference
  // and does nothing.
  newOptions_ = oldOptions_;
  newGroup_ = oldGroup_;
  SetRefuseEmpty(false);
  InitImageOp(kLayerOptionsCommand, view, source);
}

void TLayerOptionsCommand::PrepareTarget() {
  TImageOpCommand::PrepareTarget();
  // Replaces the target the base class has just set, so it must come second: options affect the
  // layer's colour channels together, whichever of them the view targets.
  SetTargetMask(Document()->LayerChannelsMask());
}

void TLayerOptionsCommand::SetNewOptions(const SheetOptions& options, uint8_t groupFlag) {
  if (SheetOptionsEqual(options, newOptions_) && groupFlag == newGroup_) return;
  newOptions_ = options;
  newGroup_ = groupFlag;
  // Reached only on a real change, so setting equal values does not throw away a result already
  // computed.
  ClearComputed();
}

void TLayerOptionsCommand::Revert() {
  UndoImage();
  Disengage();
}

TImageOpCommand* TLayerOptionsCommand::NewReducedScaleCommand() {
  // The initialiser frees the command when it fails.
  auto* copy = new TLayerOptionsCommand;
  copy->InitLayerOptions(View(), layer_, this);
  return copy;
}

void TLayerOptionsCommand::ApplyLayerOptions(const SheetOptions& options, uint8_t groupFlag) {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  if (SourceCommand() != nullptr) {
    // A reduced-scale copy acts on the reduced image the views draw from,
    // and on nothing while it has none.
    if (ReducedCopy() == nullptr) return;
    image = ReducedCopy();
  }
  SheetOptions current;
  image->GetLayerOptions(layer_, current);
  // Compares with the image rather than the stored sets, so applying the same options twice causes
  // no redraw.
  if (SheetOptionsEqual(current, options) && image->GetLayerListFlag(layer_) == groupFlag) return;
  image->SetLayerOptions(layer_, options);
  image->SetLayerListFlag(layer_, groupFlag);
  // The reduced copy is a separate image with its own composite, which has to be marked stale by
  // itself.
  if (image != document->GetLayeredImage()) image->InvalidateComposite();
  document->InvalidateAllChannels(true);
  document->ChannelsChanged();
}

TLayerOptionsCommand* NewLayerOptionsCommand(TView* view, int16_t layer) {
  auto* command = new TLayerOptionsCommand;
  command->InitLayerOptions(view, layer);
  return command;
}

void PostLayerOptionsCommand(TView* view, int16_t layer, const SheetOptions& options, uint8_t groupFlag) {
  TLayerOptionsCommand* command = NewLayerOptionsCommand(view, layer);
  command->SetNewOptions(options, groupFlag);
  PostImageCommand(command);
}

namespace {

// Posts the layer's options as the change leaves them; nothing for a
// single-layer image or when the change answers that nothing changed.
template <class Change>
void PostChangedOptions(TView* view, int16_t layer, Change change) {
  const TLayeredImage* image = ImageDocumentOfView(view)->GetLayeredImage();
  if (image->HasNoLayers()) return;
  SheetOptions options;
  image->GetLayerOptions(layer, options);
  if (!change(options)) return;
  PostLayerOptionsCommand(view, layer, options, image->GetLayerListFlag(layer));
}

}  // namespace

void SetLayerOpacity(TView* view, int16_t layer, uint8_t opacity) {
  PostChangedOptions(view, layer, [&](SheetOptions& options) {
    // Asking for 128 on a layer already at 128 answers false, and no undo step is posted.
    if (options.opacity == opacity) return false;
    options.opacity = opacity;
    return true;
  });
}

void SetLayerBlendMode(TView* view, int16_t layer, BlendMode mode) {
  PostChangedOptions(view, layer, [&](SheetOptions& options) {
    if (options.blendMode == mode) return false;
    options.blendMode = mode;
    return true;
  });
}

void DoLayerOptions(TView* view, int16_t layer) {
  const LayerOptionsDialogRunner& runner = DialogRunner();
  // A single-layer image has no layer options to edit.
  if (!runner || ImageDocumentOfView(view)->GetLayeredImage()->HasNoLayers()) return;
  TLayerOptionsCommand* command = NewLayerOptionsCommand(view, layer);
  FailureFrame frame;
  if (!frame.Try([&] { runner(view, command); })) {
    // Cancel or a failure: the preview is taken back and the command freed.
    command->Revert();
    command->Free();
  }
  // After a failure Pop raises it again, so the freed command does not reach the posting below.
  frame.Pop();
  PostImageCommand(command);
}

void SetLayerOptionsDialogRunner(LayerOptionsDialogRunner runner) { DialogRunner() = std::move(runner); }
