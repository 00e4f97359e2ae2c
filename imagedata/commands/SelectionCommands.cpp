/*
 * Deselecting and deleting as commands that can be undone. Deselect saves the selection plane,
 * drops it and puts it back on undo. Delete settles in Prepare which of two jobs it has: taking
 * the float out of the image, or exchanging a cleared copy of the area with the target. Its do and
 * undo both work by swapping with what the command holds, so they have to alternate.
 * ClearLayerArea builds the cleared copy beforehand.
 */
#include "imagedata/commands/SelectionCommands.h"

#include "imagedata/CompositeChannels.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/document/ImageDocument.h"

TDeselectCommand::~TDeselectCommand() { saved_.Clear(); }

namespace {

// The document's selection and the one kept change places.
void SwapDocumentSelection(TImageDocument& document, PlaneRef& kept) {
  // The current plane has to be read out before SetSelection replaces it. A second call with the
  // same kept reference reverses the first.
  PlaneRef current;
  document.GetSelectionPlaneRef(current, false);
  document.SetSelection(kept);
  kept = current;
  document.SetPendingUpdate();
}

}  // namespace

void TDeselectCommand::DoImage() {
  TImageDocument* document = Document();
  document->GetSelectionPlaneRef(saved_, false);
  document->DropSelection();
  document->SetPendingUpdate();
}

void TDeselectCommand::UndoImage() {
  // With no plane saved there is nothing to put back.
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

TDeleteCommand::~TDeleteCommand() {
  kept_.Clear();
  ClearChannelPlanes(backup_);
  float_.Clear();
  ClearChannelPlanes(cleared_);
}

void TDeleteCommand::InitDelete(TView* view, const LongRect* area) {
  InitForView(kDeleteCommand, view, true, true);
  mask_ = ViewTargetMask(view, Document());
  if (area != nullptr) {
    // The rectangle is copied, so the caller's need not outlive this call.
    area_ = *area;
    hasArea_ = true;
  }
}

TDeleteCommand* NewDeleteAndDeselectCommand(TView* view, const LongRect* area) {
  return InitializedCommand(new TDeleteCommand, [&](TDeleteCommand* c) { c->InitDelete(view, area); });
}

void TDeleteCommand::Prepare() {
  TImageDocument* document = Document();
  // The choice is recorded here because the float has left the image by the time undo runs, so
  // asking the image again would give the wrong answer.
  if (document->GetLayeredImage()->HasFloat()) {
    removesFloat_ = true;
    return;
  }
  LongRect rect;
  PlaneRef selection;
  bool isFull = false;
  document->GetSelectionAreaClipped(rect, selection, isFull);
  PlaneRef erase = selection;
  // Without a selection plane the whole document counts as selected, and 255 everywhere clears
  // each pixel fully.
  if (!erase) NewSingleBlockPlane(erase, document->BoundsRef(), 8, 255);
  ClearLayerArea(*document, mask_, cleared_, erase, hasArea_ ? &area_ : nullptr);
}

void TDeleteCommand::SwapCleared() {
  // No planes are present when the area missed the document, so there is nothing to swap.
  if (FirstChannelIndex(cleared_) >= kChannelSlotCount) return;
  TImageDocument* document = Document();
  ChannelPlanes target;
  document->GetLayeredImage()->GetTargetChannels(target);
  const LongRect bounds = ChannelPlanesBounds(cleared_);
  // After a do, cleared_ holds the old pixels; after an undo it holds the cleared ones again.
  SwapChannelPlanesRect(cleared_, target, bounds);
  document->InvalidateChannelsInRect(ChannelPlanesMask(cleared_), bounds);
}

void TDeleteCommand::DoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  if (removesFloat_) {
    if (const TFloatImage* floating = image->GetFloat()) {
      // The bounds and channel mask are read, and the pixels underneath restored, while the image
      // still has the float. SwapFloatState then moves it into float_.
      const LongRect bounds = floating->Bounds();
      image->RestoreUnderFloat(bounds);
      document->InvalidateChannelsInRect(floating->TargetChannelsMask(), bounds);
      ClearChannelPlanes(backup_);
      image->SwapFloatState(float_, backup_);
    }
  } else {
    SwapCleared();
  }
  // On the first run kept_ is empty, so this takes the selection out of the document; undo swaps
  // it back.
  SwapDocumentSelection(*document, kept_);
  document->ChannelsChanged();
}

void TDeleteCommand::UndoImage() {
  TImageDocument* document = Document();
  SwapDocumentSelection(*document, kept_);
  if (removesFloat_) {
    if (float_) {
      document->GetLayeredImage()->SwapFloatState(float_, backup_);
      document->SetPendingRedraw();
    }
  } else {
    SwapCleared();
  }
  document->ChannelsChanged();
}

void ClearLayerArea(TImageDocument& document, ChannelMaskBits mask, ChannelPlanes& out, const PlaneRef& eraseMask,
                    const LongRect* area) {
  ClearChannelPlanes(out);
  // A document 0 to 100 wide, an area from 40 to 140 and a mask from 60 to 90 leave 60 to 90. An
  // empty result leaves out without planes, which SwapCleared accepts.
  LongRect rect = document.BoundsRef();
  if (area != nullptr) rect = rect.Intersect(*area);
  if (eraseMask) rect = rect.Intersect(eraseMask->Bounds());
  if (rect.IsEmpty()) return;
  TLayeredImage* image = document.GetLayeredImage();
  ChannelPlanes target;
  image->GetTargetChannels(target);
  ChannelMaskBits planes = mask & FirstChannelsMask(kTransparencySlot);
  if (image->GetUsableTransparency(mask)) planes |= ChannelMask(kTransparencySlot);
  // Channels the target lacks are dropped, so each new plane has a target plane to copy from.
  planes &= ChannelPlanesMask(target);
  AllocateChannelPlanes(out, planes, rect, document.Depth());
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (out[i]) out[i]->FillAll(i == kTransparencySlot ? 0 : document.ChannelDefaultValue(mask, i));
  // Where the erase mask is 0 the target stays; where it is 255 the value
  // cleared to shows.
  CopyChannelsThroughMask(target, out, eraseMask, rect);
}
