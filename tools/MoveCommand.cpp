/*
 * Carries out, undoes, redoes and extends a move of image content. InitMove records the view, the
 * offset and the target channels; Prepare then picks one of three ways: the selection, whole
 * layers, or shifted copies of the target planes. DoImage, UndoImage and RedoImage branch on that
 * same choice, so hasSelection_ and movesLayers_ must stay as they were set. Extend adds a further
 * step to a finished move and keeps offset_ as the total, which lets a single undo take back the
 * entire run.
 */
#include "tools/MoveCommand.h"

#include "framework/commands/CommandHandler.h"
#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "imageviews/RasterView.h"
#include "imagedata/document/DocumentViews.h"
#include "imageviews/ViewServices.h"
#include "imageviews/palettes/LayerThumbnails.h"

namespace {

constexpr uint16_t kOperationNames = 1001;

TRasterView* RasterViewOf(TView* view) { return dynamic_cast<TRasterView*>(view); }

void SyncLayersPalette() {
  if (const auto& sync = GetImageViewServices().syncLayersPalette) sync();
}

}  // namespace

// Further channels in the mask do no harm: with layer channels 0111 a mask of 1111 passes, while
// 0001 fails.
bool TargetsWholeLayer(const TImageDocument* document, ChannelMaskBits channelMask) {
  if (document == nullptr || document->IsFlat()) return false;
  const ChannelMaskBits layer = document->LayerChannelsMask();
  return (layer & channelMask) == layer;
}

// A move that was undone is not returned, nor is a derived command with a class ID of its own, so
// the caller can extend the result directly.
TMoveCommand* LastPerformedMove(TView* view) {
  if (view == nullptr) return nullptr;
  auto* last = dynamic_cast<TMoveCommand*>(view->GetLastCommand());
  return last != nullptr && last->GetClassID() == kMoveCommandClassID && last->IsDone() ? last : nullptr;
}

// OffsetLayers works through the layers' saved planes, which undo, redo and Extend go on using.
// They are therefore tidied up only here, when the command goes away. movesLayers_ is set in
// Prepare, so a command that never got that far touches no layer.
TMoveCommand::~TMoveCommand() {
  TImageDocument* document = Document();
  if (movesLayers_ && document != nullptr) {
    TLayeredImage* image = document->GetLayeredImage();
    const int16_t current = image->GetCurrentLayerIndex();
    for (int16_t i = 0; i < image->CountLayers(); ++i) {
      const SheetRef& layer = image->GetSheet(i);
      if (!layer) continue;
      if (image->IsPlainLayer(i))
        layer->ClearSavedPlanes();
      else
        layer->PruneSavedPlanes();
      if (i != current) layer->WhitenTransparentAreas();
    }
  }
}

void TMoveCommand::InitMove(TView* view, LongPoint offset, bool outlineOnly, bool duplicate, bool drawAtOnce) {
  CommandNumber number = kMoveCommand;
  uint16_t item = 7;
  // The outline case comes first: with both flags set the command is numbered and named as an
  // outline move.
  if (outlineOnly) {
    number = kMoveOutlineCommand;
    item = 10;
  } else if (duplicate) {
    number = kDuplicateMoveCommand;
    item = 8;
  }
  operationName_ = MakeMessage(kOperationNames, item);
  InitForView(number, view, true, !outlineOnly);
  TImageDocument* document = Document();
  offset_ = offset;
  outlineOnly_ = outlineOnly;
  duplicate_ = duplicate;
  // Kept for the command's whole life; Extend refuses when the view's target no longer equals it.
  channelMask_ = ViewTargetMask(view, document);
  hasSelection_ = document->HasSelection();
  floatHoldsTarget_ = document->FloatChannelsMatch(channelMask_);
  drawAtOnce_ = drawAtOnce;
}

