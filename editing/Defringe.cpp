/*
 * Carries colour from pixels of weight 255 into pixels of weight 0, working in bands through
 * locked 8-bit buffers so that a large plane need not fit in memory at once. DefringeSelection
 * passes the transparency to DefringePixels, which makes weights from a copy of it and runs
 * DefringeWithMask in place. BuildDefringeMask makes weights of another kind, from the distance to
 * an object's edge. DefringeWithMask runs the rows, stores the changed weights, runs the columns
 * over that result and last repeats the edges outward. It overwrites the weights plane, so a
 * caller that still needs its mask must pass a copy.
 */
#include "editing/Defringe.h"

#include <algorithm>

#include "imagedata/BandIterator.h"
#include "imagedata/PixelMap.h"
#include "pixels/SelectionSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "editing/MaskSpread.h"

namespace {

// Only describes the memory and does not own it: `base` is the pixel at the top-left of `bounds`,
// so one buffer can serve each band in turn.
PixelBuffer BufferOver(uint8_t* base, const LongRect& bounds, int32_t rowBytes) {
  PixelBuffer buffer;
  buffer.bounds = bounds;
  buffer.base = base;
  buffer.rowBytes = rowBytes;
  buffer.depth = 8;
  return buffer;
}

// Two 8-bit buffers of `lines` lines of `length` bytes, as many lines as
// memory allows (at most `most`).
int32_t LinesThatFit(int32_t length, int32_t most) {
  // The outer max gives one line even when memory is short, so that a band loop can still advance;
  // the inner one prevents a division by zero. With 1,000,000 bytes available and a length of
  // 1000, 500 lines fit, cut down to `most`.
  return std::max(1, std::min(most, VMAvailableBytes() / std::max(2 * length, 1)));
}

template <class Body>
void EachSlot(const ChannelPlanes& planes, Body&& body) {
  // The loop stops before the transparency slot, so transparency is not spread like a colour.
  for (int16_t slot = 0; slot < kTransparencySlot; ++slot)
    if (planes[slot]) body(slot);
}

// Repeats the rectangle's edge pixels of the plane outward to its bounds.
void ExtendEdges(const PlaneRef& plane, const LongRect& rect) {
  const LongRect& bounds = plane->Bounds();
  if (rect.ContainsRect(bounds)) return;
  // The view has the smaller bounds, so whatever the copy reads beyond them counts as margin and
  // is filled from the nearest edge pixel. Pixels inside the rectangle go back with the values
  // they had.
  PlaneRef inside = NewPlaneView(plane, {0, 0});
  inside->SetBounds(rect);
  const int32_t width = bounds.right - bounds.left;
  PixelMapRef buffer;
  const int32_t lines = LinesThatFit(width, plane->TileHeight());
  NewPixelMap(buffer, {0, bounds.left, lines, bounds.right}, width, 8);
  uint8_t* base = buffer->Lock();
  // Unlocks the buffer when a failure leaves the loop. It is unregistered before the normal unlock
  // below, so the buffer is not unlocked twice.
  FailureCleanup unlock([&] { buffer->Unlock(); });
  TBandIterator bands(plane, bounds, int16_t(lines));
  TilePiece band;
  while (bands.Next(band)) {
    PollEventsAndCheckCancel(true);
    const PixelBuffer rows = BufferOver(base, band.rect, width);
    CopyPlaneToBuffer(*inside, rows, 1, kMarginRepeat, false, false);
    CopyBufferToPlane(rows, *plane, 1, false, false);
  }
  unlock.Unregister();
  buffer->Unlock();
}

}  // namespace

