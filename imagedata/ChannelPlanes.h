#pragma once
// A channel set: 26 plane references addressed by channel index. Slot
// meanings are the holder's: in a document the colour channels come first,
// then the extra channels; the current layer's mask sits at the index equal
// to the stored channel count; slot 25 is always the transparency plane.
//
// The array lives on the stack or in its holder; its references release
// their planes when it goes, also when a failure passes.
#include <array>
#include <cstdint>

#include "imagedata/ChannelMasks.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

class ChannelPlanes {
 public:
  ChannelPlanes() = default;
  ChannelPlanes(const ChannelPlanes&) = default;
  ChannelPlanes& operator=(const ChannelPlanes&) = default;
  ~ChannelPlanes();

  PlaneRef& operator[](int16_t index) { return slots_[size_t(index)]; }
  const PlaneRef& operator[](int16_t index) const { return slots_[size_t(index)]; }
  bool Holds(int16_t index) const { return bool(slots_[size_t(index)]); }

 private:
  std::array<PlaneRef, kChannelSlotCount> slots_;
};

// Life and copying.
void InitChannelPlanes(ChannelPlanes& array);  // every slot empty
void InitChannelPlanesFrom(ChannelPlanes& array, const ChannelPlanes& source);
// Releases every slot, slot 25 first.
void DisposeChannelPlanes(ChannelPlanes& array);
void CopyChannelPlanes(ChannelPlanes& array, const ChannelPlanes& source);
void SwapChannelPlanes(ChannelPlanes& a, ChannelPlanes& b);
void ClearChannelPlanes(ChannelPlanes& array);
// Empties the slots first..end-1.
void ClearChannelPlanesRange(ChannelPlanes& array, int16_t first, int16_t end);
void ReleaseChannelsOutsideMask(ChannelMaskBits mask, ChannelPlanes& array);
// Moves the planes of slots index..23 up one and puts the plane at the
// index; slot 25 is never touched. A plane already in slot 24 would have
// nowhere to go: that raises -50 and leaves the array as it was, as does an
// index outside 0..24.
void InsertChannelPlane(ChannelPlanes& array, int16_t index, const PlaneRef& plane);
// Moves slots index+1..24 down one and empties slot 24 (slot 25 stays).
void RemoveChannelPlane(ChannelPlanes& array, int16_t index);
// Discards every tile of every plane.
void DiscardChannelPlanes(ChannelPlanes& array);

// Queries.
int16_t CountChannelPlanes(const ChannelPlanes& array);
ChannelMaskBits ChannelPlanesMask(const ChannelPlanes& array);
// The first slot holding a plane; 26 when none.
int16_t FirstChannelIndex(const ChannelPlanes& array);
// The first slot holding a plane and its index; a shared empty reference and
// index 25 when none.
const PlaneRef& FirstChannelPlaneSlot(const ChannelPlanes& array, int16_t& index);
// Bounds and depth of the first plane (the empty rectangle and 8 when none).
LongRect ChannelPlanesBounds(const ChannelPlanes& array);
void GetChannelPlanesBounds(const ChannelPlanes& array, LongRect& bounds);
int16_t ChannelPlanesDepth(const ChannelPlanes& array);

// Allocation. Each empties the array first and does nothing more for an
// empty mask; a failure empties the array again and passes on. The new
// planes keep their pages deferred until their pages are assigned.
void AllocateChannelPlanes(ChannelPlanes& array, ChannelMaskBits mask, const LongRect& bounds, int16_t depth);
// Without page assignment.
void AllocateChannelPlanesRaw(ChannelPlanes& array, ChannelMaskBits mask, const LongRect& bounds, int16_t depth);
// Planes on the grid of the model's first plane, over the rectangle widened
// to whole tiles of that plane, so the tiles of both sets coincide.
void AllocateChannelPlanesLike(ChannelPlanes& array, ChannelMaskBits mask, const LongRect& rect,
                               const ChannelPlanes& model);

// Scratch pages. The channels of one tile get neighbouring pages, tile
// after tile. A failure requests the VM clean-up and passes on.
void AssignChannelPages(ChannelPlanes& array);
void AssignChannelPagesInRect(ChannelPlanes& array, const LongRect& rect);
// Blocks without pixel data give their scratch pages back; the planes'
// pages are deferred again.
void ReleaseIdleChannelPages(ChannelPlanes& array);

// Per slot, where both arrays hold a plane (nothing for an empty rectangle).
// The destination's empty tiles get the source's blocks.
void FillEmptyTilesFrom(const ChannelPlanes& source, const ChannelPlanes& destination, const LongRect& rect);
// The source's tiles that hold data are copied into the destination.
void CopyPresentTiles(const ChannelPlanes& source, const ChannelPlanes& destination, const LongRect& rect);
void SwapChannelPlanesRect(const ChannelPlanes& a, const ChannelPlanes& b, const LongRect& rect);

// Bytes the VM can still give for new planes and buffers (at most
// 16,710,656).
int32_t VMAvailableBytes();
// Free bytes of the volumes that hold the scratch files.
int32_t GetScratchDiskFree();
