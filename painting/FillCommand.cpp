#include "painting/FillCommand.h"

#include "imagedata/CompositeChannels.h"
#include "imagedata/CompositeState.h"
#include "imagedata/TileIterator.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/ProgressPolling.h"
#include "views/RasterView.h"
#include "tools/ToolServices.h"

TFillCommand::~TFillCommand() {
  ClearChannelPlanes(saved_);
  selection_.Clear();
  mask_.Clear();
}

void TFillCommand::Initialize(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                              const MaskSourceRef& mask, MessageNumber message) {
  DefaultFailureMessage frame(message);
  InitForView(number, view, true, true);
  state_ = state;
  mask_ = mask;
  message_ = message;
  TImageDocument* document = Document();
  channels_ = ViewTargetMask(view, document);
  const ImageViewServices& services = GetImageViewServices();
  const bool foreground = kind == kFillSourceForeground && services.foregroundFillValue;
  for (int16_t i = 0; i < kChannelSlotCount; ++i) fillValues_[i] = foreground ? services.foregroundFillValue(view, i) : 0;
  AddSubCommand(NewChannelSnapshotCommand(view));
  AddSubCommand(NewDefloatCommand(document, false));
  LongRect rect;
  bool isFull = false;
  document->GetSelectionAreaClipped(rect, selection_, isFull);
  if (isFull) selection_.Clear();
}

void TFillCommand::DoImage() {
  DefaultFailureMessage frame(message_);
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  ChannelPlanes target;
  image->GetTargetChannels(target);
  ChannelMaskBits channels = channels_;
  const bool layerTransparency = target[kTransparencySlot] && state_.protectTransparency == 0 &&
                                 BlendModeAppliesToTone(state_.mode);
  if (layerTransparency) channels |= ChannelMask(kTransparencySlot);
  LongRect area = document->BoundsRef();
  if (selection_) area = area.Intersect(selection_->Bounds());
  PlaneRef shape;
  if (mask_) {
    LongRect bounds;
    mask_->GetMaskBounds(bounds);
    area = area.Intersect(bounds);
    if (!area.IsEmpty()) {
      NewTiledPlane(shape, area, 8);
      mask_->RenderMaskInto(shape);
      shape->TrimToContent(area, 0);
    }
  }
  if (selection_ && !area.IsEmpty()) selection_->TrimToContent(area, 0);
  if (area.IsEmpty()) RaiseFailure(0, 0);
  area_ = area;

  const int16_t depth = document->Depth();
  AllocateChannelPlanes(saved_, channels, area, depth);
  ChannelPlanes fill;
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    if (!saved_[i] || !target[i]) continue;
    target[i]->CopyTo(saved_[i], area, false);
    if (i != kTransparencySlot) NewSingleBlockPlane(fill[i], area, depth, fillValues_[i]);
  }
  ChannelPlanes destination;
  for (int16_t i = 0; i < kTransparencySlot; ++i)
    if (fill[i]) destination[i] = target[i];
  const PlaneRef transparency = layerTransparency ? target[kTransparencySlot] : PlaneRef();
  int16_t first = 0;
  while (first < kTransparencySlot && !fill[first]) ++first;
  if (first >= kTransparencySlot) RaiseFailure(0, 0);
  TTileIterator pieces;
  pieces.InitOnPlane(target[first].Get(), area, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    PollEventsAndCheckCancel(true);
    TCompositeState state(piece);
    if (!state.CombineMask(state_.opacity)) continue;
    if (shape && !state.MaskValueAt(shape, false)) continue;
    if (selection_ && !state.MaskValueAt(selection_, false)) continue;
    CompositeChannels(fill, destination, PlaneRef(), transparency, state_.mode, document->Mode(),
                      image->LayerChannelCount(), state, piece);
  }
  document->InvalidateChannelsInRect(channels, area);
}

void TFillCommand::UndoImage() {
  TImageDocument* document = Document();
  ChannelPlanes target;
  document->GetLayeredImage()->GetTargetChannels(target);
  SwapChannelPlanesRect(saved_, target, area_);
  ChannelMaskBits channels = 0;
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (saved_[i]) channels |= ChannelMask(i);
  document->InvalidateChannelsInRect(channels, area_);
}

TFillCommand* NewFillCommandForSource(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                                      const MaskSourceRef& mask, MessageNumber message) {
  if (kind == kFillSourcePattern) kind = kFillSourceForeground;
  if (kind != kFillSourceForeground) return nullptr;
  return InitializedCommand(new TFillCommand,
                            [&](TFillCommand* c) { c->Initialize(number, view, state, kind, mask, message); });
}

void InstallFillCommand() {
  GetToolServices().newFillCommandForSource = [](CommandNumber number, TRasterView* view, const BlendState& state,
                                                 int16_t kind, const MaskSourceRef& source) -> TCommandBase* {
    return NewFillCommandForSource(number, view, state, kind, source, 0);
  };
}