void BuildDefringeMask(PlaneRef& out, const PlaneRef& mask, const LongRect& rect, bool plain, bool emptySelection,
                       int16_t width) {
  LongRect grown = rect;
  // The extra ring is never filled from the mask and keeps its 0, so even a plain selection has an
  // outside to measure the distance from.
  grown.Inset(-1, -1);
  PlaneRef weights;
  {
    const TProgressRange part(0.01);
    weights = NewTiledPlane(grown, 8);
    weights->FillAll(0);
  }
  {
    const TProgressRange part(0.1);
    if (plain || !mask)
      weights->FillRect(rect, 255);
    else
      mask->CopyTo(weights, rect.Intersect(mask->Bounds()), false);
  }
  PollEventsAndCheckCancel(true);
  {
    // The outside of the object becomes 255, the object 0. A plain
    // selection goes through here too, as a uniform mask of 255.
    const TProgressRange part(0.1);
    const int threshold = emptySelection ? 1 : 128;
    uint8_t table[256];
    // Inverted because SpreadDown carries high values outward: the outside has to be the high
    // side. With a threshold of 128, a mask value of 127 becomes 255 and 128 becomes 0.
    for (int v = 0; v < 256; ++v) table[v] = v < threshold ? 255 : 0;
    weights->ApplyTable(table);
  }
  {
    const TProgressRange part(0.8);
    // With a step of 1, an object pixel d pixels from the outside, counted horizontally plus
    // vertically, now holds 255 - d, or 0 when it is deeper than that.
    SpreadDown(weights, 1);
  }
  PollEventsAndCheckCancel(true);
  uint8_t table[256];
  // For a width of 2 the limit is 253: the outside (255) and distances 1 and 2 (254, 253) get 0
  // and take new colour, while distance 3 (252) gets 255 and keeps its own.
  for (int v = 0; v < 256; ++v) table[v] = v >= 255 - width ? 0 : 255;
  weights->ApplyTable(table);
  out = weights;
}

