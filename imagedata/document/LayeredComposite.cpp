// The composite cache of a layered image: which layers take part, building
// the composite of one tile piece from the visible layers (groups clipped
// by their base), filling missing tiles on demand, emptying tiles after
// edits, and the flattened image over the background.
#include "imagedata/CompositeChannels.h"
#include "imagedata/ScratchChannelPlanes.h"
#include "imagedata/TileIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr uint16_t kGeneralList = 1002;
constexpr uint16_t kCompositeTitleItem = 101;

// One layer's part in one composite piece.
struct LayerArea {
  PlaneRef transparency;
  PlaneRef mask;
  const SheetOptions* options = nullptr;
  bool maskInverted = false;
};

bool HasEnabledMask(const TSheet& sheet) { return sheet.HasLayerMask() && sheet.maskDisabled == 0; }

// Whether the layer shows in the piece; fills the area.
bool PrepareLayerArea(const TSheet& sheet, LayerArea& area, const TilePiece& piece) {
  // The area is filled in before the tests, so it holds the layer's planes even when the answer is
  // false. A disabled mask is left empty and then plays no part.
  area.transparency = sheet.GetTransparencyRef(kLivePlanes);
  area.mask = sheet.maskDisabled != 0 ? PlaneRef() : sheet.GetLayerMaskRef(kLivePlanes);
  area.options = &sheet.options;
  area.maskInverted = sheet.maskInverted != 0;
  if (sheet.visible == 0 || sheet.options.opacity == 0) return false;
  const int32_t v = piece.rect.top, h = piece.rect.left;
  // Both tests look at the one tile under the piece's top left corner, so a piece must not reach
  // over several tiles. An inverted mask hides where it is 255, a normal one where it is 0.
  if (area.transparency && area.transparency->TileIsUniformWith(v, h, 0)) return false;
  if (area.mask && area.mask->TileIsUniformWith(v, h, area.maskInverted ? 255 : 0)) return false;
  return true;
}

}  // namespace

// A single visible layer without an enabled mask needs no composite, because
// GetCompositeChannelRef then hands out that layer's own planes. Two visible layers need one, and
// so does no visible layer at all, where the composite is the bare background.
bool TLayeredImage::NeedsComposite(bool ignoreMasks) const {
  if (!sheets_) return false;
  int16_t visible = 0;
  for (int16_t i = 0; i < sheets_->Count(); ++i) {
    const SheetRef& sheet = sheets_->EntryAt(i);
    if (!sheet || sheet->visible == 0) continue;
    if (++visible == 2) return true;
    if (!ignoreMasks && HasEnabledMask(*sheet)) return true;
  }
  return visible != 1;
}

// One visible layer in blend mode 0 at opacity 255, with neither transparency nor an enabled mask,
// is enough to rule transparency out, wherever it lies in the list.
bool TLayeredImage::CompositeMayBeTransparent() const {
  if (!sheets_) return false;
  for (int16_t i = 0; i < sheets_->Count(); ++i) {
    const SheetRef& sheet = sheets_->EntryAt(i);
    if (sheet && sheet->visible != 0 && sheet->options.blendMode == 0 && sheet->options.opacity == 255 &&
        !sheet->HasTransparency() && !HasEnabledMask(*sheet))
      return false;
  }
  return true;
}

