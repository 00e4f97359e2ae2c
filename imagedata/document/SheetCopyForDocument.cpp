// A copy of a layer for another document (a layer dragged or duplicated
// into it): the destination's channels and depth over the destination
// rectangle, the pixels moved by the offset, converted into the
// destination's mode, and what lies beyond the rectangle kept in saved
// planes.
#include "imagedata/ChannelMasks.h"
#include "imagedata/document/ChannelModeConversion.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/Sheet.h"

namespace {

// An empty rectangle comes back as all zeros instead of being shifted, so the emptiness tests
// further down still hold. Moving top 10, left 20, bottom 30, right 40 by v 5, h -3 gives 15, 17,
// 35, 37.
LongRect Moved(const LongRect& rect, LongPoint by) {
  if (rect.IsEmpty()) return LongRect{};
  return {rect.top + by.v, rect.left + by.h, rect.bottom + by.v, rect.right + by.h};
}

}  // namespace

void TSheet::CopyForDocument(SheetRef& out, LongPoint offset, const LongRect& destinationRect,
                             const TImageDocument& source, const TImageDocument& destination,
                             const SheetOptions& copyOptions, bool withTransparency, bool whiten) const {
  SheetRef copy;
  NewSheet(copy);
  copy->CopyOptionsFrom(*this);
  // The flag came across with CopyOptionsFrom; it is dropped when this layer has no transparency,
  // even if withTransparency gives the copy a plane.
  if (!HasTransparency()) copy->protectTransparency = 0;
  copy->options = copyOptions;

  ChannelMaskBits mask = ChannelMask(destination.CompositeChannel());
  if (withTransparency || HasTransparency()) mask |= ChannelMask(kTransparencySlot);
  if (HasLayerMask()) mask |= ChannelMask(24);
  ChannelPlanes live;
  AllocateChannelPlanes(live, mask, destinationRect, destination.Depth());
  // The copy and the local set now share the same planes, so the fills and copies made through
  // live below land in the layer.
  copy->SetLiveRefsWithMask(live, 24);

  LongRect bounds;
  GetBounds(bounds);
  const LongRect moved = Moved(bounds, offset);
  // The background is needed wherever the moved pixels leave a gap: over a 100 by 100 destination,
  // a layer moved to rows 0 to 60 would leave the rows from 60 on unwritten.
  if (moved.IsEmpty() || !moved.ContainsRect(destinationRect)) {
    for (int16_t i = 0; i < 4; ++i)
      FillChannelKeepingDeferral(live, i, destination.ChannelBackgroundValue(copyOptions.blendMode, i));
    FillChannelKeepingDeferral(live, kTransparencySlot, 0);
  }

  // Where the pixels go: the live planes, or saved planes over the whole
  // moved layer when it reaches beyond the rectangle.
  const bool saved = !moved.IsEmpty() && !destinationRect.ContainsRect(moved);
  // With a destination 0 to 100 wide, a layer moved to 60 to 160 is saved and inside; one moved to
  // 200 to 300 is saved only, and the live planes keep their background.
  const bool inside = saved && !moved.Intersect(destinationRect).IsEmpty();
  ChannelPlanes target;
  if (saved) {
    copy->AllocateSavedPlanes(moved);
    copy->GetChannelRefs(target, kSavedPlanes);
  } else {
    target = live;
    // The mask has bounds of its own and is handled separately below; live keeps its reference.
    target[24].Clear();
  }
  if (!moved.IsEmpty()) {
    ChannelPlanes from;
    GetChannelRefs(from, kSavedIfAny);
    from[24].Clear();
    if (const PlaneRef& t = target[kTransparencySlot]) {
      if (from[kTransparencySlot]) {
        from[kTransparencySlot]->CopyRectShifted(offset, t, moved, false);
      } else {
        // A source without transparency counts as opaque: 255 exactly where its pixels land, 0
        // around them.
        t->FillAll(0);
        t->FillRect(moved, 255);
        if (inside && live[kTransparencySlot])
          live[kTransparencySlot]->FillRect(moved.Intersect(destinationRect), 255);
      }
    }
    if (source.Mode() != destination.Mode()) {
      ChannelPlanes colourFrom = from, colourTo = target;
      // Only the colour slots go through the mode conversion, since transparency has already been
      // moved unchanged.
      ClearChannelPlanesRange(colourFrom, 4, kChannelSlotCount);
      ClearChannelPlanesRange(colourTo, 4, kChannelSlotCount);
      ConvertChannelsBetweenModes(source, colourFrom, bounds, destination, colourTo, moved);
    } else {
      for (int16_t i = 0; i < 4; ++i)
        if (from[i] && target[i]) from[i]->CopyRectShifted(offset, target[i], moved, false);
    }
    if (inside)
      for (int16_t i : {int16_t(0), int16_t(1), int16_t(2), int16_t(3), int16_t(kTransparencySlot)})
        if (target[i] && live[i]) target[i]->CopyOverlapAllTo(live[i], false);
  }

  if (HasLayerMask()) {
    LongRect maskBounds;
    GetLayerMaskBounds(maskBounds);
    maskBounds = Moved(maskBounds, offset);
    // Cut to the destination, an unlinked mask always passes the ContainsRect test below and so
    // gets no saved plane.
    if (copy->maskLinked == 0) maskBounds = maskBounds.Intersect(destinationRect);
    const PlaneRef& liveMask = live[24];
    if (maskBounds.IsEmpty() || !maskBounds.ContainsRect(destinationRect)) liveMask->FillAll(255);
    const PlaneRef& fromMask = GetLayerMaskRef(kSavedIfAny);
    if (!maskBounds.IsEmpty() && fromMask) {
      if (destinationRect.ContainsRect(maskBounds)) {
        fromMask->CopyRectShifted(offset, liveMask, maskBounds, false);
      } else {
        copy->AllocateSavedMask(maskBounds);
        const PlaneRef& savedMask = copy->GetLayerMaskRef(kSavedPlanes);
        fromMask->CopyRectShifted(offset, savedMask, maskBounds, false);
        if (!maskBounds.Intersect(destinationRect).IsEmpty()) savedMask->CopyOverlapAllTo(liveMask, false);
      }
    }
  }
  if (whiten) copy->WhitenTransparentAreas();
  // Assigned last, so the caller's reference keeps its old layer until the copy is complete.
  out = copy;
}
