/*
 * Converts channel pixels to and from a matte colour, and copies or fills a channel with those
 * conversions included. One template walks the mask tile by tile, gives uniform 0 and 255 tiles to
 * a callback, and runs the row routines on the rest. Matting and un-matting differ only in a flag
 * and in that callback. The copy and the fill first bring the source pixels into the destination,
 * then apply the source's matte, and take the destination's matte out last.
 */
#include "operations/filters/ChannelMattes.h"

#include "imagedata/CompositeState.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "pixels/BlendSuite.h"

namespace {


// The piece of the mask plane's tile that holds the piece, or -1 when the
// mask tile is not uniform.
int16_t UniformMaskValue(const PlaneRef& mask, const TilePiece& maskPiece) { return UniformTileValue(mask, maskPiece); }

// Mattes (or un-mattes) the plane over the mask's pieces of the area.
template <class Uniform>
void ApplyMatte(const ChannelMatte& matte, const PlaneRef& plane, const LongRect& area, bool unmatte,
                Uniform&& uniform) {
  if (!plane || !matte.mask) return;
  // Pixels beyond the mask's or the plane's bounds are left as they are.
  const LongRect rect = area.Intersect(matte.mask->Bounds()).Intersect(plane->Bounds());
  if (rect.IsEmpty()) return;
  TTileIterator maskTiles;
  maskTiles.InitOnPlane(matte.mask.Get(), rect, false);
  TilePiece m;
  while (maskTiles.Next(m)) {
    // A mixed tile answers -1 and a uniform tile its value, so a uniform 128 also takes the pixel
    // path below.
    const int16_t value = UniformMaskValue(matte.mask, m);
    if (value == 0 || value == 255) {
      uniform(m.rect, uint8_t(value));
      continue;
    }
    // Tiles of the plane need not line up with those of the mask, so the mask piece is split again
    // along the plane's tiles. Each lock then covers pixels of a single tile.
    TTileIterator planeTiles;
    planeTiles.InitOnPlane(plane.Get(), m.rect, false);
    TilePiece p;
    while (planeTiles.Next(p)) {
      TTileReadLock maskLock(matte.mask.Get(), p);
      TTileWriteLock pixelLock(plane.Get(), p);
      uint8_t* pixels = pixelLock.Pixels();
      // The row routines work in place: the same pixels are passed as input and output.
      if (unmatte)
        UnmatteRows(matte.kind, pixels, pixels, maskLock.Pixels(), p.rows, p.columns, pixelLock.RowStride(),
                    pixelLock.RowStride(), maskLock.RowStride());
      else
        MatteRows(matte.kind, pixels, pixels, maskLock.Pixels(), p.rows, p.columns, pixelLock.RowStride(),
                  pixelLock.RowStride(), maskLock.RowStride());
    }
  }
}

// Two mattes that are not in force count as the same, and one in force never equals one that is
// not. Otherwise the mask must be the very same plane; equal contents in two planes do not count.
bool SameMatte(const ChannelMatte* a, const ChannelMatte* b) {
  const bool inA = MatteInForce(a), inB = MatteInForce(b);
  if (!inA || !inB) return inA == inB;
  return a->mask.Get() == b->mask.Get() && a->kind == b->kind;
}

}  // namespace

// Any kind but black and white goes to grey. With pixel 200 and mask 128, black gives about 100,
// white about 227 and grey about 164.
void MatteRows(int32_t kind, const uint8_t* pixels, uint8_t* out, const uint8_t* mask, int16_t rows,
               int16_t columns, int16_t pixelStride, int16_t outStride, int16_t maskStride) {
  if (kind == kBlackMatte)
    blnd::MultiplyBlack::Call(pixels, out, mask, rows, columns, pixelStride, outStride, maskStride);
  else if (kind == kWhiteMatte)
    blnd::MultiplyWhite::Call(pixels, out, mask, rows, columns, pixelStride, outStride, maskStride);
  else
    blnd::MultiplyGrey::Call(pixels, out, mask, rows, columns, pixelStride, outStride, maskStride);
}

