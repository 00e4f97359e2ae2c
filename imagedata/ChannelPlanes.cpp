/*
 * Keeps sets of image planes in fixed arrays of 26 slots, where slot 25 stands apart and takes no
 * part in insertion or removal. Allocation has two steps: planes are first made with their scratch
 * pages deferred, then the page pass counts the missing pages, reserves them, hands them out and
 * ends the deferral. The raw allocation stops after the first step. Walks over an array pass by
 * empty slots, so arrays may have gaps, and operations on two arrays touch only the slots held in
 * both.
 */
#include "imagedata/ChannelPlanes.h"

#include <algorithm>
#include <utility>

#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/TileIterator.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMRoutines.h"
#include "pixels/CoreSuite.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Gives FirstChannelPlaneSlot something lasting to refer to when an array is empty.
const PlaneRef gNoPlane;

template <class Body>
void ForEachPlane(ChannelPlanes& array, Body&& body) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (array.Holds(i)) body(i, *array[i]);
}

// The slots where both arrays hold a plane.
template <class Body>
void ForEachPair(const ChannelPlanes& a, const ChannelPlanes& b, Body&& body) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (a.Holds(i) && b.Holds(i)) body(a[i], b[i]);
}

// Empties the array and, for a mask with channels, makes a plane for each
// with `make`; a failure empties the array again.
template <class Make>
void AllocatePlanes(ChannelPlanes& array, ChannelMaskBits mask, Make&& make, bool assignPages) {
  ClearChannelPlanes(array);
  // A mask with none of bits 0 to 25 is no error; the array simply stays empty.
  if ((mask & FirstChannelsMask(kChannelSlotCount)) == 0) return;
  try {
    for (int16_t i = 0; i < kChannelSlotCount; ++i) {
      if ((mask & ChannelMask(i)) == 0) continue;
      // Checked before each plane is made; a cancel goes through the handler below, which empties
      // the array.
      core::CheckCancelAndRaise::Call();
      auto* plane = new TTiledPlane;
      make(*plane);
      // The mark stays until AssignChannelPagesInRect has given out the pages; after a raw
      // allocation it remains set.
      plane->SetPagesDeferred(true);
      array[i].Assign(plane);
    }
    if (assignPages) AssignChannelPages(array);
  } catch (...) {
    ClearChannelPlanes(array);
    throw;
  }
}

}  // namespace

ChannelPlanes::~ChannelPlanes() { DisposeChannelPlanes(*this); }

// ---------------------------------------------------------------------------
// Life and copying

void InitChannelPlanes(ChannelPlanes& array) { ClearChannelPlanes(array); }

void InitChannelPlanesFrom(ChannelPlanes& array, const ChannelPlanes& source) { array = source; }

void DisposeChannelPlanes(ChannelPlanes& array) {
  array[kTransparencySlot].Clear();
  ClearChannelPlanesRange(array, 0, kTransparencySlot);
}

void CopyChannelPlanes(ChannelPlanes& array, const ChannelPlanes& source) { array = source; }

void SwapChannelPlanes(ChannelPlanes& a, ChannelPlanes& b) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i) SwapPlaneRefs(a[i], b[i]);
}

void ClearChannelPlanes(ChannelPlanes& array) { ClearChannelPlanesRange(array, 0, kChannelSlotCount); }

void ClearChannelPlanesRange(ChannelPlanes& array, int16_t first, int16_t end) {
  // Here the end is exclusive, and both limits are cut to the slots that exist, so a range
  // reaching outside does no harm.
  for (int16_t i = std::max<int16_t>(first, 0); i < end && i < kChannelSlotCount; ++i) array[i].Clear();
}

void ReleaseChannelsOutsideMask(ChannelMaskBits mask, ChannelPlanes& array) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if ((mask & ChannelMask(i)) == 0) array[i].Clear();
}

void InsertChannelPlane(ChannelPlanes& array, int16_t index, const PlaneRef& plane) {
  // Only 0 to 24 can take a new plane, so slot 25 never moves.
  if (index < 0 || index >= kTransparencySlot) RaiseFailure(kParamErr);
  // Every channel slot taken: the last plane would be lost.
  if (array.Holds(kTransparencySlot - 1)) RaiseFailure(kParamErr);
  PlaneRef incoming = plane;  // the plane may sit in the array itself
  // Runs from the top down so that each plane moves before its slot is overwritten. With planes in
  // 0 to 2 and an insertion at 1, 2 goes to 3, 1 goes to 2, and slot 1 takes the new plane.
  for (int16_t i = kTransparencySlot - 1; i > index; --i) array[i] = std::move(array[i - 1]);
  array[index] = std::move(incoming);
}

