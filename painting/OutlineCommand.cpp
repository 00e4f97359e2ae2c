/*
 * Makes the outline's mask by growing the source shape with one area filter, shrinking it with the
 * other and taking the shrunk copy out of the grown one. The band goes to the fill command as its
 * extra mask over constant colour planes. Both filters are file-wide pointers, which
 * SetOutlineAreaFilters must set before a command runs with a radius above 0, or the command
 * raises kUnimplemented.
 */
#include "painting/OutlineCommand.h"

#include <algorithm>

#include "imagedata/TileIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/TileLock.h"

namespace {

OutlineAreaFilter gExpand = nullptr;
OutlineAreaFilter gContract = nullptr;

// The filter, or a plain copy for radius 0.
void RunBandFilter(OutlineAreaFilter filter, const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                   int16_t radius) {
  if (radius == 0) {
    // The area may reach past the source, and the copy covers just the overlap, so the rest must
    // be cleared first.
    destination->FillAll(0);
    source->CopyOverlapTo(destination, area, false);
    return;
  }
  if (filter == nullptr) RaiseFailure(kUnimplemented, 0);
  filter(source, destination, area, radius, 0, true);
}

// band = min(band, 255 - inner) over the inner plane's rectangle.
void CutOutInner(const PlaneRef& band, const PlaneRef& inner, const LongRect& rect) {
  // Full inner coverage of 255 leaves no band, 0 leaves it as it is, and a soft 100 caps it at
  // 155. The rectangle must lie within both planes.
  ForEachPieceInAll({band.Get(), inner.Get()}, rect, [&](const TilePiece& piece) {
    TTileWriteLock out(band, piece.rect.top, piece.rect.left);
    TTileReadLock in(inner, piece.rect.top, piece.rect.left);
    uint8_t* o = out.Pixels();
    const uint8_t* s = in.Pixels();
    for (int16_t row = 0; row < piece.rows; ++row, o += out.RowStride(), s += in.RowStride())
      for (int16_t x = 0; x < piece.columns; ++x) o[x] = std::min<uint8_t>(o[x], uint8_t(255 - s[x]));
  });
}

}  // namespace

void SetOutlineAreaFilters(OutlineAreaFilter expand, OutlineAreaFilter contract) {
  gExpand = expand;
  gContract = contract;
}

void TOutlineCommand::InitializeOutline(CommandNumber number, TView* view, int16_t width, int16_t location,
                                        const BlendState& state) {
  Initialize(number, view, state, kFillSourceForeground, MaskSourceRef(), 0);
  AttachDefloat();
  width_ = width;
  location_ = location;
  ForgetSelectionPlane();
}

void TOutlineCommand::MakeFillPlanes(ChannelPlanes& planes, PlaneRef& extraMask, LongRect& area) {
  int16_t grow = 0, shrink = 0;
  switch (location_) {
    case kOutlineInside: shrink = width_; break;
    // An odd width puts the extra pixel inside: 5 grows by 2 and shrinks by 3, and 1 grows by 0,
    // the plain copy in RunBandFilter.
    case kOutlineCentre:
      grow = int16_t(width_ / 2);
      shrink = int16_t((width_ + 1) / 2);
      break;
    case kOutlineOutside: grow = width_; break;
    default: RaiseFailure(kNoErr);
  }
  TImageDocument* document = Document();
  const LongRect bounds = document->BoundsRef();
  LongRect rect;
  PlaneRef source;
  if (document->HasSelection()) {
    bool full = false;
    document->GetSelectionArea(rect, source, full);
    // A selection area without a plane is taken as a solid rectangle, so the filters have pixels
    // to read.
    if (!source && !rect.IsEmpty()) source = NewSingleBlockPlane(rect, 8, 255);
  } else {
    // The edge of the layer's opaque pixels; a layer without transparency
    // has no edge to follow.
    source = document->GetLayeredImage()->GetChannelRef(kTransparencySlot);
    if (!source) RaiseFailure(kNoErr);
    source->GetContentBounds(rect, 0);
  }
  if (rect.IsEmpty()) RaiseFailure(kNoErr);
  const LongRect grown = LongRect{rect.top - grow, rect.left - grow, rect.bottom + grow, rect.right + grow}.Intersect(bounds);
  // Shrinking never reaches outside the source, so its own rectangle is enough.
  const LongRect shrunk = rect.Intersect(bounds);
  if (grown.IsEmpty() || shrunk.IsEmpty()) RaiseFailure(kNoErr);
  PlaneRef band, inner;
  band = NewTiledPlane(grown, 8);
  inner = NewTiledPlane(shrunk, 8);
  RunBandFilter(gExpand, source, band, grown, grow);
  RunBandFilter(gContract, source, inner, shrunk, shrink);
  CutOutInner(band, inner, shrunk);
  // The band can extend past the selection, so the caller's area becomes the grown one before the
  // constant planes are made to cover it.
  area = grown;
  extraMask = band;
  MakeConstantPlanes(planes, area);
}

TOutlineCommand* NewOutlineCommand(CommandNumber number, TView* view, int16_t width, int16_t location,
                                   const BlendState& state) {
  return InitializedCommand(new TOutlineCommand,
                            [&](TOutlineCommand* c) { c->InitializeOutline(number, view, width, location, state); });
}