namespace {

// Composites one layer's planes onto the destination over the piece.
void CompositeLayer(const ChannelPlanes& source, const LayerArea& area, const ChannelPlanes& destination,
                    const TImageDocument& document, int16_t layerChannels, const TilePiece& piece) {
  // The state gathers opacity, transparency, mask and blend-if ranges before any colour is
  // written. A false answer from one of the tests that return leaves the destination as it was.
  TCompositeState state(piece);
  if (!state.CombineMask(area.options->opacity)) return;
  if (area.transparency && !state.MaskValueAt(area.transparency, false)) return;
  if (area.mask && !state.MaskValueAt(area.mask, area.maskInverted)) return;
  const BlendMode mode = area.options->blendMode;
  if (mode == kBlendDissolve) state.BeginRow(0, 0);
  const PlaneRef& destinationTransparency = destination[kTransparencySlot];
  for (int16_t i = 0; i < layerChannels; ++i) {
    // The ranges come in pairs, the even one tested against the layer and the odd one against what
    // lies below. Channel 1 uses ranges 2 and 3. The lower test also takes the destination's
    // transparency into account.
    if (!state.ApplyBlendIf(area.options->ranges[size_t(2 * i)], int16_t(2 * i), source[i], PlaneRef())) return;
    if (!state.ApplyBlendIf(area.options->ranges[size_t(2 * i + 1)], int16_t(2 * i + 1), destination[i],
                            destinationTransparency))
      return;
  }
  const ImageMode imageMode = document.Mode();
  if (imageMode == kModeRGB || imageMode == kModeCMYK) {
    const PlaneRef sourcePlanes[4] = {source[0], source[1], source[2], source[3]};
    const PlaneRef destinationPlanes[4] = {destination[0], destination[1], destination[2], destination[3]};
    state.ApplyGreyBlendIf(area.options->ranges[kGreyBlendIfSlot], kGreyBlendIfSlot, sourcePlanes, imageMode,
                           PlaneRef());
    state.ApplyGreyBlendIf(area.options->ranges[kGreyBlendIfSlot + 1], kGreyBlendIfSlot + 1, destinationPlanes,
                           imageMode, destinationTransparency);
  }
  CompositeChannels(source, destination, PlaneRef(), destinationTransparency, mode, imageMode, layerChannels, state,
                    piece);
}

bool HidesEverythingBelow(const TSheet& sheet, uint8_t groupFlag, int16_t layerChannels, ImageMode mode,
                          const TilePiece& piece) {
  // A wrong true would drop visible layers from the composite, while a wrong false only costs
  // time, so anything doubtful answers false. That includes a layer mask that is present but
  // disabled.
  if (groupFlag != 0 || sheet.visible == 0 || sheet.options.opacity != 255 || sheet.options.blendMode != 0) return false;
  for (int16_t r = 0; r < 2 * layerChannels; ++r)
    if (!IsFullBlendIfRange(sheet.options.ranges[size_t(r)])) return false;
  if ((mode == kModeRGB || mode == kModeCMYK) &&
      (!IsFullBlendIfRange(sheet.options.ranges[8]) || !IsFullBlendIfRange(sheet.options.ranges[9])))
    return false;
  const PlaneRef& transparency = sheet.GetTransparencyRef(kLivePlanes);
  if (transparency && !transparency->TileIsUniformWith(piece.rect.top, piece.rect.left, 255)) return false;
  return !sheet.HasLayerMask();
}

}  // namespace

