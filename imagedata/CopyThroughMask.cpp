// Copying channels into others through a mask that weights the destination.
#include "imagedata/CompositeChannels.h"
#include "imagedata/TileLock.h"
#include "pixels/BlendSuite.h"
#include "toolbox/Progress.h"

namespace {

// Pieces of the rectangle that each lie in one tile of every plane: the
// first plane's pieces, cut by the second's, then by the third's.
template <class Body>
void ForEachCommonPiece(const TTiledPlane* first, const TTiledPlane* second, const TTiledPlane* third,
                        const LongRect& rect, Body&& body) {
  // Each iterator runs only over the piece of the one around it, so a piece handed to the body
  // crosses no tile edge of the three planes. The copy below depends on this, as it takes a single
  // tile lock per plane for each piece.
  TTileIterator outer;
  outer.InitOnPlane(first, rect, false);
  TilePiece a;
  while (outer.Next(a)) {
    TTileIterator middle;
    middle.InitOnPlane(second, a.rect, false);
    TilePiece b;
    while (middle.Next(b)) {
      TTileIterator inner;
      inner.InitOnPlane(third, b.rect, false);
      TilePiece piece;
      while (inner.Next(piece)) body(piece);
    }
  }
}

// The mask is the weight of the destination: 255 keeps the old value, 0 replaces it, and values
// between mix the two.
void CopyPieceThroughMask(const PlaneRef& source, const PlaneRef& destination, const PlaneRef& mask,
                          const TilePiece& piece) {
  // Without a mask the weight is 0, a plain copy. A mixed mask tile answers -1 and falls through
  // to the per-pixel interpolation at the end.
  const int16_t weight = mask ? UniformTileValue(mask, piece) : 0;
  if (weight == 255) return;
  if (weight >= 0) {
    // The piece does not read the destination: whole tiles need no loading.
    if (weight == 0) destination->DiscardRect(piece.rect);
    // One weight for the whole piece turns into a normal blend with the complementary opacity: a
    // mask value of 64 gives the source an opacity of 191.
    BlendParams params;
    InitBlendParams(params, piece.rows, piece.columns);
    SetBlendParamsOpacity(params, uint8_t(255 - weight));
    // A uniform source tile is passed as a constant colour, so its pixels are not needed and the
    // source lock is given no plane.
    const int16_t value = UniformTileValue(source, piece);
    if (value >= 0) SetBlendParamsColour(params, uint8_t(value));
    TTileReadLock sourceLock(value >= 0 ? nullptr : source.Get(), piece);
    TTileWriteLock destinationLock(destination.Get(), piece);
    SetBlendParamsSource(params, sourceLock);
    SetBlendParamsDest(params, destinationLock);
    blnd::NormalKernel::Call(&params);
    return;
  }
  TTileReadLock sourceLock(source.Get(), piece);
  TTileReadLock maskLock(mask.Get(), piece);
  TTileWriteLock destinationLock(destination.Get(), piece);
  blnd::InterpolateByDestWeight::Call(sourceLock.Pixels(), destinationLock.Pixels(), maskLock.Pixels(), piece.rows,
                                      piece.columns, sourceLock.RowStride(), destinationLock.RowStride(),
                                      maskLock.RowStride());
}

}  // namespace

void CopyChannelsThroughMask(const ChannelPlanes& source, const ChannelPlanes& destination, const PlaneRef& mask,
                             const LongRect& rect) {
  const ChannelMaskBits shared = ChannelPlanesMask(source) & ChannelPlanesMask(destination);
  // A shared channel also means that each set holds at least one plane, which the first-channel
  // lookups below count on.
  if (shared == 0 || rect.IsEmpty()) return;
  // Pieces are cut by the first plane of each set and then used for every channel, so the planes
  // within one set must share a tile layout.
  const TTiledPlane* firstSource = source[FirstChannelIndex(source)].Get();
  const TTiledPlane* firstDestination = destination[FirstChannelIndex(destination)].Get();
  const int32_t steps = CountBits(shared);
  int32_t step = 0;
  // Channels found in only one of the two sets are skipped and take no progress step, which keeps
  // the step count equal to the copies made.
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if ((shared & ChannelMask(c)) == 0) continue;
    TProgressRange progress(step++, steps);
    ForEachCommonPiece(firstSource, firstDestination, mask.Get(), rect, [&](const TilePiece& piece) {
      CopyPieceThroughMask(source[c], destination[c], mask, piece);
    });
  }
}