void DefringeWithMask(const PlaneRef& weights, const ChannelPlanes& source, const ChannelPlanes& destination,
                      ErrorCode errorCode) {
  bool any = false;
  EachSlot(source, [&](int16_t) { any = true; });
  // Having no colour channel is not an error; this returns before the empty-area failure can be
  // raised.
  if (!any) return;
  LongRect area;
  {
    const TProgressRange part(0.1);
    weights->GetContentBounds(area, 0);
  }
  // The area is the box around the nonzero weights, cut to what every source channel holds, so the
  // copies below stay inside the planes.
  EachSlot(source, [&](int16_t slot) { area = area.Intersect(source[slot]->Bounds()); });
  if (area.IsEmpty()) RaiseFailure(errorCode);
  const int32_t height = area.bottom - area.top, width = area.right - area.left;
  if (width > 1) {
    // Along rows, left to right and back; the weights go back into M.
    const TProgressRange part(height == 1 ? 1.0 : 0.5);
    const int32_t lines = LinesThatFit(width, std::min(weights->TileHeight(), int16_t(0x7FFF)));
    PixelMapRef colours, mask;
    NewPixelMap(colours, {0, area.left, lines, area.right}, width, 8);
    NewPixelMap(mask, {0, area.left, lines, area.right}, width, 8);
    uint8_t* c = colours->Lock();
    uint8_t* m = mask->Lock();
    FailureCleanup unlock([&] {
      colours->Unlock();
      mask->Unlock();
    });
    TBandIterator bands(weights, area, int16_t(lines));
    TilePiece band;
    while (bands.Next(band)) {
      PollEventsAndCheckCancel(true);
      const int16_t rows = band.rows;
      EachSlot(source, [&](int16_t slot) {
        if (!destination[slot]) return;
        // The weights are fetched again for each channel because the calls below change them;
        // otherwise the second channel would start from weights that the first had already
        // altered.
        CopyPlaneToBuffer(*weights, BufferOver(m, band.rect, width), 1, kMarginLeave, false, false);
        CopyPlaneToBuffer(*source[slot], BufferOver(c, band.rect, width), 1, kMarginLeave, false, false);
        sele::DefringeLines::Call(m, c, rows, int16_t(width), width, 1, 1);
        // The way back starts at the last pixel of each row with a step of -1 and goes on with the
        // weights and colours the first call left.
        sele::DefringeLines::Call(m + width - 1, c + width - 1, rows, int16_t(width), width, -1, 1);
        CopyBufferToPlane(BufferOver(c, band.rect, width), *destination[slot], 1, false, false);
      });
      // Written once per band, after the last channel, since every channel has to start from the
      // same unchanged weights.
      CopyBufferToPlane(BufferOver(m, band.rect, width), *weights, 1, false, false);
    }
    unlock.Unregister();
    colours->Unlock();
    mask->Unlock();
  }
  if (height > 1) {
    // Along columns, top to bottom and back, over the row pass's result.
    const TProgressRange part(0.5);
    // Here a line is a column, so the buffer is `lines` pixels wide and as high as the area.
    // Neighbours within a column lie `stride` bytes apart.
    const int32_t lines = LinesThatFit(height, std::min(weights->TileWidth(), int16_t(0x7FFF)));
    PixelMapRef colours, mask;
    NewPixelMap(colours, {area.top, 0, area.bottom, lines}, lines, 8);
    NewPixelMap(mask, {area.top, 0, area.bottom, lines}, lines, 8);
    uint8_t* c = colours->Lock();
    uint8_t* m = mask->Lock();
    FailureCleanup unlock([&] {
      colours->Unlock();
      mask->Unlock();
    });
    TColumnBandIterator bands(weights, area, int16_t(lines));
    TilePiece band;
    while (bands.Next(band)) {
      PollEventsAndCheckCancel(true);
      const int16_t columns = band.columns;
      const int32_t stride = lines;
      // Reads the destination, not the source, to build on the row pass. The weights changed here
      // stay in the buffer and are not written back.
      EachSlot(destination, [&](int16_t slot) {
        CopyPlaneToBuffer(*weights, BufferOver(m, band.rect, stride), 1, kMarginLeave, false, false);
        CopyPlaneToBuffer(*destination[slot], BufferOver(c, band.rect, stride), 1, kMarginLeave, false, false);
        sele::DefringeLines::Call(m, c, columns, int16_t(height), 1, stride, 1);
        // Offset of the bottom row, where the way back starts: with a height of 10 and a stride of
        // 64 it is 576.
        const int32_t last = (height - 1) * stride;
        sele::DefringeLines::Call(m + last, c + last, columns, int16_t(height), 1, -stride, 1);
        CopyBufferToPlane(BufferOver(c, band.rect, stride), *destination[slot], 1, false, false);
      });
    }
    unlock.Unregister();
    colours->Unlock();
    mask->Unlock();
  }
  // Pixels outside the area were not touched by either pass; they take the nearest edge pixel of
  // the finished area, so this has to come last.
  EachSlot(destination, [&](int16_t slot) { ExtendEdges(destination[slot], area); });
}

void DefringePixels(const ChannelPlanes& planes, const PlaneRef& mask, ErrorCode errorCode) {
  if (!mask) return;
  PlaneRef covered;
  {
    const TProgressRange part(0.2);
    // A duplicate, because both the table below and the row pass would otherwise overwrite the
    // caller's mask.
    mask->Duplicate(covered, false);
  }
  {
    const TProgressRange part(0.2);
    uint8_t table[256];
    // Any coverage counts: a pixel of value 1 keeps its colour just like one of 255, and only 0 is
    // filled.
    table[0] = 0;
    std::fill(table + 1, table + 256, uint8_t(255));
    covered->ApplyTable(table);
  }
  FailureFrame frame;
  if (!frame.Try([&] { DefringeWithMask(covered, planes, planes, kNothingCoveredError); })) {
    // The private code stands for an empty mask and does not reach the caller: it is replaced by
    // the caller's code, or dropped when that is 0. The frame is popped before the new failure is
    // raised.
    if (frame.CatchError(kNothingCoveredError)) {
      frame.Pop();
      if (errorCode != 0) RaiseFailure(errorCode);
      return;
    }
  }
  frame.Pop();
}

void DefringeSelection(const ChannelPlanes& planes, ErrorCode errorCode) {
  DefringePixels(planes, planes[kTransparencySlot], errorCode);
}
