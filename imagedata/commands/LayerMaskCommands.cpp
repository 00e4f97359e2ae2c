/*
 * Carries out the undoable edits to a layer's mask and the switch of current layer or view
 * channels. The factory functions build a command and run its Init method, which stores the
 * arguments and may queue a Defloat and a channel snapshot as subcommands. Add and remove make
 * their planes in Prepare, so do and undo just attach references and mark the composite and
 * channels stale. The flag and selection commands trade their stored value for the document's, so
 * a second run reverses the first. View updates go through service hooks that may be unset, hence
 * the tests before the calls.
 */
#include "imagedata/commands/LayerMaskCommands.h"

#include <functional>

#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"

namespace {

constexpr int16_t kApplyMaskAlert = 3068;

void RevalidateViews(TImageDocument& document) {
  const ImageViewServices& services = GetImageViewServices();
  if (services.revalidateChannels) document.EachView([&](TView* view) { services.revalidateChannels(view); });
}

}  // namespace

// Enable ----------------------------------------------------------------------

void TLayerMaskFlagCommand::InitFlag(TImageDocument* document, int16_t layer, bool disabled, bool canUndo) {
  InitForDocument(0, document, canUndo, false);
  layer_ = layer;
  value_ = disabled ? 1 : 0;
}

TLayerMaskFlagCommand* NewLayerFlagCommand(TImageDocument* document, int16_t layer, bool disabled, bool canUndo) {
  return InitializedCommand(new TLayerMaskFlagCommand, [&](TLayerMaskFlagCommand* c) {
    c->InitFlag(document, layer, disabled, canUndo);
  });
}

void TLayerMaskFlagCommand::DoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  // Returning before the swap leaves value_ as it was when the image is flat or the layer has no
  // mask.
  if (image->HasNoLayers() || !image->LayerHasMask(layer_)) return;
  // The swap makes the method its own inverse. With the flag at 0 and value_ at 1, one run leaves
  // 1 and 0, and the next puts 0 and 1 back.
  std::swap(image->GetSheet(layer_)->maskDisabled, value_);
  image->InvalidateComposite();
  document.InvalidateAllChannels(true);
  document.ChannelsChanged();
}

// Add -------------------------------------------------------------------------

TAddLayerMaskCommand::~TAddLayerMaskCommand() { mask_.Clear(); }

void TAddLayerMaskCommand::InitAddMask(TImageDocument* document, bool targetMask) {
  InitForDocument(kAddLayerMaskCommand, document, true, true);
  targetMask_ = targetMask;
  AddSubCommand(NewDefloatCommand(document, false));
  AddSubCommand(NewEmptyChannelSnapshot(document));
}

TAddLayerMaskCommand* NewAddLayerMaskCommand(TImageDocument* document, bool targetMask) {
  return InitializedCommand(new TAddLayerMaskCommand,
                                    [&](TAddLayerMaskCommand* c) { c->InitAddMask(document, targetMask); });
}

void TAddLayerMaskCommand::Prepare() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  // Kept for the command's life, so that do and undo reach the same layer even when another one is
  // current by then.
  layer_ = image->GetCurrentLayerIndex();
  if (const ChannelInfo* slot = document.GetChannelInfo(image->MaskSlotIndex())) record_ = *slot;
  mask_ = NewTiledPlane(document.BoundsRef(), 8);
  // A mask filled with 255 throughout, the size of the document.
  mask_->FillAll(255);
}

void TAddLayerMaskCommand::DoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  const SheetRef& sheet = image->GetSheet(layer_);
  if (!sheet) return;
  sheet->SetLayerMaskRef(mask_);
  sheet->maskLinked = 1;
  // The polarity follows the slot's kind: kind 0 gives an inverted mask. UndoImage maps the flag
  // back the same way, so the two lines must be changed together.
  sheet->maskInverted = record_.kind == 0 ? 1 : 0;
  document.SetMaskSlotColor(record_.colour, record_.opacity);
  image->InvalidateComposite();
  document.InvalidateAllChannels(true);
  const ImageViewServices& services = GetImageViewServices();
  TView* main = nullptr;
  document.EachView([&](TView* view) {
    // Keeps the first view the document hands out; the channel switch and the layer row below
    // apply to that view alone.
    if (main == nullptr) main = view;
  });
  if (targetMask_ && main != nullptr && services.setChannels)
    services.setChannels(main, ChannelMask(image->MaskSlotIndex()), document.LayerChannelsMask(), true, true);
  document.ChannelsChanged();
  if (main != nullptr && services.showLayerRow) services.showLayerRow(main, layer_);
}

