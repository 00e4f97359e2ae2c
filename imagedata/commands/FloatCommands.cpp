/*
 * Builds commands that put a floating selection into an image and take it out again. Pixels are
 * prepared first, in Prepare or in the factory function, and DoImage then swaps the float and its
 * backup planes with those held by the image. Because the command keeps what it swapped out, undo
 * can swap the same members back. TFloatSelectionCommand lifts pixels from the target, while
 * TLayerCommand installs a float that a derived class makes in BuildFloat. Sub-commands that
 * snapshot, delete or deselect run before DoImage, so a float from earlier is dealt with first.
 */
#include "imagedata/commands/FloatCommands.h"

#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/ProgressPolling.h"

void FailSilently() { RaiseFailure(kNoErr); }

// Lifting a selection ------------------------------------------------------------

TFloatSelectionCommand::~TFloatSelectionCommand() {
  erase_.Clear();
  ClearChannelPlanes(exchanged_);
  ClearChannelPlanes(cleared_);
  ClearChannelPlanes(newBackup_);
  float_.Clear();
}

void TFloatSelectionCommand::InitFloatSelection(CommandNumber number, TImageDocument* document, ChannelMaskBits mask,
                                                const FloatImageRef& floatImage, const PlaneRef& eraseMask,
                                                bool allocateBackup, bool addDeselect, TImageCommand* sub) {
  // The sub-command is handed over here, and the base initializer frees it if it fails.
  InitForDocumentWithSub(number, document, true, true, sub);
  mask_ = mask;
  float_ = floatImage;
  erase_ = eraseMask;
  allocateBackup_ = allocateBackup;
  addDeselect_ = addDeselect;
}

TFloatSelectionCommand* MakeFloatSelectionCommand(CommandNumber number, TImageDocument* document,
                                                  ChannelMaskBits mask, const FloatImageRef& floatImage,
                                                  const PlaneRef& eraseMask, bool allocateBackup, bool addDeselect,
                                                  TImageCommand* sub) {
  TFloatSelectionCommand* command = nullptr;
  {
    // This cleanup covers only the allocation. From InitFloatSelection on, the base initializer
    // frees the sub-command on failure, so keeping this one registered would free it twice.
    FailureCleanup freeSub([&] {
      if (sub != nullptr) sub->Free();
    });
    command = new TFloatSelectionCommand;
    freeSub.Unregister();
  }
  FailureCleanup freeIt([&] { command->Free(); });
  command->InitFloatSelection(number, document, mask, floatImage, eraseMask, allocateBackup, addDeselect, sub);
  freeIt.Unregister();
  return command;
}

TFloatSelectionCommand* NewFloatSelectionCommand(CommandNumber number, TView* view, bool copyOnly,
                                                 FloatImageRef& out) {
  TImageDocument* document = ImageDocumentOfView(view);
  const ChannelMaskBits mask = ViewTargetMask(view, document);
  // A float that already holds the target channels is reused: nothing is erased and no Deselect is
  // added. With copyOnly false the command works with the image's present backup planes, with true
  // it allocates new ones.
  if (document->FloatChannelsMatch(mask)) {
    out = document->FloatRef();
    return MakeFloatSelectionCommand(number, document, mask, out, PlaneRef(), copyOnly, false, nullptr);
  }
  LongRect area;
  PlaneRef shape;
  bool isFull = false;
  document->GetSelectionArea(area, shape, isFull);
  // No selection shape means the whole image, expressed as a plane of 255 over the document
  // bounds.
  if (!shape) {
    area = document->BoundsRef();
    shape = NewSingleBlockPlane(area, 8, 255);
  }
  shape->SetPagesDeferred(true);
  // Taken before shape is replaced below, so the erase covers the selection as made, not the
  // version narrowed by transparency or trimmed to its content.
  const PlaneRef erase = copyOnly ? PlaneRef() : shape;
  TLayeredImage* image = document->GetLayeredImage();
  const PlaneRef transparency = image->GetChannelRef(kTransparencySlot);
  // When the target includes layer channels and the layer has transparency, the float's shape
  // becomes the selection masked by that transparency. The area is first narrowed to the non-zero
  // part of the transparency, so the product plane is no larger than needed. An empty area, or a
  // product that simplifies to nothing, raises the error.
  if ((mask & document->LayerChannelsMask()) != 0 && transparency) {
    LongRect content = area.Intersect(transparency->Bounds());
    transparency->TrimToContent(content, 0);
    PlaneRef product;
    if (!content.IsEmpty()) {
      product = NewTiledPlane(content, 8);
      MaskPlaneInto(shape, transparency, product, content);
      SimplifyMaskPlane(product, product);
    }
    if (!product) RaiseFailure(kNothingToLiftError);
    shape = product;
    area = shape->Bounds();
  } else if (area != shape->Bounds()) {
    shape->TrimToContent(area, 0);
    if (area.IsEmpty()) RaiseFailure(kNothingToLiftError);
    PlaneRef cut;
    shape->CopyRectToNew(cut, area, false);
    shape = cut;
  }
  area = area.Intersect(document->BoundsRef());
  if (area.IsEmpty()) RaiseFailure(kNothingToLiftError);
  PollEventsAndCheckCancel(true);
  ChannelPlanes planes, target;
  // Only slots below the transparency slot get planes, since the float's coverage travels in its
  // shape plane instead.
  AllocateChannelPlanes(planes, mask & FirstChannelsMask(kTransparencySlot), area, document->Depth());
  image->GetTargetChannels(target);
  for (int16_t i = 0; i < kTransparencySlot; ++i) {
    if (!planes[i] || !target[i]) continue;
    target[i]->CopyTo(planes[i], area, false, true);
  }
  NewFloatFromPlanes(out, document, planes);
  out->SetShapePlane(shape);
  // A fresh lift always asks for new backup planes and a Deselect. With copyOnly, erase is empty
  // and the target's pixels stay.
  return MakeFloatSelectionCommand(number, document, mask, out, erase, true, true, nullptr);
}