// Builds the tiles on own_ from the bottom layer up and answers false only when an event
// interrupted the work. With a null interrupt it runs to the end.
bool TLayeredImage::BuildCompositeTiles(const LongRect& rect, MouseSnapshot* interrupt) {
  if (!NeedsComposite(false) || document_ == nullptr) return true;
  // Set before any pixel is written, because InvalidateCompositeRect does nothing while it is
  // false and is needed to empty a tile after an interruption.
  compositeHasTiles_ = true;
  const ImageMode mode = document_->Mode();
  bool interrupted = false;
  TTileIterator pieces;
  pieces.InitOnPlane(own_[0].Get(), rect, false);
  TilePiece piece;
  while (!interrupted && pieces.Next(piece)) {
    TProgressSuspension suspension;
    if (!own_[0]->TileHasDataAt(piece.rect.top, piece.rect.left)) {
      // An empty tile is built whole even when only a corner was asked for. Once it has data, the
      // ensure methods take all of it as finished and would never fill in the rest.
      own_[0]->AlignRectToTiles(piece.rect);
      piece.rect = piece.rect.Intersect(own_[0]->Bounds());
      piece.rows = int16_t(piece.rect.bottom - piece.rect.top);
      piece.columns = int16_t(piece.rect.right - piece.rect.left);
    } else {
      // Rebuilding part of a finished tile is never interrupted.
      interrupt = nullptr;
    }
    ++piecesBuilt_;
    // The background: transparency 0, each colour channel its empty value.
    own_[kTransparencySlot]->FillRect(piece.rect, 0);
    for (int16_t i = 0; i < layerChannelCount_; ++i)
      own_[i]->FillRect(piece.rect, document_->ChannelBackgroundValue(0, i));
    // Start at the topmost layer that hides everything below it.
    const int16_t count = sheets_->Count();
    int16_t start = int16_t(count - 1);
    // Only unclipped layers can stop the search, so the build never starts inside a group. If none
    // hides the rest, it starts at layer 0.
    while (start > 0 && !(sheets_->EntryAt(start) && HidesEverythingBelow(*sheets_->EntryAt(start),
                                                                          sheets_->GetFlag(start),
                                                                          layerChannelCount_, mode, piece)))
      --start;
    // These are references to the cache planes themselves, so compositing onto them fills the
    // cache directly.
    ChannelPlanes destination;
    for (int16_t i = 0; i < layerChannelCount_; ++i) destination[i] = own_[i];
    destination[kTransparencySlot] = own_[kTransparencySlot];
    // The bottom layer has nothing to clip to: its flag (kept as the file
    // gave it) does not count.
    const auto clipped = [&](int16_t i) { return i > 0 && sheets_->GetFlag(i) != 0; };
    for (int16_t i = start; i < count && !interrupted;) {
      const SheetRef& sheet = sheets_->EntryAt(i);
      // Clipped layers are consumed together with their base further down. One met here has a base
      // without a sheet and is passed over.
      if (!sheet || clipped(i)) {
        ++i;
        continue;
      }
      if (interrupt != nullptr && PollDocumentEvents(*interrupt)) {
        interrupted = true;
        break;
      }
      LayerArea area;
      // When the base does not show in this piece, the members clipped to it are skipped with it,
      // even if they are visible themselves.
      const bool shows = PrepareLayerArea(*sheet, area, piece);
      ++i;
      if (!shows) {
        while (i < count && clipped(i)) ++i;
        continue;
      }
      if (i < count && clipped(i)) {
        // The base of a group: the group is built on the shared working
        // planes from the base's colour and blended with the base's area.
        ChannelPlanes& scratch = ScratchChannelPlanes();
        // The scratch planes are shared and are filled in only when the first one is empty. They
        // are reshaped to the piece for each group, so nothing in them outlasts the group.
        if (!scratch[0]) FillScratchChannelPlanes();
        ChannelPlanes source;
        const auto emptyScratch = [&] {
          for (int16_t j = 0; j < layerChannelCount_; ++j) scratch[j]->DiscardAll();
        };
        // Empties the scratch planes if a failure leaves the block early. On the normal path it is
        // unregistered and the same emptying is done by hand.
        FailureCleanup emptied(emptyScratch);
        for (int16_t j = 0; j < layerChannelCount_; ++j) {
          const PlaneRef& colour = sheet->GetColorRef(j, kLivePlanes);
          scratch[j]->Reshape(colour, piece.rect);
          source[j] = scratch[j];
          colour->CopyTo(source[j], piece.rect, false);
        }
        while (i < count && clipped(i) && !interrupted) {
          const SheetRef& member = sheets_->EntryAt(i);
          LayerArea memberArea;
          if (member && PrepareLayerArea(*member, memberArea, piece)) {
            if (interrupt != nullptr && PollDocumentEvents(*interrupt)) {
              interrupted = true;
              break;
            }
            ChannelPlanes memberPlanes;
            member->GetLiveRefs(memberPlanes);
            ClearChannelPlanesRange(memberPlanes, layerChannelCount_, kTransparencySlot);
            // Members blend onto the copy of the base's colour, which carries no transparency. The
            // base's own opacity, mode and mask are applied once at the end, so a base at half
            // opacity fades its whole group by half.
            CompositeLayer(memberPlanes, memberArea, source, *document_, layerChannelCount_, piece);
          }
          ++i;
        }
        if (!interrupted) CompositeLayer(source, area, destination, *document_, layerChannelCount_, piece);
        emptied.Unregister();
        emptyScratch();
      } else {
        ChannelPlanes source;
        sheet->GetLiveRefs(source);
        // The transparency reference goes too, since the area already brings it into the composite
        // state as a mask.
        ClearChannelPlanesRange(source, layerChannelCount_, kChannelSlotCount);
        CompositeLayer(source, area, destination, *document_, layerChannelCount_, piece);
      }
    }
    // A half-built tile must never pass for a finished one.
    if (interrupted) InvalidateCompositeRect(piece.rect);
  }
  return !interrupted;
}

