// Reduced working copies of a layered image for previews at a reduced zoom:
// the copy is made with empty planes, then filled piece by piece by sampling
// every n-th pixel of the full image.
#include "imagedata/ChannelMasks.h"
#include "imagedata/PlaneReduction.h"
#include "imagedata/TileIterator.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/EngineGeometry.h"

namespace {

int16_t FirstDepth(const TLayeredImage& image) {
  PlaneRef first;
  image.GetFirstChannelRef(first);
  return first ? first->Depth() : 8;
}

void ReduceInto(const PlaneRef& source, const PlaneRef& destination, LongPoint from, const LongRect& to,
                int16_t factor) {
  if (source && destination) ReduceTileInto(*source, from, *destination, to, factor);
}

}  // namespace

void TLayeredImage::MakeReducedCopy(LayeredImageRef& out, const LongRect& rect, int16_t factor,
                                    bool withFloat) const {
  LongRect reduced;
  ScaleLongRect(reduced, rect.Intersect(bounds_), factor);
  ChannelMaskBits mask = ChannelPlanesMask(own_) & ~ChannelMask(kTransparencySlot);
  if (own_[kTransparencySlot] && sheets_ && CompositeMayBeTransparent()) mask |= ChannelMask(kTransparencySlot);
  ChannelPlanes planes;
  AllocateChannelPlanesRaw(planes, mask, reduced, FirstDepth(*this));
  // Held here until complete: a failure on the way frees the half-made copy.
  LayeredImageRef image;
  NewLayeredImageFromPlanes(image, document_, planes);
  image->SetBounds(reduced);
  if (sheets_) {
    for (int16_t i = 0; i < sheets_->Count(); ++i) {
      const SheetRef& sheet = sheets_->EntryAt(i);
      SheetRef twin;
      if (sheet->visible != 0 || i == current_) {
        sheet->NewLike(twin, reduced, true);
      } else {
        // A hidden layer keeps its options and needs no pixels.
        NewSheet(twin);
        twin->CopyOptionsFrom(*sheet);
      }
      image->InsertLayer(i, twin, sheets_->GetFlag(i));
    }
    image->SetCurrentLayer(current_, false);
  }
  if (withFloat) {
    // The float, and the float of that float, each over its reduced area.
    const TLayeredImage* parent = this;
    TLayeredImage* copyParent = image.Get();
    while (parent->float_) {
      const TFloatImage& source = *parent->float_;
      LongRect area;
      ScaleLongRect(area, source.bounds_.Intersect(rect), factor);
      if (area.IsEmpty()) ScaleLongRect(area, source.bounds_, factor);
      ChannelPlanes floatPlanes;
      AllocateChannelPlanesRaw(floatPlanes, ChannelPlanesMask(source.own_), area, FirstDepth(source));
      FloatImageRef copy;
      NewFloatFromPlanes(copy, document_, floatPlanes);
      copy->SetBounds(area);
      ChannelPlanes backup;
      AllocateChannelPlanesRaw(backup, ChannelPlanesMask(parent->backup_), copyParent->bounds_,
                               FirstDepth(*copyParent));
      copy->Blend() = source.Blend();
      copy->SetMaskInverted(source.MaskInverted());
      PlaneRef shape, layerMask;
      ReducePlaneForCopy(shape, source.ShapePlane(), factor);
      ReducePlaneForCopy(layerMask, source.LayerMaskPlane(), factor);
      copy->SetShapePlane(shape);
      copy->SetLayerMaskPlane(layerMask);
      copy->UpdateChannelMap();
      copyParent->SetFloat(copy, backup);
      parent = &source;
      copyParent = copy.Get();
    }
  }
  out = image;
}

void TLayeredImage::UpdateReducedCopy(TLayeredImage& copy, const LongRect& rect, int16_t factor) const {
  PlaneRef grid = own_[0];
  if (!grid) GetFirstChannelRef(grid);
  if (!grid) return;
  const LongRect area = rect.Intersect(bounds_);
  if (area.IsEmpty()) return;
  // Each piece of the full image's grid goes to its reduced rectangle, from
  // the source pixel that lands on that rectangle's top-left.
  const auto eachPiece = [&](auto&& body) {
    TTileIterator pieces(grid.Get(), area);
    TilePiece piece;
    while (pieces.Next(piece)) {
      LongRect to;
      ScaleLongRect(to, piece.rect, factor);
      if (to.IsEmpty()) continue;
      LongPoint from{to.top, to.left};
      DividePointRounded(from, from, factor, false);
      body(piece, from, to);
    }
  };
  eachPiece([&](const TilePiece& piece, LongPoint from, const LongRect& to) {
    for (int16_t i = 0; i < kChannelSlotCount; ++i) {
      const PlaneRef& target = GetChannelRef(i);
      if (const PlaneRef& backup = copy.backup_[size_t(i)]) {
        const PlaneRef& kept = backup_[size_t(i)];
        const bool keptHere = kept && kept->Bounds().ContainsPoint({piece.rect.top, piece.rect.left}) &&
                              kept->TileHasDataAt(piece.rect.top, piece.rect.left);
        ReduceInto(keptHere ? kept : target, backup, from, to, factor);
      }
      ReduceInto(target, copy.GetChannelRef(i), from, to, factor);
    }
  });
  if (!sheets_ || !copy.sheets_) return;
  // The layers the target channels do not reach.
  for (int16_t j = 0; j < sheets_->Count() && j < copy.sheets_->Count(); ++j) {
    if (j == copy.current_) continue;
    const SheetRef& full = sheets_->EntryAt(j);
    const SheetRef& twin = copy.sheets_->EntryAt(j);
    if (!full || !twin) continue;
    ChannelPlanes sources, destinations;
    full->GetLiveRefsWithMask(sources, 24);
    twin->GetLiveRefsWithMask(destinations, 24);
    if (ChannelPlanesMask(destinations) == 0) continue;
    twin->AssignAllTilePages();
    eachPiece([&](const TilePiece&, LongPoint from, const LongRect& to) {
      for (int16_t i = 0; i < kChannelSlotCount; ++i)
        ReduceInto(sources[size_t(i)], destinations[size_t(i)], from, to, factor);
    });
    twin->WhitenTransparentAreas();
  }
}