void TFloatSelectionCommand::Prepare() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  const ChannelMaskBits layers = document->LayerChannelsMask();
  // Each added sub-command runs after those added before it. The order is therefore any
  // sub-command given at init, then Deselect, then the snapshot, and finally this command's
  // DoImage.
  if (addDeselect_) AddSubCommand(NewDeselectCommand(document, (mask_ & layers) == 0));
  ChannelMaskBits backupMask = mask_;
  // Transparency is backed up only when every layer channel is targeted. With layer channels 0 to
  // 2, a mask of 0 to 2 adds the transparency slot, but a mask of 0 and 1 does not.
  if (!document->IsFlat() && (mask_ & layers) == layers) backupMask |= ChannelMask(kTransparencySlot);
  AddSubCommand(NewChannelSnapshotIfTargeted(document, mask_));
  if (allocateBackup_)
    AllocateChannelPlanes(newBackup_, backupMask, document->BoundsRef(), document->Depth());
  else
    image->GetBackupChannels(newBackup_);
  // The cleared pixels are built here but not shown yet; DoImage swaps them in, after which
  // cleared_ holds the originals for undo.
  if (erase_) ClearLayerArea(*document, mask_, cleared_, erase_, nullptr);
}

void TFloatSelectionCommand::DoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  ChannelPlanes target;
  image->GetTargetChannels(target);
  // An index below kChannelSlotCount means at least one plane exists; without an erase mask
  // cleared_ is empty and this step is skipped.
  if (FirstChannelIndex(cleared_) < kChannelSlotCount) {
    const LongRect bounds = ChannelPlanesBounds(cleared_);
    SwapChannelPlanesRect(cleared_, target, bounds);
    document->InvalidateChannelsInRect(ChannelPlanesMask(cleared_), bounds);
  }
  if (float_) {
    // The swap works on exchanged_, so newBackup_ still names the planes now in the image.
    // Afterwards float_ and exchanged_ hold the image's former float and backup, which undo needs.
    exchanged_ = newBackup_;
    image->SwapFloatState(float_, exchanged_);
    image->RestoreUnderFloat(image->GetFloat()->Bounds());
    document->SetPendingRedraw();
    document->InvalidateChannelsInRect(ChannelPlanesMask(newBackup_), image->GetFloat()->Bounds());
  } else if (image->HasFloat()) {
    const LongRect bounds = image->GetFloat()->Bounds();
    image->RestoreUnderFloat(bounds);
    document->InvalidateChannelsInRect(image->GetFloat()->TargetChannelsMask(), bounds);
    ClearChannelPlanes(exchanged_);
    image->SwapFloatState(float_, exchanged_);
  }
  document->ChannelsChanged();
}