void TLayeredImage::CompositeTile(const LongRect& rect) { BuildCompositeTiles(rect, nullptr); }

// The snapshot is taken before the work starts, as the state that polling compares with. False
// means the unfinished tile was emptied again and has to be asked for later.
bool TLayeredImage::CompositeTileInterruptible(const LongRect& rect) {
  MouseSnapshot snapshot;
  SaveMouseSnapshot(snapshot);
  return BuildCompositeTiles(rect, &snapshot);
}

// Builds only the tiles without data. Channel 0 speaks for all composite planes, which holds
// because they are filled and discarded together.
void TLayeredImage::EnsureCompositeRect(const LongRect& rect) {
  if (!NeedsComposite(false)) return;
  TProgressSuspension suspension;
  TTileIterator pieces;
  pieces.InitOnPlane(own_[0].Get(), rect.Intersect(bounds_), false);
  TilePiece piece;
  while (pieces.Next(piece))
    if (!own_[0]->TileHasDataAt(piece.rect.top, piece.rect.left)) CompositeTile(piece.rect);
}

// Only the tile at the rectangle's top left corner is checked, so the rectangle must lie within
// one tile.
void TLayeredImage::EnsureCompositeTile(const LongRect& rect) {
  if (!NeedsComposite(false) || own_[0]->TileHasDataAt(rect.top, rect.left)) return;
  TProgressSuspension suspension;
  CompositeTile(rect);
}

bool TLayeredImage::EnsureCompositeTileEx(const LongRect& rect) {
  if (!NeedsComposite(false) || own_[0]->TileHasDataAt(rect.top, rect.left)) return true;
  TProgressSuspension suspension;
  return CompositeTileInterruptible(rect);
}

void TLayeredImage::EnsureComposite() {
  if (!NeedsComposite(false)) return;
  TProgressTask task(kGeneralList, kCompositeTitleItem);
  TTileIterator pieces;
  pieces.InitOnPlane(own_[0].Get(), bounds_, true);
  TilePiece piece;
  while (pieces.Next(piece)) {
    if (own_[0]->TileHasDataAt(piece.rect.top, piece.rect.left)) continue;
    // Cancelling is checked between tiles and outside the suspension, so it cannot leave a tile
    // half built.
    PollEventsAndCheckCancel(true);
    TProgressSuspension suspension;
    CompositeTile(piece.rect);
  }
}

// Empties only the layer channels and the transparency of own_. The slots between them hold the
// image's further channels, which are real data and could not be rebuilt from the layers. A caller
// that must force this sets compositeHasTiles_ first.
void TLayeredImage::InvalidateComposite() {
  if (!sheets_ || !compositeHasTiles_) return;
  for (int16_t i = 0; i < layerChannelCount_; ++i)
    if (own_[i]) {
      own_[i]->DiscardAll();
      own_[i]->NoteChanged();
    }
  if (own_[kTransparencySlot]) {
    own_[kTransparencySlot]->DiscardAll();
    own_[kTransparencySlot]->NoteChanged();
  }
  compositeHasTiles_ = false;
}

