#include "imagedata/commands/SelectionCommands.h"

#include "imagedata/CompositeChannels.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/document/ImageDocument.h"

TDeselectCommand::~TDeselectCommand() { kept_.Clear(); }

void TDeselectCommand::DoImage() {
  TImageDocument* document = Document();
  PlaneRef current;
  document->GetSelectionPlaneRef(current, false);
  document->SetSelection(kept_);
  kept_ = current;
  document->SetPendingUpdate();
}

TDeselectCommand* NewDeselectCommand(TImageDocument* document, bool mayGrow) {
  auto* command = new TDeselectCommand;
  FailureCleanup freeIt([&] { command->Free(); });
  command->InitForDocumentWithSub(kDeselectCommand, document, true, true, NewDefloatCommand(document, mayGrow));
  freeIt.Unregister();
  return command;
}

TDeleteCommand::~TDeleteCommand() { ClearChannelPlanes(cleared_); }

void TDeleteCommand::InitDelete(TView* view, const LongRect* area) {
  InitForView(kDeleteCommand, view, true, true);
  mask_ = ViewTargetMask(view, Document());
  if (area != nullptr) {
    area_ = *area;
    hasArea_ = true;
  }
  AddSubCommand(NewDeselectCommand(Document(), false));
}

TDeleteCommand* NewDeleteAndDeselectCommand(TView* view, const LongRect* area) {
  auto* command = new TDeleteCommand;
  FailureCleanup freeIt([&] { command->Free(); });
  command->InitDelete(view, area);
  freeIt.Unregister();
  return command;
}

void TDeleteCommand::Prepare() {
  TImageDocument* document = Document();
  LongRect rect;
  PlaneRef selection;
  bool isFull = false;
  document->GetSelectionAreaClipped(rect, selection, isFull);
  PlaneRef erase = selection;
  if (!erase) NewSingleBlockPlane(erase, document->BoundsRef(), 8, 255);
  ClearLayerArea(*document, mask_, cleared_, erase, hasArea_ ? &area_ : nullptr);
}

void TDeleteCommand::DoImage() {
  if (FirstChannelIndex(cleared_) >= kChannelSlotCount) return;
  TImageDocument* document = Document();
  ChannelPlanes target;
  document->GetLayeredImage()->GetTargetChannels(target);
  const LongRect bounds = ChannelPlanesBounds(cleared_);
  SwapChannelPlanesRect(cleared_, target, bounds);
  document->InvalidateChannelsInRect(ChannelPlanesMask(cleared_), bounds);
  document->ChannelsChanged();
}

void ClearLayerArea(TImageDocument& document, ChannelMaskBits mask, ChannelPlanes& out, const PlaneRef& eraseMask,
                    const LongRect* area) {
  ClearChannelPlanes(out);
  LongRect rect = document.BoundsRef();
  if (area != nullptr) rect = rect.Intersect(*area);
  if (eraseMask) rect = rect.Intersect(eraseMask->Bounds());
  if (rect.IsEmpty()) return;
  TLayeredImage* image = document.GetLayeredImage();
  ChannelPlanes target;
  image->GetTargetChannels(target);
  ChannelMaskBits planes = mask & FirstChannelsMask(kTransparencySlot);
  if (image->GetUsableTransparency(mask)) planes |= ChannelMask(kTransparencySlot);
  planes &= ChannelPlanesMask(target);
  AllocateChannelPlanes(out, planes, rect, document.Depth());
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (out[i]) out[i]->FillAll(i == kTransparencySlot ? 0 : document.ChannelDefaultValue(mask, i));
  // Where the erase mask is 0 the target stays; where it is 255 the value
  // cleared to shows.
  CopyChannelsThroughMask(target, out, eraseMask, rect);
}