void TFloatSelectionCommand::UndoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  // Undo goes in the reverse order of DoImage: first the float's pixels, then the float state, and
  // last the erased pixels. Swapping the erased pixels back earlier would let the restore under
  // the float overwrite them.
  if (image->HasFloat()) {
    const LongRect bounds = image->GetFloat()->Bounds();
    image->RestoreUnderFloat(bounds);
    document->InvalidateChannelsInRect(image->GetFloat()->TargetChannelsMask(), bounds);
  }
  image->SwapFloatState(float_, exchanged_);
  // A float coming back means the command had installed one, so its backup planes are kept for
  // redo. Otherwise the command had removed a float and there is nothing to keep.
  if (float_)
    newBackup_ = exchanged_;
  else
    ClearChannelPlanes(exchanged_);
  if (FirstChannelIndex(cleared_) < kChannelSlotCount) {
    ChannelPlanes target;
    image->GetTargetChannels(target);
    const LongRect bounds = ChannelPlanesBounds(cleared_);
    SwapChannelPlanesRect(cleared_, target, bounds);
    document->InvalidateChannelsInRect(ChannelPlanesMask(cleared_), bounds);
  }
  document->SetPendingRedraw();
  document->ChannelsChanged();
}

// The layer-command base ------------------------------------------------------------

TLayerCommand::~TLayerCommand() {
  ClearChannelPlanes(backup_);
  newFloat_.Clear();
}

void TLayerCommand::InitLayerCommand(CommandNumber number, TView* view, bool deleteFirst, const LongRect* area) {
  InitForView(number, view, true, true);
  // The snapshot is added first and so runs first, before Delete or Deselect changes anything.
  AddSubCommand(NewChannelSnapshotCommand(view));
  if (deleteFirst)
    AddSubCommand(NewDeleteAndDeselectCommand(view, area));
  else
    AddSubCommand(NewDeselectCommand(Document(), false));
}

void TLayerCommand::DoIt() {
  // Prepares ahead of the base DoIt and marks it done, so the base does not prepare a second time
  // and polling ends only after the float is built.
  if (!IsPrepared()) {
    Prepare();
    SetPrepared();
  }
  EndBackgroundPolling();
  TImageCommand::DoIt();
}

// Allocates planes but copies no pixels into them; the caller must fill them.
void TLayerCommand::SaveLayerArea(const LongRect& rect) {
  TImageDocument* document = Document();
  NewFloatImage(newFloat_, document, rect);
  ChannelPlanes planes;
  AllocateChannelPlanes(planes, ViewTargetMask(View(), document), rect, document->Depth());
  newFloat_->SetTargetChannels(planes);
}

void TLayerCommand::TrimFloatToShape() {
  // A float without a shape covers its whole rectangle.
  if (!newFloat_ || !newFloat_->ShapePlane()) return;
  // Any failure while trimming drops the float, so a half-trimmed one is never kept.
  FailureCleanup dropFloat([&] { newFloat_.Clear(); });
  PlaneRef shape;
  SimplifyMaskPlane(shape, newFloat_->ShapePlane());
  if (!shape) {
    newFloat_.Clear();
    dropFloat.Unregister();
    return;
  }
  shape->SetPagesDeferred(true);
  newFloat_->SetShapePlane(shape);
  // Bounds, shape and planes must agree. A float spanning 0 to 100 whose shape spans 30 to 50 gets
  // planes recut to 30 to 50 before the new bounds are set.
  if (newFloat_->Bounds() != shape->Bounds()) {
    const LongRect bounds = shape->Bounds();
    ChannelPlanes planes;
    newFloat_->GetTargetChannels(planes);
    for (int16_t i = 0; i < kChannelSlotCount; ++i)
      if (planes[i]) planes[i]->CopyRectToNew(planes[i], bounds, false);
    newFloat_->SetBounds(bounds);
    newFloat_->SetTargetChannels(planes);
  }
  dropFloat.Unregister();
}