void TLayeredImage::InvalidateCompositeRect(const LongRect& rect) {
  if (!sheets_ || !compositeHasTiles_ || !own_[0]) return;
  LongRect r = rect.Intersect(bounds_);
  if (r.IsEmpty()) return;
  // Grown to whole tiles, since the ensure methods judge by tile whether something is missing. If
  // that covers the image, the full version runs and also resets the flag, which otherwise stays
  // set because other tiles may remain.
  own_[0]->AlignRectToTiles(r);
  r = r.Intersect(own_[0]->Bounds());
  if (r.ContainsRect(bounds_)) {
    InvalidateComposite();
    return;
  }
  for (int16_t i = 0; i < layerChannelCount_; ++i)
    if (own_[i]) {
      own_[i]->DiscardRect(r);
      own_[i]->NoteChanged();
    }
  if (own_[kTransparencySlot]) {
    own_[kTransparencySlot]->DiscardRect(r);
    own_[kTransparencySlot]->NoteChanged();
  }
}

// Unless a copy is made, the planes answered are live references to the cache or to a layer, and
// changing them would change the image.
void TLayeredImage::GetFlattenedChannels(ChannelPlanes& planes, const LongRect& rect, bool forceCopy) {
  GetCompositeChannels(planes);
  const bool whole = rect == bounds_;
  const bool transparent = CompositeMayBeTransparent();
  // A copy is forced only when the planes come from the composite cache. For a flat image, or a
  // single layer standing in for the composite, forceCopy has no effect.
  const bool copy = sheets_ && forceCopy && planes[0].Get() == own_[0].Get();
  if (whole) {
    if (transparent || copy) {
      TProgressRange range(0.5);
      EnsureComposite();
    } else {
      EnsureComposite();
    }
  } else {
    EnsureCompositeRect(rect);
  }
  if (document_ != nullptr) ClearChannelPlanesRange(planes, document_->GetStoredChannelCount(), kTransparencySlot);
  if (!transparent && !copy) return;
  const int16_t count = LayerChannelCount();
  ChannelPlanes flat;
  AllocateChannelPlanes(flat, FirstChannelsMask(count), rect, 8);
  const PlaneRef transparency = planes[kTransparencySlot];
  for (int16_t i = 0; i < count; ++i) {
    TProgressRange step(i, count);
    // Each channel is blended alone as a one-channel grey image. A composite value of 0 at
    // transparency 128 over a background of 255 comes out near 127.
    if (transparent && document_ != nullptr) {
      flat[i]->FillAll(document_->ChannelBackgroundValue(0, i));
      // The composite blended over the background through its transparency.
      ChannelPlanes source, destination;
      source[0] = planes[i];
      destination[0] = flat[i];
      TTileIterator pieces;
      pieces.InitOnPlane(flat[i].Get(), rect, false);
      TilePiece piece;
      while (pieces.Next(piece)) {
        PollEventsAndCheckCancel(true);
        TCompositeState state(piece);
        // Where the transparency lets nothing through, the background filled in above simply
        // stays.
        if (transparency && !state.MaskValueAt(transparency, false)) continue;
        CompositeChannels(source, destination, PlaneRef(), PlaneRef(), kBlendNormal, kModeGrayscale, 1, state, piece);
      }
    } else {
      planes[i]->CopyTo(flat[i], rect, false);
    }
  }
  for (int16_t i = 0; i < count; ++i) planes[i] = flat[i];
  // The result is opaque now, so a transparency left here would be applied a second time by
  // whoever composites it.
  planes[kTransparencySlot].Clear();
}

void TLayeredImage::GetFlattenedImage(ChannelPlanes& planes, bool forceCopy) {
  GetFlattenedChannels(planes, bounds_, forceCopy);
}