void TAddLayerMaskCommand::UndoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  const SheetRef& sheet = image->GetSheet(layer_);
  if (!sheet) return;
  // Reads the slot again so that a colour or opacity changed since the mask was added returns on
  // redo. The kind copied here is overwritten by the next line, which takes it from the sheet's
  // own flag.
  if (const ChannelInfo* slot = document.GetChannelInfo(image->MaskSlotIndex())) record_ = *slot;
  record_.kind = sheet->maskInverted != 0 ? 0 : 1;
  // mask_ still holds its reference, so redo attaches that plane again instead of building a new
  // one.
  sheet->SetLayerMaskRef(PlaneRef());
  image->InvalidateComposite();
  document.InvalidateAllChannels(true);
  RevalidateViews(document);
  document.ChannelsChanged();
}

// Remove ----------------------------------------------------------------------

TRemoveLayerMaskCommand::~TRemoveLayerMaskCommand() {
  next_.Clear();
  previous_.Clear();
  mask_.Clear();
}

void TRemoveLayerMaskCommand::InitRemoveMask(TImageDocument* document, int16_t layer, bool apply) {
  InitForDocument(kRemoveLayerMaskCommand, document, true, true);
  layer_ = layer;
  apply_ = apply;
  AddSubCommand(NewDefloatCommand(document, false));
  AddSubCommand(NewEmptyChannelSnapshot(document));
}

bool AskApplyLayerMask() {
  const EngineServiceHooks& hooks = GetEngineServiceHooks();
  // Without an alert hook the answer counts as 1 and the mask is applied.
  const int answer = hooks.showAlertChecked ? hooks.showAlertChecked(kApplyMaskAlert) : 1;
  if (answer == 1) return true;
  if (answer == 3) return false;
  // Raises, so control does not reach the end of the function without a value.
  FailSilently();
}

TRemoveLayerMaskCommand* NewRemoveLayerMaskCommand(TImageDocument* document, int16_t layer, bool apply) {
  return InitializedCommand(new TRemoveLayerMaskCommand, [&](TRemoveLayerMaskCommand* c) {
    c->InitRemoveMask(document, layer, apply);
  });
}

// Works out the transparency for both directions beforehand: previous_ is what the layer has now,
// next_ what it gets once the mask is gone. DoImage and UndoImage then just choose between them.
void TRemoveLayerMaskCommand::Prepare() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  // A negative index is resolved once and stored, so undo and commit do not depend on the current
  // layer of that moment.
  if (layer_ < 0) layer_ = image->GetCurrentLayerIndex();
  const SheetRef& sheet = image->GetSheet(layer_);
  if (!sheet || !sheet->HasLayerMask()) FailSilently();
  mask_ = sheet->GetLayerMaskRef(kLivePlanes);
  previous_ = sheet->GetTransparencyRef(kLivePlanes);
  if (!apply_) {
    // A discarded mask leaves the transparency alone. Sharing the reference lets DoImage set next_
    // without asking which case it is.
    next_ = previous_;
    return;
  }
  const LongRect& bounds = document.BoundsRef();
  next_ = NewTiledPlane(bounds, 8);
  if (previous_) {
    // The layer has transparency already, so mask and old transparency are combined into a new
    // plane; previous_ stays unaltered for undo.
    MaskPlaneIntoEx(mask_, previous_, next_, bounds, sheet->maskInverted != 0, false, false);
  } else {
    // The copy that follows writes just where the two planes overlap, so the fill decides the
    // rest: pixels the mask does not cover stay at 255.
    next_->FillAll(255);
    mask_->CopyOverlapAllTo(next_, sheet->maskInverted != 0);
  }
}

void TRemoveLayerMaskCommand::Invalidate() {
  TImageDocument& document = *Document();
  // The mask and (when applied) the transparency changed: the composite
  // goes stale in both cases.
  document.GetLayeredImage()->InvalidateComposite();
  document.InvalidateChannelsAll(ChannelMask(document.GetLayeredImage()->MaskSlotIndex()));
  RevalidateViews(document);
  document.ChannelsChanged();
}

void TRemoveLayerMaskCommand::DoImage() {
  const SheetRef& sheet = Document()->GetLayeredImage()->GetSheet(layer_);
  sheet->SetLayerMaskRef(PlaneRef());
  sheet->SetTransparencyRef(next_);
  Invalidate();
  const ImageViewServices& services = GetImageViewServices();
  TView* active = services.activeImageView ? services.activeImageView() : nullptr;
  bool ours = false;
  // The active view may belong to another document; the layer row is shown there only if it is one
  // of this document's views.
  Document()->EachView([&](TView* view) { ours = ours || view == active; });
  if (ours && services.showLayerRow) services.showLayerRow(active, layer_);
}

void TRemoveLayerMaskCommand::UndoImage() {
  const SheetRef& sheet = Document()->GetLayeredImage()->GetSheet(layer_);
  sheet->SetLayerMaskRef(mask_);
  sheet->SetTransparencyRef(previous_);
  Invalidate();
}