void TLayerCommand::Prepare() {
  BuildFloat();
  TrimFloatToShape();
  // Without a float the sub-commands still run, but DoImage does nothing.
  if (!newFloat_) return;
  TImageDocument* document = Document();
  const LongRect& bounds = document->BoundsRef();
  // A shaped float that reaches past the image is dropped if its shape is zero everywhere inside
  // the image. One lying wholly inside needs no such test.
  if (newFloat_->ShapePlane() && !bounds.ContainsRect(newFloat_->Bounds())) {
    bool allZero = false, all255 = false;
    GetMaskUniformity(newFloat_->ShapePlane(), bounds, allZero, all255, false);
    if (allZero) {
      newFloat_.Clear();
      return;
    }
  }
  targetMask_ = ViewTargetMask(View(), document);
  // The flag lets a derived class supply its own backup planes by setting it beforehand.
  if (!backupAllocated_) {
    ChannelMaskBits mask = targetMask_;
    const ChannelMaskBits layers = document->LayerChannelsMask();
    if (!document->IsFlat() && (targetMask_ & layers) == layers) mask |= ChannelMask(kTransparencySlot);
    AllocateChannelPlanes(backup_, mask, bounds, document->Depth());
    backupAllocated_ = true;
  }
}

void TLayerCommand::DoImage() {
  if (!newFloat_) return;
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  const LongRect r = newFloat_->Bounds().Intersect(document->BoundsRef());
  document->InvalidateChannelsInRect(targetMask_, r);
  // The order matters: the float and its backup planes go in, the pixels beneath are saved, and
  // only then is the float blended. Saving after the blend would store the blended pixels as the
  // original.
  image->SwapFloatState(newFloat_, backup_);
  image->SaveUnderFloat(r);
  image->RecompositeFloat(r, false);
  document->SetPendingUpdate();
  document->ChannelsChanged();
}

void TLayerCommand::UndoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  // No float means there is nothing to take out. Otherwise the pixels are restored before the
  // swap, because the swap takes the backup planes away from the image.
  if (!image->HasFloat()) return;
  PollEventsAndCheckCancel(true);
  const LongRect r = image->GetFloat()->Bounds().Intersect(document->BoundsRef());
  image->RestoreUnderFloat(r);
  document->InvalidateChannelsInRect(targetMask_, r);
  image->SwapFloatState(newFloat_, backup_);
  document->ChannelsChanged();
}

// Type placement ------------------------------------------------------------

TMaskFillLayerCommand::~TMaskFillLayerCommand() {
  selection_.Clear();
  source_.Clear();
}

void TMaskFillLayerCommand::InitMaskFill(CommandNumber number, TView* view, const MaskSourceRef& source,
                                         const BlendState& state) {
  source_ = source;
  state_ = state;
  InitLayerCommand(number, view, false, nullptr);
}

TMaskFillLayerCommand* NewSourcedLayerCommand(CommandNumber number, TView* view, const MaskSourceRef& source,
                                              const BlendState& state) {
  return InitializedCommand(new TMaskFillLayerCommand,
                            [&](TMaskFillLayerCommand* c) { c->InitMaskFill(number, view, source, state); });
}

void TMaskFillLayerCommand::Prepare() {
  // The selection must be read here, since the Deselect sub-command runs after Prepare and would
  // leave nothing to limit the float with.
  Document()->GetSelectionPlaneRef(selection_, false);
  TLayerCommand::Prepare();
}

void TMaskFillLayerCommand::BuildFloat() {
  LongRect area;
  source_->GetMaskBounds(area);
  // An empty mask stops the command before its sub-commands run, so the selection stays as it was.
  if (area.IsEmpty()) FailSilently();
  PlaneRef shape = NewTiledPlane(area, 8);
  source_->RenderMaskInto(shape);
  SimplifyMaskPlane(shape, shape);
  if (!shape) FailSilently();
  shape->SetPagesDeferred(true);
  // The float is sized to the simplified shape, which is why this class overrides the later
  // trimming with an empty method.
  SaveLayerArea(shape->Bounds());
  newFloat_->SetShapePlane(shape);
  FloatBlendSettings& blend = newFloat_->Blend();
  blend.blendMode = state_.mode;
  blend.protectTransparency = state_.protectTransparency;
  blend.optionFlag = state_.optionFlag;
  blend.opacity = state_.opacity;
  ChannelPlanes planes;
  newFloat_->GetTargetChannels(planes);
  const ImageViewServices& services = GetImageViewServices();
  // Each targeted channel becomes a flat plane of the foreground value, or 0 when no such service
  // is set; the shape alone gives the float its outline.
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (planes[i]) planes[i]->FillAll(services.foregroundFillValue ? services.foregroundFillValue(View(), i) : 0);
  newFloat_->SetLayerMaskPlane(selection_);
}