void UnmatteRows(int32_t kind, const uint8_t* pixels, uint8_t* out, const uint8_t* mask, int16_t rows,
                 int16_t columns, int16_t pixelStride, int16_t outStride, int16_t maskStride) {
  if (kind == kBlackMatte)
    blnd::DivideBlack::Call(pixels, out, mask, rows, columns, pixelStride, outStride, maskStride);
  else if (kind == kWhiteMatte)
    blnd::DivideWhite::Call(pixels, out, mask, rows, columns, pixelStride, outStride, maskStride);
  else
    blnd::DivideGrey::Call(pixels, out, mask, rows, columns, pixelStride, outStride, maskStride);
}

void ApplyMaskByKind(const ChannelMatte& matte, const PlaneRef& plane, const LongRect& area) {
  ApplyMatte(matte, plane, area, false, [&](const LongRect& piece, uint8_t value) {
    // Where the mask is 0 the matte colour alone would remain, so a fill replaces the per-pixel
    // work. A value of 255 needs nothing.
    if (value == 0) plane->FillRect(piece, MatteValue(matte.kind));
  });
}

void ApplyMaskByKindDiscarding(const ChannelMatte& matte, const PlaneRef& plane, const LongRect& area) {
  ApplyMatte(matte, plane, area, true, [&](const LongRect& piece, uint8_t value) {
    // A pixel under mask 0 holds only matte colour, so there is no original value to recover and
    // the piece is discarded.
    if (value == 0) plane->DiscardRect(piece);
  });
}

void CopyChannelThroughMattes(const FilterChannel& source, const FilterChannel& destination, const LongRect& area) {
  if (!source.plane || !destination.plane || area.IsEmpty()) return;
  // When both channels share one plane the pixels are already in place, but their mattes may still
  // differ and are converted below.
  if (source.plane.Get() != destination.plane.Get()) source.plane->CopyTo(destination.plane, area, false);
  // With the same matte on both sides the pixels stay matted, which avoids the rounding of matting
  // and un-matting. When they differ, the source's matte must go in before the destination's comes
  // out, as the second step expects finished source pixels.
  if (MatteInForce(source.matte) && !SameMatte(source.matte, destination.matte))
    ApplyMaskByKind(*source.matte, destination.plane, area);
  if (MatteInForce(destination.matte) && !SameMatte(source.matte, destination.matte))
    ApplyMaskByKindDiscarding(*destination.matte, destination.plane, area);
}

void FillChannelThroughMask(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                            const PlaneRef& selectionMask, uint8_t value) {
  if (!destination.plane || area.IsEmpty()) return;
  if (selectionMask) {
    // The blend below mixes the value into what the destination holds, so the source pixels must
    // be there first.
    if (source.plane && source.plane.Get() != destination.plane.Get())
      source.plane->CopyTo(destination.plane, area, false);
    if (MatteInForce(source.matte)) ApplyMaskByKind(*source.matte, destination.plane, area);
    // Destination pixels outside the mask's bounds keep the copied source, as if the mask were 0
    // there.
    const LongRect rect = area.Intersect(selectionMask->Bounds());
    ForEachPieceInBoth(selectionMask.Get(), destination.plane.Get(), rect,
                       [&](const TilePiece& piece) {
                         const int16_t weight = UniformTileValue(selectionMask, piece);
                         // Weights 0 and 255 are settled without touching single pixels; other
                         // uniform values and mixed tiles are blended through the mask.
                         if (weight == 0) return;
                         if (weight == 255) {
                           destination.plane->FillRect(piece.rect, value);
                           return;
                         }
                         TTileReadLock maskLock(selectionMask.Get(), piece);
                         TTileWriteLock pixelLock(destination.plane.Get(), piece);
                         blnd::MaskedNormalConstant::Call(value, pixelLock.Pixels(), maskLock.Pixels(), piece.rows,
                                                          piece.columns, pixelLock.RowStride(),
                                                          maskLock.RowStride());
                       });
  } else {
    // Without a mask every pixel is replaced, so neither the source nor its matte matters.
    destination.plane->FillRect(area, value);
  }
  if (MatteInForce(destination.matte)) ApplyMaskByKindDiscarding(*destination.matte, destination.plane, area);
}