void TMoveCommand::DoIt() {
  FailureFrame frame;
  if (!frame.Try([&] { TImageCommand::DoIt(); })) {
    // The error and message are read out before the frame is popped, then raised again with the
    // operation's name as the fallback text.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    RaiseFailureWithFallbackMessage(error, message, operationName_);
  }
  frame.Pop();
}

// Example: in a 100 by 100 image a selection of rows 10 to 30, columns 10 to 30, moved 80 to the
// right, gives columns 90 to 110, clipped to 90 to 100. Shifted back, that is columns 10 to 20 of
// the mask; if these are all zero, nothing selected lands inside although the rectangle does.
void TMoveCommand::ComputeMovedArea(LongPoint offset, bool clipFirst, LongRect& area, bool& leaves) const {
  TImageDocument* document = Document();
  LongRect rect;
  PlaneRef mask;
  bool isFull = false;
  document->GetSelectionArea(rect, mask, isFull);
  const LongRect& image = document->BoundsRef();
  // With clipFirst the part of the selection outside the image is left out before the move, so it
  // can't come into view from there.
  if (clipFirst) rect = rect.Intersect(image);
  const LongRect moved = rect.OffsetCopy(offset).Intersect(image);
  if (moved.IsEmpty()) {
    area = {};
    leaves = true;
    return;
  }
  area = moved;
  bool allZero = false, all255 = false;
  GetMaskUniformity(mask, moved.OffsetBackCopy(offset), allZero, all255, false);
  leaves = allZero;
}

// The current layer is listed even when IsInGroup would not name it. The fixed index order lets
// Extend compare two lists directly.
std::vector<int16_t> TMoveCommand::LayersThatMove() const {
  std::vector<int16_t> list;
  const TLayeredImage* image = Document()->GetLayeredImage();
  const int16_t current = image->GetCurrentLayerIndex();
  for (int16_t i = 0; i < image->CountLayers(); ++i)
    if (i == current || image->IsInGroup(i, current)) list.push_back(i);
  return list;
}

void TMoveCommand::Prepare() {
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  // A selection takes precedence: with one present the command never counts as a layer move.
  movesLayers_ = !hasSelection_ && TargetsWholeLayer(document, channelMask_);
  if (hasSelection_) {
    PlaneRef mask;
    bool isFull = false;
    document->GetSelectionAreaClipped(selectionArea_, mask, isFull);
    // Unless a float already holds the target channels, the pixels come from the image itself, so
    // the area is clipped to it first.
    ComputeMovedArea(offset_, !floatHoldsTarget_, movedArea_, leavesImage_);
    if (outlineOnly_) {
      AddSubCommand(NewDefloatCommand(document, true));
    } else {
      FloatImageRef floating;
      AddSubCommand(NewFloatSelectionCommand(GetCommandNumber(), View(), duplicate_, floating));
    }
    // DoImage then has nothing to shift and returns at once, and Extend refuses such a move.
    if (leavesImage_) AddSubCommand(NewDeselectCommand(document, true));
    return;
  }
  TLayeredImage* image = document->GetLayeredImage();
  if (movesLayers_) {
    layerList_ = LayersThatMove();
    return;
  }
  image->GetTargetChannels(sourcePlanes_);
  ReleaseChannelsOutsideMask(channelMask_, sourcePlanes_);
  // The new planes have the image's bounds and depth because ShiftPlanes exchanges them with the
  // image's own.
  AllocateChannelPlanes(shiftedPlanes_, channelMask_ & ChannelPlanesMask(sourcePlanes_), image->Bounds(),
                        document->Depth());
  shiftedPlaneCount_ = CountChannelPlanes(shiftedPlanes_);
}

