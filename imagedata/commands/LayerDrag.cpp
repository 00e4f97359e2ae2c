/*
 * Copies layers, selections and whole images from one view's document to another's. A layer copy
 * is built at once as a finished sheet, adjusted to the target's mode, names and position, and
 * posted as an add-layer command. A dragged selection or image goes through TDragImageCommand,
 * which keeps the source view and builds a new float in BuildFloat. Both paths centre the content
 * on the drop point only when the two images differ in bounds and the Option key is up.
 */
#include "imagedata/commands/LayerDrag.h"

#include "framework/commands/EventCommand.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/CopySource.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ChannelModeConversion.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/FileErrors.h"
#include "toolbox/UniqueName.h"

namespace {

// The service is optional; without it no view counts as locked.
bool IsLockedScratchView(TView* view) {
  const ImageViewServices& services = GetImageViewServices();
  return services.isLockedScratchView && services.isLockedScratchView(view);
}

// Whole-number division drops the half: rows 0 to 5 give 2.
LongPoint Centre(const LongRect& r) { return {(r.top + r.bottom) / 2, (r.left + r.right) / 2}; }

}  // namespace

bool CanDropImageOn(TView* source, int16_t, TView* target) {
  const TImageDocument* document = ImageDocumentOfView(source);
  if (document == nullptr || IsLockedScratchView(target) || document->Depth() > 8) return false;
  return CanAddLayer(target, true);
}

// Refuses the same view, but two views of one document pass.
bool CanCopyLayerBetween(TView* source, TView* target) {
  const TImageDocument* from = ImageDocumentOfView(source);
  const TImageDocument* to = ImageDocumentOfView(target);
  if (from == nullptr || to == nullptr || source == target || IsLockedScratchView(target)) return false;
  return from->Depth() <= 8 && to->Depth() <= 8;
}

TNewLayerCommand* NewLayerCopyCommand(CommandNumber number, TView* source, int16_t layer, TView* target,
                                      int16_t insertIndex, LongPoint point, const SheetOptions* options) {
  TImageDocument* from = ImageDocumentOfView(source);
  TImageDocument* to = ImageDocumentOfView(target);
  if (from == nullptr || to == nullptr) RaiseFailure(kParamErr, 0);
  const TLayeredImage* sourceImage = from->GetLayeredImage();
  const TLayeredImage* targetImage = to->GetLayeredImage();

  SheetOptions copyOptions;
  // Options given by the caller win. A plain layer gets reset options, and any other layer passes
  // on its own.
  if (options != nullptr)
    copyOptions = *options;
  else if (sourceImage->IsPlainLayer(layer))
    ResetLayerOptions(copyOptions);
  else
    sourceImage->GetLayerOptions(layer, copyOptions);
  // Blend ranges set up for the channels of one mode are not carried into another.
  if (from->Mode() != to->Mode()) ResetBlendRanges(copyOptions);
  if (options == nullptr) {
    // A default name is numbered again in the target.
    CountedString base;
    BaseLayerName(base);
    int32_t n = 0;
    // A name made of the default base and a number is dropped, and the empty name is then replaced
    // by one unique in the target. Names chosen by the user stay, as do those in options passed
    // in.
    if (MatchNumberedName(copyOptions.name, base, n)) copyOptions.name = CountedString();
    if (copyOptions.name.IsEmpty()) {
      CountedString name;
      MakeUniqueLayerName(name, *targetImage);
      copyOptions.SetName(name);
    }
  }
  if (!IsBlendModeAllowedWithTransparency(to->Mode(), copyOptions.blendMode)) copyOptions.blendMode = kBlendNormal;

  LongPoint offset{0, 0};
  // Images with equal bounds keep the layer in its place. Otherwise the content's centre moves to
  // the point: content in rows 0 to 100 dropped at row 200 gets a vertical offset of 200 - 50 =
  // 150.
  if (!(from->BoundsRef() == to->BoundsRef()) && !IsOptionKeyDown()) {
    LongRect content;
    if (!sourceImage->HasNoLayers()) sourceImage->GetSheet(layer)->GetBounds(content);
    // A flat image or an empty layer has no content rectangle to centre, so the whole image area
    // stands in.
    if (sourceImage->HasNoLayers() || content.IsEmpty()) content = from->BoundsRef();
    const LongPoint centre = Centre(content);
    offset = {point.v - centre.v, point.h - centre.h};
  }

  SheetRef original;
  uint8_t groupFlag = 0;
  if (sourceImage->HasNoLayers()) {
    ChannelPlanes planes;
    sourceImage->GetTargetChannels(planes);
    // A flat image is wrapped in a temporary sheet with only its colour planes and the
    // transparency slot; the extra channels between them are left out.
    for (int16_t i = from->ColorChannelCount(); i < kTransparencySlot; ++i) planes[i].Clear();
    NewSheet(original);
    original->SetLiveRefs(planes);
  } else {
    original = sourceImage->GetSheet(layer);
    if (!original) RaiseFailure(kParamErr, 0);
    // The group flag only makes sense among the same layers, so it is kept just for a copy within
    // one image at a given index.
    if (sourceImage == targetImage && insertIndex != -1) groupFlag = sourceImage->GetLayerListFlag(layer);
  }
  SheetRef copy;
  original->CopyForDocument(copy, offset, to->BoundsRef(), *from, *to, copyOptions, true, false);
  // The copy is shown even when the original was hidden, and starts with group number 0.
  copy->visible = 1;
  copy->groupNumber = 0;
  return NewAddLayerCommandForSheet(target, copy, groupFlag, number, insertIndex);
}

