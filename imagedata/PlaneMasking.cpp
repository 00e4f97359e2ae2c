/*
 * Multiplies two masks into a destination plane, optionally inverting either factor or the result,
 * and reduces a mask to a simpler plane. The product goes tile by tile: a factor that is uniformly
 * 0 or 255 settles its piece by a fill or a copy, and just the pieces left over are locked and
 * multiplied. The destination may be one of the factors. Simplifying trims a mask to its content,
 * then uses the uniformity test to choose between a null reference, a single block, a cut copy and
 * the mask itself.
 */
#include "imagedata/PlaneMasking.h"

#include <utility>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "pixels/BlendSuite.h"
#include "pixels/CoreSuite.h"
#include "pixels/SelectionSuite.h"
#include "toolbox/ProgressPolling.h"

namespace {

struct MaskProduct {
  const PlaneRef& a;
  const PlaneRef& b;
  const PlaneRef& destination;
  bool invertA, invertB, invertResult;
  bool plain;  // no flag: the multiply routine of the masked composites

  // The value of a uniform tile as the product sees it; -1 when the tile
  // holds data that differs.
  static int UniformAt(const TTiledPlane& plane, const TilePiece& piece, bool invert) {
    if (!plane.TileIsUniformAt(piece.rect.top, piece.rect.left)) return -1;
    const int value = plane.TileValueAt(piece.rect.top, piece.rect.left);
    return invert ? 255 - value : value;
  }

  void Fill(const TilePiece& piece) const { destination->FillRect(piece.rect, invertResult ? 255 : 0); }

  // The destination takes a source, inverted when the two flags differ.
  void CopyFrom(const PlaneRef& source, bool invertSource, const TilePiece& piece) const {
    // A factor of 255 leaves the other one, so two inversions cancel: 255 - (255 - 40) is 40
    // again.
    const bool invert = invertSource != invertResult;
    if (source.Get() == destination.Get()) {
      if (invert) destination->InvertRect(piece.rect);
      return;
    }
    source->CopyTo(destination, piece.rect, invert);
  }

  void Multiply(const TilePiece& piece) const {
    TTiledPlane* d = destination.Get();
    // A factor that is also the destination takes no lock of its own; its pixels and stride come
    // from the write lock, so the destination is not locked twice for a piece.
    TTileReadLock lockA(a.Get() == d ? nullptr : a.Get(), piece);
    TTileReadLock lockB(b.Get() == d ? nullptr : b.Get(), piece);
    TTileWriteLock lockD(d, piece);
    uint8_t* out = lockD.Pixels();
    const uint8_t* pa = a.Get() == d ? out : lockA.Pixels();
    const uint8_t* pb = b.Get() == d ? out : lockB.Pixels();
    const int16_t strideA = a.Get() == d ? lockD.RowStride() : lockA.RowStride();
    const int16_t strideB = b.Get() == d ? lockD.RowStride() : lockB.RowStride();
    // The argument orders differ: MultiplyBlack takes the output second, MaskMultiply takes it
    // third, and the strides follow suit.
    if (plain)
      blnd::MultiplyBlack::Call(pa, out, pb, piece.rows, piece.columns, strideA, lockD.RowStride(), strideB);
    else
      blnd::MaskMultiply::Call(pa, pb, out, piece.rows, piece.columns, strideA, strideB, lockD.RowStride(),
                               invertA, invertB, invertResult);
  }

