/*
 * Carries out Deselect, Delete and the removal of a float mostly by exchange: a command keeps the
 * state that is not in the document, and doing or undoing trades it for the one that is. Delete
 * chooses its way in Prepare, either chaining a float delete or building cleared planes, after a
 * Defloat if another float is in the way. DoImage then swaps those planes in and exchanges the
 * selection, and UndoImage takes the same steps in reverse order.
 */
#include "imagedata/commands/DeselectAndDelete.h"

#include "imagedata/CompositeChannels.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/ProgressPolling.h"

TDeselectCommand::~TDeselectCommand() { saved_.Clear(); }

namespace {

// The document's selection and the one kept change places.
void SwapDocumentSelection(TImageDocument& document, PlaneRef& kept) {
  PlaneRef current;
  document.GetSelectionPlaneRef(current, false);
  // On the first run the kept plane is empty, so this leaves no selection; on undo it holds the
  // old one and brings it back.
  document.SetSelection(kept);
  kept = current;
  document.SetPendingUpdate();
}

}  // namespace

void TDeselectCommand::DoImage() {
  TImageDocument* document = Document();
  // Fetched before the drop, since afterwards the document no longer has it. It stays empty when
  // nothing was selected, and undo then does nothing.
  document->GetSelectionPlaneRef(saved_, false);
  document->DropSelection();
  document->SetPendingUpdate();
}

void TDeselectCommand::UndoImage() {
  if (!saved_) return;
  Document()->SetSelection(saved_);
  Document()->SetPendingUpdate();
}

TDeselectCommand* NewDeselectCommandNumbered(TImageDocument* document, bool mayGrow, CommandNumber number) {
  return InitializedCommand(new TDeselectCommand, [&](TDeselectCommand* c) {
    c->InitForDocumentWithSub(number, document, true, false, NewDefloatCommand(document, mayGrow));
  });
}

TDeselectCommand* NewDeselectCommand(TImageDocument* document, bool mayGrow) {
  return NewDeselectCommandNumbered(document, mayGrow, kDeselectCommand);
}

TFloatDeleteCommand::~TFloatDeleteCommand() {
  ClearChannelPlanes(backup_);
  float_.Clear();
}

void TFloatDeleteCommand::InitFloatDelete(TImageDocument* document, const LongRect& area) {
  InitForDocument(kDeleteCommand, document, true, true);
  area_ = area;
  // Noted while the document still has its float, because DoImage invalidates these channels after
  // the float has left the image.
  if (const TFloatImage* floating = document->GetFloat()) mask_ = floating->TargetChannelsMask();
}

TFloatDeleteCommand* NewFloatDeleteCommand(TImageDocument* document, const LongRect& area) {
  return InitializedCommand(new TFloatDeleteCommand,
                            [&](TFloatDeleteCommand* c) { c->InitFloatDelete(document, area); });
}

void TFloatDeleteCommand::DoImage() {
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  if (!image->HasFloat()) return;
  // The pixels under the float come back while the image still holds the float and its backup
  // planes; only then does the swap move both into the command.
  image->RestoreUnderFloat(area_);
  // Emptied first, as the swap gives the image whatever this holds.
  ClearChannelPlanes(backup_);
  image->SwapFloatState(float_, backup_);
  document->InvalidateChannelsInRect(mask_, area_);
}

void TFloatDeleteCommand::UndoImage() {
  if (!float_) return;
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  // The float must be in the image again before RecompositeFloat can blend it over the restored
  // pixels.
  image->SwapFloatState(float_, backup_);
  image->RecompositeFloat(area_, false);
  document->InvalidateChannelsInRect(mask_, area_);
}

TDeleteCommand::~TDeleteCommand() {
  kept_.Clear();
  ClearChannelPlanes(cleared_);
}

void TDeleteCommand::InitDelete(TView* view, const LongRect* area) {
  InitForView(kDeleteCommand, view, true, true);
  TImageDocument* document = Document();
  mask_ = ViewTargetMask(view, document);
  if (area != nullptr) {
    area_ = *area;
    hasArea_ = true;
  }
  AddSubCommand(NewChannelSnapshotIfTargeted(document, mask_));
}