void RemoveChannelPlane(ChannelPlanes& array, int16_t index) {
  if (index < 0 || index >= kTransparencySlot) return;
  array[index].Clear();
  // Runs upward, the reverse of insertion, for the same reason. Slot 24 has no neighbour to take
  // from, since 25 stays put, and is cleared afterwards.
  for (int16_t i = index; i < kTransparencySlot - 1; ++i) array[i] = std::move(array[i + 1]);
  array[kTransparencySlot - 1].Clear();
}

void DiscardChannelPlanes(ChannelPlanes& array) {
  // The planes themselves stay in their slots.
  ForEachPlane(array, [](int16_t, TTiledPlane& plane) { plane.DiscardAll(); });
}

// ---------------------------------------------------------------------------
// Queries

int16_t CountChannelPlanes(const ChannelPlanes& array) { return CountBits(ChannelPlanesMask(array)); }

ChannelMaskBits ChannelPlanesMask(const ChannelPlanes& array) {
  ChannelMaskBits mask = 0;
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (array.Holds(i)) mask |= ChannelMask(i);
  return mask;
}

int16_t FirstChannelIndex(const ChannelPlanes& array) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (array.Holds(i)) return i;
  return kNoChannelIndex;
}

// The result refers to the slot inside the array, so copy it before changing the array.
const PlaneRef& FirstChannelPlaneSlot(const ChannelPlanes& array, int16_t& index) {
  const int16_t first = FirstChannelIndex(array);
  if (first == kNoChannelIndex) {
    // An empty array reports 25 here rather than the 26 that FirstChannelIndex gives, which keeps
    // the index within the slots.
    index = kTransparencySlot;
    return gNoPlane;
  }
  index = first;
  return array[first];
}

LongRect ChannelPlanesBounds(const ChannelPlanes& array) {
  int16_t index = 0;
  const PlaneRef& first = FirstChannelPlaneSlot(array, index);
  // The first plane held speaks for the whole array; an empty array gives a default rectangle.
  return first ? first->Bounds() : LongRect{};
}

void GetChannelPlanesBounds(const ChannelPlanes& array, LongRect& bounds) { bounds = ChannelPlanesBounds(array); }

int16_t ChannelPlanesDepth(const ChannelPlanes& array) {
  int16_t index = 0;
  const PlaneRef& first = FirstChannelPlaneSlot(array, index);
  // An empty array counts as 8 bits deep.
  return first ? first->Depth() : 8;
}

// ---------------------------------------------------------------------------
// Allocation

void AllocateChannelPlanes(ChannelPlanes& array, ChannelMaskBits mask, const LongRect& bounds, int16_t depth) {
  AllocatePlanes(array, mask, [&](TTiledPlane& plane) { plane.Init(bounds, depth, false, false); }, true);
}

void AllocateChannelPlanesRaw(ChannelPlanes& array, ChannelMaskBits mask, const LongRect& bounds,
                              int16_t depth) {
  AllocatePlanes(array, mask, [&](TTiledPlane& plane) { plane.Init(bounds, depth, false, false); }, false);
}

void AllocateChannelPlanesLike(ChannelPlanes& array, ChannelMaskBits mask, const LongRect& rect,
                               const ChannelPlanes& model) {
  int16_t index = 0;
  // Held apart: the model may be the array that is about to be emptied.
  const PlaneRef geometry = FirstChannelPlaneSlot(model, index);
  // Without a plane there is no tile layout to follow, so the array is emptied and the call fails.
  if (!geometry) {
    ClearChannelPlanes(array);
    RaiseFailure(kParamErr);
  }
  // Cut to the model's bounds first and aligned to its tiles after, so the new planes can have
  // other bounds than the rectangle asked for.
  LongRect aligned = rect.Intersect(geometry->Bounds());
  geometry->AlignRectToTiles(aligned);
  AllocatePlanes(array, mask, [&](TTiledPlane& plane) { plane.InitLike(aligned, geometry, false); }, true);
}

// ---------------------------------------------------------------------------
// Scratch pages

void AssignChannelPages(ChannelPlanes& array) { AssignChannelPagesInRect(array, ChannelPlanesBounds(array)); }