// Builds the shifted channels beside the image and exchanges them at the end, so a cancel during
// the loop leaves the image's planes as they were. After the exchange shiftedPlanes_ holds the
// former planes, ready for undo.
void TMoveCommand::ShiftPlanes() {
  TImageDocument* document = Document();
  TRasterView* view = RasterViewOf(View());
  {
    TProgressTask task(static_cast<int32_t>(GetCommandNumber()));
    int16_t step = 0;
    for (int16_t i = 0; i < kChannelSlotCount; ++i) {
      if (!shiftedPlanes_[i] || !sourcePlanes_[i]) continue;
      // Steps count only the channels worked on: with slots 0 and 2 in use they are 0 and 1 of 2.
      TProgressRange range(step++, shiftedPlaneCount_);
      PollEventsAndCheckCancel(true);
      const uint8_t fill = view != nullptr ? view->BaseFillValue(i) : 255;
      // The whole plane is filled before the copy, so the strip the content moved away from shows
      // the fill value; without a raster view that is 255.
      shiftedPlanes_[i]->FillAll(fill);
      sourcePlanes_[i]->CopyRectShifted(offset_, shiftedPlanes_[i], sourcePlanes_[i]->Bounds().OffsetCopy(offset_),
                                        false);
    }
  }
  document->GetLayeredImage()->SwapChannelRefs(shiftedPlanes_);
  document->InvalidateChannelsAll(channelMask_);
}

// Takes the offset as a parameter, since undo passes the negated total and Extend just the new
// step.
void TMoveCommand::OffsetLayers(LongPoint offset) {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  {
    TProgressTask task(static_cast<int32_t>(GetCommandNumber()));
    int16_t step = 0;
    for (const int16_t index : layerList_) {
      TProgressRange range(step++, int32_t(layerList_.size()));
      PollEventsAndCheckCancel(true);
      const SheetRef& layer = image->GetSheet(index);
      if (!layer) continue;
      layer->CopyToSavedPlanes(document);
      // The bounds are read before the shift; both the old place and the new one need redrawing.
      LongRect area;
      layer->GetBounds(area);
      ChannelMaskBits redraw = document->LayerChannelsMask();
      // A layer mask adds its own channel, the one after the stored channels, and its bounds,
      // which can reach beyond the layer's pixels.
      if (layer->HasLayerMask()) {
        redraw |= ChannelMask(document->GetStoredChannelCount());
        LongRect maskBounds;
        layer->GetLayerMaskBounds(maskBounds);
        area = area.Union(maskBounds);
      }
      layer->OffsetSavedPlanes(offset, document);
      document->InvalidateChannelsInRect(redraw, area);
      document->InvalidateChannelsInRect(redraw, area.OffsetCopy(offset));
      InvalidateLayerThumbnail(document, index, false);
    }
  }
  SyncLayersPalette();
}

void TMoveCommand::DrawMovedAreaNow(const LongRect& area) {
  TRasterView* view = RasterViewOf(View());
  if (view == nullptr || area.IsEmpty()) return;
  const LongRect viewRect = view->ImageToViewRect(area);
  const int32_t saved = ImageScrollState();
  FailureFrame frame;
  // A failure while drawing is held here, so it can't fail a move already made; the scroll state
  // is put back either way.
  const bool ok = frame.Try([&] {
    Document()->RefreshFloat();
    SetImageScrollState(0);
    if (view->FocusDrawing()) view->Draw(viewRect);
  });
  SetImageScrollState(saved);
  frame.Pop();
  (void)ok;
}

void TMoveCommand::DoImage() {
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  if (hasSelection_) {
    // The selection went out of the image, so there is no area to redraw or offset.
    if (leavesImage_) return;
    if (!outlineOnly_) document->InvalidateChannelsInRect(channelMask_, movedArea_);
    document->OffsetSelection(offset_);
    if (!outlineOnly_) {
      document->SetPendingRedraw();
      InvalidateLayerThumbnail(document, -1, false);
    }
    if (drawAtOnce_) {
      // Cleared on first use: a later redo also runs through here and leaves the drawing to the
      // normal update.
      drawAtOnce_ = false;
      DrawMovedAreaNow(movedArea_);
    }
    return;
  }
  if (movesLayers_) {
    OffsetLayers(offset_);
    return;
  }
  ShiftPlanes();
}