bool DoDragLayer(TView* source, int16_t layer, TView* target, LongPoint point) {
  if (!CanDropImageOn(source, layer, target)) return false;
  PostImageCommand(NewLayerCopyCommand(kDragLayerCommand, source, layer, target, -1, point, nullptr));
  return true;
}

void DuplicateLayerInto(TView* source, int16_t layer, TView* target, int16_t insertIndex,
                        const SheetOptions& options) {
  const TImageDocument* to = ImageDocumentOfView(target);
  if (to == nullptr) return;
  // The target's centre serves as the drop point, which matters only when the images differ in
  // bounds.
  PostImageCommand(NewLayerCopyCommand(kDuplicateLayerCommand, source, layer, target, insertIndex,
                                       Centre(to->BoundsRef()), &options));
}

// ---- Drag Selection and Drag Image ----

TDragImageCommand::~TDragImageCommand() {
  if (ownsSource_ && sourceDocument_ != nullptr) sourceDocument_->Free();
}

void TDragImageCommand::InitDragImage(TView* source, TView* target, LongPoint point, bool ownsSource) {
  // Set before InitLayerCommand, as the command number depends on whether the source has a
  // selection. Both pointers are used again in BuildFloat, so the source must still exist then.
  source_ = source;
  sourceDocument_ = ImageDocumentOfView(source);
  if (sourceDocument_ == nullptr) RaiseFailure(kParamErr, 0);
  point_ = point;
  InitLayerCommand(sourceDocument_->HasSelection() ? kDragSelectionCommand : kDragImageCommand, target, false,
                   nullptr);
  // Set only after everything else has succeeded: if initialisation fails, freeing the command
  // leaves the source document with the caller.
  ownsSource_ = ownsSource;
}

void TDragImageCommand::BuildFloat() {
  TImageDocument* target = Document();
  const TImageDocument& source = *sourceDocument_;
  const bool centre = !IsOptionKeyDown() && !(source.BoundsRef() == target->BoundsRef());
  LongRect from;
  PlaneRef mask;
  ChannelPlanes sourcePlanes;
  GetCopySource(source_, from, mask, sourcePlanes);
  LongRect to = from;
  if (centre) {
    const LongPoint c = Centre(from);
    // Moves the rectangle without resizing it, so from and to always match in size for the
    // conversion at the end.
    to = to.OffsetCopy({point_.v - c.v, point_.h - c.h});
  }
  SaveLayerArea(from);
  PlaneRef shape;
  // Without a mask the whole rectangle is taken, described by a uniform shape of 255.
  if (mask)
    mask->CopyRectToNewRef(shape, from);
  else
    shape = NewSingleBlockPlane(from, 8, 255);
  newFloat_->SetShapePlane(shape);
  // The shape was cut in source coordinates, so the float is moved only after receiving it.
  newFloat_->Offset({to.top - from.top, to.left - from.left});
  const TFloatImage* sourceFloat = source.GetFloat();
  if (sourceFloat != nullptr && source.FloatChannelsMatch(ViewTargetMask(source_, sourceDocument_))) {
    // The blend state and ranges; the dissolve origin stays the new float's.
    FloatBlendSettings& blend = newFloat_->Blend();
    const int32_t origin = blend.dissolveOrigin;
    blend = sourceFloat->Blend();
    blend.dissolveOrigin = origin;
  }
  ChannelPlanes planes;
  newFloat_->GetTargetChannels(planes);
  // Makes the float's pixels fully opaque; its outline comes from the shape plane alone.
  if (planes[kTransparencySlot]) planes[kTransparencySlot]->FillAll(255);
  // Channels the target view is not editing are released first, so the conversion below does not
  // write to them.
  ReleaseChannelsOutsideMask(ViewTargetMask(View(), target), planes);
  newFloat_->SetTargetChannels(planes);
  ConvertChannelsBetweenModes(source, sourcePlanes, from, *target, planes, to);
}

bool DoDragImage(TView* source, TView* target, LongPoint point, bool ownsSource) {
  // On false no command has been made and the source document still belongs to the caller, even
  // with ownsSource set.
  if (!CanCopyLayerBetween(source, target)) return false;
  auto* command = new TDragImageCommand;
  InitializedCommand(command, [&](TDragImageCommand* c) { c->InitDragImage(source, target, point, ownsSource); });
  PostImageCommand(command);
  return true;
}