  void Run(const LongRect& rect) const {
    TTileIterator pieces;
    pieces.InitOnPlane(a.Get(), rect, true);
    TilePiece pieceA;
    while (pieces.Next(pieceA)) {
      core::CheckCancelAndRaise::Call();
      const int valueA = UniformAt(*a, pieceA, invertA);
      if (valueA == 0) {
        Fill(pieceA);
        continue;
      }
      if (valueA == 255) {
        CopyFrom(b, invertB, pieceA);
        continue;
      }
      // The planes may have different tile layouts, so B is walked within A's piece and the
      // destination within B's; each piece multiplied then lies in one tile of all three.
      TTileIterator piecesB;
      piecesB.InitOnPlane(b.Get(), pieceA.rect, false);
      TilePiece pieceB;
      while (piecesB.Next(pieceB)) {
        const int valueB = UniformAt(*b, pieceB, invertB);
        if (valueB == 0) {
          Fill(pieceB);
          continue;
        }
        if (valueB == 255) {
          CopyFrom(a, invertA, pieceB);
          continue;
        }
        TTileIterator piecesD;
        piecesD.InitOnPlane(destination.Get(), pieceB.rect, false);
        TilePiece piece;
        while (piecesD.Next(piece)) {
          core::CheckCancelAndRaise::Call();
          Multiply(piece);
        }
      }
    }
  }
};

}  // namespace

void MaskPlaneInto(const PlaneRef& a, const PlaneRef& b, const PlaneRef& destination, const LongRect& rect) {
  MaskProduct{a, b, destination, false, false, false, true}.Run(rect);
}

void MaskPlaneIntoEx(const PlaneRef& a, const PlaneRef& b, const PlaneRef& destination, const LongRect& rect,
                     bool invertA, bool invertB, bool invertResult) {
  if (!invertA && !invertB && !invertResult) return MaskPlaneInto(a, b, destination, rect);
  MaskProduct{a, b, destination, invertA, invertB, invertResult, false}.Run(rect);
}

void SimplifyMaskPlane(PlaneRef& out, const PlaneRef& mask) {
  if (!mask) {
    out.Clear();
    return;
  }
  PollEventsAndCheckCancel(true);
  LongRect content = mask->Bounds();
  mask->TrimToContent(content, 0);
  PollEventsAndCheckCancel(true);
  bool allZero = false, all255 = false;
  GetMaskUniformity(mask, content, allZero, all255, false);
  PollEventsAndCheckCancel(true);
  // Zero is tested first because empty content comes back with both flags true; it then gives a
  // null reference, not a plane with no area.
  PlaneRef result;
  if (allZero)
    result.Clear();
  else if (all255)
    result = NewSingleBlockPlane(content, 8, 255);
  else if (content != mask->Bounds())
    mask->CopyRectToNew(result, content, false);
  else
    result = mask;
  out = result;
}

void GetMaskUniformity(const PlaneRef& mask, const LongRect& rect, bool& allZero, bool& all255, bool invert) {
  // Both flags stand until a sample disproves them, so an empty rectangle reports both.
  allZero = all255 = true;
  if (rect.IsEmpty()) return;
  // No mask reports all 255, whatever the invert flag says.
  if (!mask) {
    allZero = false;
    return;
  }
  // Outside its bounds a mask holds 0.
  const LongRect inside = rect.Intersect(mask->Bounds());
  // Samples outside count as 0, or as 255 when inverted, so one flag is already lost.
  if (inside != rect) (invert ? allZero : all255) = false;
  TTileIterator pieces;
  pieces.InitOnPlane(mask.Get(), inside, false);
  TilePiece piece;
  while ((allZero || all255) && pieces.Next(piece)) {
    if (mask->TileIsUniformAt(piece.rect.top, piece.rect.left)) {
      int value = mask->TileValueAt(piece.rect.top, piece.rect.left);
      if (invert) value = 255 - value;
      if (value != 0) allZero = false;
      if (value != 255) all255 = false;
      continue;
    }
    TTileReadLock lock(mask.Get(), piece);
    int16_t kind = sele::ClassifyMask::Call(lock.Pixels(), piece.rows, piece.columns, lock.RowStride());
    // Kind 0 stands for all zero and 4 for all 255, so inversion swaps the two; a kind between
    // them stays between and clears both flags.
    if (invert) kind = int16_t(4 - kind);
    if (kind != 4) all255 = false;
    if (kind != 0) allZero = false;
  }
}