void TMoveCommand::UndoImage() {
  TImageDocument* document = Document();
  if (hasSelection_) {
    // A plain move took the pixels away from their first place, which must be redrawn; a duplicate
    // or an outline move left them there.
    if (!duplicate_ && !outlineOnly_) document->InvalidateChannelsInRect(channelMask_, selectionArea_);
    if (!leavesImage_) {
      if (!outlineOnly_) {
        // The pixels under the float are put back at movedArea_ before the selection goes back by
        // the total offset.
        document->GetLayeredImage()->RestoreUnderFloat(movedArea_);
        document->InvalidateChannelsInRect(channelMask_, movedArea_);
      }
      document->OffsetSelection({-offset_.v, -offset_.h});
    }
    InvalidateLayerThumbnail(document, -1, false);
    return;
  }
  if (movesLayers_) {
    OffsetLayers({-offset_.v, -offset_.h});
    return;
  }
  document->GetLayeredImage()->SwapChannelRefs(shiftedPlanes_);
  document->InvalidateChannelsAll(channelMask_);
}

// For shifted planes, undo and redo are the same exchange; the other two ways repeat the move by
// offset_.
void TMoveCommand::RedoImage() {
  if (hasSelection_ || movesLayers_)
    DoImage();
  else
    UndoImage();
}

bool TMoveCommand::Extend(LongPoint delta, bool outlineOnly, bool drawAtOnce) {
  TImageDocument* document = Document();
  if (ViewTargetMask(View(), document) != channelMask_) return false;
  if (hasSelection_) {
    if (outlineOnly != outlineOnly_ || leavesImage_) return false;
    PollEventsAndCheckCancel(true);
    LongRect area;
    bool leaves = false;
    // The selection already stands at the earlier offset, so just the new step is applied here,
    // not the total.
    ComputeMovedArea(delta, false, area, leaves);
    if (leaves) return false;
    // After moves of 10 and 5 to the right offset_.h is 15, and one undo goes back by 15.
    offset_ = offset_.Add(delta);
    LongRect redraw = area;
    if (!outlineOnly) {
      // Must come before movedArea_ is replaced: the old area is needed to restore what the float
      // covered there.
      document->GetLayeredImage()->RestoreUnderFloat(movedArea_);
      document->InvalidateChannelsInRect(channelMask_, movedArea_);
      redraw = movedArea_.Union(area);
    }
    movedArea_ = area;
    if (!outlineOnly) document->InvalidateChannelsInRect(channelMask_, area);
    document->OffsetSelection(delta);
    if (!outlineOnly) {
      document->SetPendingRedraw();
      document->InvalidateChannelsInRect(channelMask_, area);
      InvalidateLayerThumbnail(document, -1, false);
    }
    if (drawAtOnce) DrawMovedAreaNow(redraw);
    return true;
  }
  if (movesLayers_) {
    // The links or the current layer have changed since, so one offset no longer describes all of
    // the layers.
    if (LayersThatMove() != layerList_) return false;
    // The layers are moved one after another; a cancel between two would leave them at different
    // offsets.
    TCancelBlocker noCancel;
    OffsetLayers(delta);
    offset_ = offset_.Add(delta);
    return true;
  }
  TCancelBlocker noCancel;
  // The original planes go back first and are then shifted by the new total. Moving 60 right and
  // then 60 left in an image 100 wide thus brings the whole content back, where shifting the
  // shifted planes would lose what had passed the edge.
  UndoImage();
  offset_ = offset_.Add(delta);
  ShiftPlanes();
  return true;
}

TMoveCommand* NewMoveCommand(TView* view, LongPoint offset, bool outlineOnly, bool duplicate, bool drawAtOnce) {
  return InitializedCommand(new TMoveCommand, [&](TMoveCommand* command) {
    command->InitMove(view, offset, outlineOnly, duplicate, drawAtOnce);
  });
}