void AssignChannelPagesInRect(ChannelPlanes& array, const LongRect& rect) {
  int16_t firstIndex = 0;
  const PlaneRef first = FirstChannelPlaneSlot(array, firstIndex);
  if (!first) return;
  // Missing pages are counted before one is given out, so the reservation is made in a single
  // request, and a failure there leaves the tiles as they were.
  int32_t missing = 0;
  {
    TProgressSuspension quiet;
    ForEachPlane(array, [&](int16_t, TTiledPlane& plane) {
      TTileIterator pieces;
      // Each plane is counted over its own tiles and only within its own allocation.
      pieces.InitOnPlane(&plane, rect.Intersect(plane.AllocationRect()), false);
      TilePiece piece;
      while (pieces.Next(piece))
        if (plane.Tiles().Block(plane.TileIndexAt(piece.rect.top, piece.rect.left)).DiskPage() == 0) ++missing;
    });
  }
  try {
    if (missing > 0) ReserveScratchPages(missing);
    {
      TBusyCounter busy;
      int32_t previous = 0;
      TTileIterator pieces;
      // This walk follows the first plane's tiles and serves the planes in turn at each one. With
      // three planes the order is tile 0 of each, then tile 1 of each, and every call gets the
      // page returned by the one before.
      pieces.InitOnPlane(first.Get(), rect.Intersect(first->AllocationRect()), false);
      TilePiece piece;
      while (pieces.Next(piece)) {
        ForEachPlane(array, [&](int16_t, TTiledPlane& plane) {
          // A plane that does not reach this corner has no tile for it.
          if (!plane.AllocationRect().ContainsPoint({piece.rect.top, piece.rect.left})) return;
          TTileTable& tiles = plane.Tiles();
          const uint16_t tile = plane.TileIndexAt(piece.rect.top, piece.rect.left);
          previous = tiles.Block(tile).EnsureDiskPage(tiles.Id(tile), previous);
        });
      }
    }
    ForEachPlane(array, [](int16_t, TTiledPlane& plane) {
      core::CheckCancelAndRaise::Call();
      // Without a ready scratch store the tiles are made resident in memory instead; the deferral
      // ends either way.
      if (!vm::IsScratchReady::Call()) plane.Tiles().MakeAllResidentWithoutDisk();
      plane.SetPagesDeferred(false);
    });
  } catch (...) {
    // Pages already given out are not taken back here; a clean-up is requested and the failure
    // goes on to the caller.
    RequestVMCleanUp();
    throw;
  }
}

void ReleaseIdleChannelPages(ChannelPlanes& array) {
  ForEachPlane(array, [](int16_t, TTiledPlane& plane) {
    // Undoes the page pass for empty tiles, and the plane returns to the deferred state that a
    // fresh allocation has.
    plane.Tiles().ReleaseDiskPagesOfEmpty();
    plane.SetPagesDeferred(true);
  });
}

// ---------------------------------------------------------------------------
// Per-slot tile operations

void FillEmptyTilesFrom(const ChannelPlanes& source, const ChannelPlanes& destination, const LongRect& rect) {
  if (rect.IsEmpty()) return;
  // The call is made on the source plane with the destination as its argument, the other way round
  // from CopyPresentTiles.
  ForEachPair(source, destination,
              [&](const PlaneRef& s, const PlaneRef& d) { s->FillEmptyTilesFrom(d, rect); });
}

void CopyPresentTiles(const ChannelPlanes& source, const ChannelPlanes& destination, const LongRect& rect) {
  if (rect.IsEmpty()) return;
  int32_t shared = 0;
  // The pairs are counted first because each progress range needs the total: with three shared
  // slots the steps are 0, 1 and 2 of 3.
  ForEachPair(source, destination, [&](const PlaneRef&, const PlaneRef&) { ++shared; });
  int32_t step = 0;
  ForEachPair(source, destination, [&](const PlaneRef& s, const PlaneRef& d) {
    TProgressRange progress(step++, shared);
    d->CopyPresentTilesFrom(s, rect);
  });
}

void SwapChannelPlanesRect(const ChannelPlanes& a, const ChannelPlanes& b, const LongRect& rect) {
  if (rect.IsEmpty()) return;
  ForEachPair(a, b, [&](const PlaneRef& x, const PlaneRef& y) { x->SwapRect(y, rect); });
}

// ---------------------------------------------------------------------------
// Memory and scratch figures

int32_t VMAvailableBytes() { return VMFirstStoreFreeBytes(); }

int32_t GetScratchDiskFree() {
  int32_t bytes = 0;
  const int16_t error = vm::ScratchFreeBytes::Call(&bytes);
  // The cell reports trouble by its return code, which becomes a failure here, so a caller never
  // takes the starting 0 for a real figure.
  if (error != 0) RaiseFailure(error);
  return bytes;
}