TDeleteCommand* NewDeleteAndDeselectCommand(TView* view, const LongRect* area) {
  return InitializedCommand(new TDeleteCommand, [&](TDeleteCommand* c) { c->InitDelete(view, area); });
}

void TDeleteCommand::Prepare() {
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  // Decided when the command runs: the commands that chain a Delete may
  // make or merge the float before it.
  floatDelete_ = document->GetFloat() != nullptr && document->FloatChannelsMatch(mask_);
  if (floatDelete_) {
    // The whole float goes, so all of it is restored.
    AddSubCommand(NewFloatDeleteCommand(document, document->GetFloat()->Bounds().Intersect(document->BoundsRef())));
    return;
  }
  // Another float is merged first; its pixels are then part of the target.
  if (document->GetFloat() != nullptr) AddSubCommand(NewDefloatCommand(document, false));
  LongRect rect;
  PlaneRef selection;
  bool isFull = false;
  document->GetSelectionAreaClipped(rect, selection, isFull);
  PlaneRef erase = selection;
  // With no selection plane a constant 255 over the document stands in, so everything in the area
  // counts as selected.
  if (!erase) erase = NewSingleBlockPlane(document->BoundsRef(), 8, 255);
  ClearLayerArea(*document, mask_, cleared_, erase, hasArea_ ? &area_ : nullptr);
}

void TDeleteCommand::SwapCleared() {
  // No plane was allocated, because ClearLayerArea found an empty rectangle or no matching
  // channel, so there is nothing to exchange.
  if (FirstChannelIndex(cleared_) >= kChannelSlotCount) return;
  TImageDocument* document = Document();
  ChannelPlanes target;
  document->GetLayeredImage()->GetTargetChannels(target);
  const LongRect bounds = ChannelPlanesBounds(cleared_);
  // After this the command holds the old pixels and the target the cleared ones; calling it again
  // turns that round, which is why do, redo and undo share it.
  SwapChannelPlanesRect(cleared_, target, bounds);
  document->InvalidateChannelsInRect(ChannelPlanesMask(cleared_), bounds);
}

void TDeleteCommand::DoImage() {
  TImageDocument* document = Document();
  if (!floatDelete_) SwapCleared();
  SwapDocumentSelection(*document, kept_);
  document->ChannelsChanged();
}

void TDeleteCommand::UndoImage() {
  TImageDocument* document = Document();
  SwapDocumentSelection(*document, kept_);
  if (!floatDelete_) SwapCleared();
  document->ChannelsChanged();
}

void ClearLayerArea(TImageDocument& document, ChannelMaskBits mask, ChannelPlanes& out, const PlaneRef& eraseMask,
                    const LongRect* area) {
  ClearChannelPlanes(out);
  LongRect rect = document.BoundsRef();
  if (area != nullptr) rect = rect.Intersect(*area);
  // The limits add up: a document spanning columns 0 to 100, an area of 20 to 60 and a mask of 40
  // to 90 leave 40 to 60. When nothing is left the output stays empty.
  if (eraseMask) rect = rect.Intersect(eraseMask->Bounds());
  if (rect.IsEmpty()) return;
  TLayeredImage* image = document.GetLayeredImage();
  ChannelPlanes target;
  image->GetTargetChannels(target);
  // Transparency is left out here and added only when the target has a usable one; the last step
  // then drops channels for which the target has no plane.
  ChannelMaskBits planes = mask & FirstChannelsMask(kTransparencySlot);
  if (image->GetUsableTransparency(mask)) planes |= ChannelMask(kTransparencySlot);
  planes &= ChannelPlanesMask(target);
  AllocateChannelPlanes(out, planes, rect, document.Depth());
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (out[i]) out[i]->FillAll(i == kTransparencySlot ? 0 : document.ChannelDefaultValue(mask, i));
  // Without an erase mask the whole area is cleared. Otherwise, where the
  // mask is 0 the target stays; where it is 255 the value cleared to shows.
  if (!eraseMask) return;
  CopyChannelsThroughMask(target, out, eraseMask, rect);
}