void TRemoveLayerMaskCommand::CommitImage() {
  const ImageViewServices& services = GetImageViewServices();
  if (services.invalidateLayerThumbnail) services.invalidateLayerThumbnail(Document(), layer_, true);
}

// Layer Change -------------------------------------------------------------------

void TSelectLayerCommand::InitSelect(TView* view, int16_t layer, bool solo) {
  TImageDocument* document = ImageDocumentOfView(view);
  const bool hidden = !document->GetLayeredImage()->IsLayerVisible(layer);
  InitForViewWithSub(kLayerChangeCommand, view, true, hidden, NewDefloatCommand(document, true));
  layer_ = layer;
  solo_ = solo;
}

TSelectLayerCommand* NewSelectLayerCommand(TView* view, int16_t layer, bool solo) {
  if (ImageDocumentOfView(view)->GetLayeredImage()->GetCurrentLayerIndex() == layer) return nullptr;
  return InitializedCommand(new TSelectLayerCommand,
                                   [&](TSelectLayerCommand* c) { c->InitSelect(view, layer, solo); });
}

// Makes layer_ current and stores the former index in its place, so the next run goes back. With
// layer 2 current and layer_ at 5, the first run selects 5 and keeps 2, the second selects 2 and
// keeps 5.
void TSelectLayerCommand::DoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  const int16_t previous = image->GetCurrentLayerIndex();
  image->WhitenLayerTransparentAreas(previous);
  {
    FailureFrame frame;
    // If the tile pages cannot be given to the new layer, they go back to the previous one. Pop
    // then passes the failure on, so the current layer has not changed yet.
    if (!frame.Try([&] { image->AssignLayerTilePages(layer_); })) image->AssignLayerTilePages(previous);
    frame.Pop();
  }
  image->SetCurrentLayer(layer_, false);
  // The solo rule acts on the first run only: undo selects the previous
  // layer again but leaves the visibility as the solo left it.
  if (solo_ && !HasRun() && !image->IsLayerVisible(layer_)) {
    for (int16_t i = 0; i < image->CountLayers(); ++i)
      if (image->IsLayerVisible(i) != (i == layer_)) image->SetLayerVisible(i, i == layer_);
    document.InvalidateAllChannels(true);
  }
  // Has to come after the solo block, which still reads layer_ as the newly selected layer.
  layer_ = previous;
  document.ChannelsChanged();
}

void TSelectLayerTargetCommand::InitSelectTarget(TView* view, int16_t layer, ChannelMaskBits target,
                                                 ChannelMaskBits shown) {
  TImageDocument* document = ImageDocumentOfView(view);
  // Undoable only when the layer really changes; a mere switch of channels within the current
  // layer is not.
  InitForView(kLayerChangeCommand, view, layer != document->GetLayeredImage()->GetCurrentLayerIndex(), false);
  layer_ = layer;
  target_ = target;
  shown_ = shown;
}

TSelectLayerTargetCommand* NewSelectLayerAndTargetCommand(TView* view, int16_t layer, ChannelMaskBits target,
                                                          ChannelMaskBits shown) {
  return InitializedCommand(new TSelectLayerTargetCommand, [&](TSelectLayerTargetCommand* c) {
    c->InitSelectTarget(view, layer, target, shown);
  });
}

void TSelectLayerTargetCommand::Prepare() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  if (layer_ != image->GetCurrentLayerIndex()) {
    auto* select = new TSelectLayerCommand;
    // Frees the subcommand if InitSelect raises. The cleanup is withdrawn just before
    // AddSubCommand takes the command over, or it could be freed twice.
    FailureCleanup freeIt([&] { select->Free(); });
    select->InitSelect(View(), layer_, true);
    freeIt.Unregister();
    AddSubCommand(select);
  }
  // Targeting the mask of a layer whose mask is disabled enables it as well. The subcommand takes
  // over this command's undo setting so that both are reversed together.
  if (ChannelInMask(image->MaskSlotIndex(), target_) && image->IsLayerMaskDisabled(layer_))
    AddSubCommand(NewLayerFlagCommand(&document, layer_, false, CanUndo()));
}

void TSelectLayerTargetCommand::DoImage() {
  const ImageViewServices& services = GetImageViewServices();
  TView* view = View();
  if (view == nullptr || !services.setChannels) return;
  // Both masks are read before setChannels alters the view, then stored in place of the new ones,
  // so another run restores them. Without a visibleMask hook the shown channels are taken to equal
  // the targeted ones.
  const ChannelMaskBits target = ViewTargetMask(view, Document());
  const ChannelMaskBits shown = services.visibleMask ? services.visibleMask(view) : target;
  services.setChannels(view, target_, shown_, true, true);
  target_ = target;
  shown_ = shown;
}
