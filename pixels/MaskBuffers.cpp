// The mask-buffer pool and the operations on whole buffers and areas of them:
// bounds, clearing, drawing to the screen, and the bit and byte combinations.
#include <algorithm>
#include <array>

#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"
#include "pixels/MaskBufferBits.h"
#include "pixels/MemorySuite.h"
#include "pixels/PathSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/StandardColorTables.h"

namespace {

// A buffer handed out is a pointer into this array, so its slot number can be recovered by
// subtraction; gBusy[i] is true while gPool[i] is in use.
std::array<MaskBuffer, kMaskBufferPoolSize> gPool;
std::array<bool, kMaskBufferPoolSize> gBusy{};

// Saturates instead of wrapping: a width of 40000 becomes 32767, not -25536.
int16_t ClampShort(int64_t value) { return int16_t(std::clamp<int64_t>(value, -32768, 32767)); }

LongRect BoundsOf(const MaskBuffer& mask) {
  return LongRect::FromShortRect(mask.pixels.bounds).OffsetCopy(mask.origin);
}

// The rectangle as buffer coordinates of the mask, in 16 bits.
ShortRect InBuffer(const MaskBuffer& mask, const LongRect& rect) {
  return LongRect{rect.top - mask.origin.v, rect.left - mask.origin.h, rect.bottom - mask.origin.v,
                  rect.right - mask.origin.h}
      .ToShortRect();
}

// Clearing the low three bits rounds toward minus infinity, so -3 gives -8 and negative columns
// still land on a byte boundary.
int32_t FloorTo8(int32_t value) { return value & ~7; }
int32_t CeilTo8(int32_t value) { return int32_t((int64_t(value) + 7) & ~int64_t(7)); }

// Byte mask of columns [from, to) within one byte, columns counted from its high bit.
uint8_t ColumnMask(int from, int to) { return uint8_t((0xFF >> from) & (0xFF00 >> to)); }

// Takes the first free slot and describes the caller's memory with it. The scale and owner are
// only stored here, for GetMaskScale, StampMarker, DrawBufferToPort and the release.
void AcquireMaskBuffer(const LongRect* rect, ZoomPair scale, void* memory, void* owner,
                       MaskBuffer** out) {
  RoutineEntry();
  const auto free = std::find(gBusy.begin(), gBusy.end(), false);
  // RaiseFailure has to leave the routine, because the next step writes through the iterator.
  if (free == gBusy.end()) RaiseFailure(kMemFullErr, 0);
  *free = true;
  MaskBuffer& mask = gPool[size_t(free - gBusy.begin())];
  mask.origin = {rect->top, rect->left};
  mask.scale = scale;
  mask.owner = owner;
  // The pixel bounds start at 0, 0 and the position is kept in origin alone; BoundsOf adds the two
  // together again. The 64-bit subtraction keeps far-apart edges from overflowing before the
  // clamp.
  const ShortRect bounds{0, 0, ClampShort(int64_t(rect->bottom) - rect->top),
                         ClampShort(int64_t(rect->right) - rect->left)};
  InitPortPixelRecord(mask.pixels, bounds, memory);
  *out = &mask;
}

// Gives the owner pointer back to the caller and does not dispose of it. A record outside the pool
// has no busy flag to reset, but its GDI objects are released all the same.
void* ReleaseMaskBuffer(MaskBuffer* mask) {
  RoutineEntry();
  if (mask >= gPool.data() && mask < gPool.data() + gPool.size()) gBusy[size_t(mask - gPool.data())] = false;
  ReleasePortPixelsGdiObjects(&mask->pixels);
  return mask->owner;
}

void GetMaskBounds(const MaskBuffer* mask, LongRect* bounds) {
  RoutineEntry();
  *bounds = BoundsOf(*mask);
}

ZoomPair GetMaskScale(const MaskBuffer* mask) {
  RoutineEntry();
  return mask->scale;
}

// Clears whole bytes, so pixels beside the requested area may go too; rect returns what was really
// cleared, or an empty rectangle. With the origin at 0, columns 5 to 18 widen to 0 to 24, which is
// three bytes.
void ClearMaskArea(MaskBuffer* mask, LongRect* rect) {
  RoutineEntry();
  LongRect area;
  if (!rect->IntersectChecked(BoundsOf(*mask), area)) {
    *rect = {};
    return;
  }
  const MaskBits bits = BitsOf(*mask);
  const int32_t top = area.top - mask->origin.v, bottom = area.bottom - mask->origin.v;
  const int32_t left = FloorTo8(area.left - mask->origin.h);
  // Rounding up may pass the buffer's width into the row's padding, but must not pass the end of
  // the row.
  const int32_t right = std::min(CeilTo8(area.right - mask->origin.h), bits.rowBytes * 8);
  memo::FillArea::Call(bits.Row(top) + left / 8, int16_t(bottom - top), int16_t((right - left) / 8),
                       bits.rowBytes, 0);
  *rect = {area.top, left + mask->origin.h, area.bottom, right + mask->origin.h};
}

void XorMaskToView(MaskBuffer* mask, const LongRect* rect, const ShortRect* destination) {
  RoutineEntry();
  const ShortRect source = InBuffer(*mask, *rect);
  disp::XorMaskToScreen::Call(&mask->pixels, &source, destination, nullptr);
}

// Clears each mask bit whose source bit is 0. The source is not clipped here, so it must cover the
// whole clipped area.
void AndMaskBits(MaskBuffer* mask, const LongRect* rect, const PortPixelRecord* source,
                 LongPoint sourcePoint) {
  RoutineEntry();
  LongRect area;
  if (!rect->IntersectChecked(BoundsOf(*mask), area)) return;
  const MaskBits bits = BitsOf(*mask);
  const auto* sourceBase = static_cast<const uint8_t*>(source->baseAddress);
  // The high bit of rowBytes is not part of the stride and is masked off.
  const int32_t sourceRowBytes = source->rowBytes & 0x7FFF;
  const int32_t left = area.left - mask->origin.h, right = area.right - mask->origin.h;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint8_t* row = bits.Row(y - mask->origin.v);
    // The offset is measured from rect, not from the clipped area, so clipping does not shift the
    // source against the mask.
    const uint8_t* sourceRow =
        sourceBase + int64_t(sourcePoint.v + (y - rect->top) - source->bounds.top) * sourceRowBytes;
    // The source column of buffer column x is x + shift.
    const int64_t shift =
        int64_t(sourcePoint.h) + (mask->origin.h - rect->left) - source->bounds.left;
    // Each pass handles the columns that fall in one destination byte. Columns outside the area
    // keep a 1 in the byte's mask and so survive the AND.
    for (int32_t x = left; x < right;) {
      const int32_t byteEnd = std::min((x & ~7) + 8, right);
      uint8_t keep = 0xFF;  // a 0 bit clears the destination bit
      for (int32_t c = x; c < byteEnd; ++c) {
        const int64_t column = c + shift;
        if (((sourceRow[column >> 3] >> (7 - (column & 7))) & 1) == 0) keep &= uint8_t(~(0x80 >> (c & 7)));
      }
      row[x >> 3] &= keep;
      x = byteEnd;
    }
  }
}

// The byte operations combine whole bytes of a rectangle widened to byte
// boundaries and inside both buffers.
template <class Combine>
void CombineMaskBytes(const MaskBuffer* source, MaskBuffer* destination, LongRect* rect,
                      Combine combine) {
  RoutineEntry();
  LongRect area;
  // The area must overlap both buffers; if it doesn't, the caller gets an empty rectangle back,
  // otherwise the widened one.
  if (!rect->IntersectChecked(BoundsOf(*source), area) ||
      !area.IntersectChecked(BoundsOf(*destination), area)) {
    *rect = {};
    return;
  }
  // The rounding is done on absolute columns, while bytes are counted from each buffer's origin.
  // The two agree when both origins are multiples of 8.
  area.left = FloorTo8(area.left);
  area.right = CeilTo8(area.right);
  *rect = area;
  const MaskBits from = BitsOf(*source), to = BitsOf(*destination);
  // The shift rounds down, so a widened left edge before the row start gives a negative index:
  // left 0 with origin 3 gives -1, and the loop then starts at byte 1.
  const int64_t fromByte = (int64_t(area.left) - source->origin.h) >> 3;
  const int64_t toByte = (int64_t(area.left) - destination->origin.h) >> 3;
  const int64_t bytes = (int64_t(area.right) - area.left) / 8;
  // Bytes outside either row are left alone.
  const int64_t first = std::max<int64_t>({0, -fromByte, -toByte});
  const int64_t last = std::min<int64_t>({bytes, from.rowBytes - fromByte, to.rowBytes - toByte});
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* s = from.Row(y - source->origin.v) + fromByte;
    uint8_t* d = to.Row(y - destination->origin.v) + toByte;
    for (int64_t i = first; i < last; ++i) d[i] = combine(d[i], s[i]);
  }
}

void XorMaskBytes(const MaskBuffer* source, MaskBuffer* destination, LongRect* rect) {
  CombineMaskBytes(source, destination, rect, [](uint8_t d, uint8_t s) { return uint8_t(d ^ s); });
}

void OrMaskBytes(const MaskBuffer* source, MaskBuffer* destination, LongRect* rect) {
  CombineMaskBytes(source, destination, rect, [](uint8_t d, uint8_t s) { return uint8_t(d | s); });
}

// A set source bit erases the destination bit: 0xFF combined with 0x0F leaves 0xF0.
void ClearMaskBytes(const MaskBuffer* source, MaskBuffer* destination, LongRect* rect) {
  CombineMaskBytes(source, destination, rect, [](uint8_t d, uint8_t s) { return uint8_t(d & ~s); });
}

void SetMaskPixel(MaskBuffer* mask, LongPoint pixel) {
  RoutineEntry();
  SetBit(BitsOf(*mask), pixel.v - mask->origin.v, pixel.h - mask->origin.h);
}

// Stamps a 7 x 7 cell centred on the point. Each row uses the low seven bits of its byte, bit 6
// leftmost; maskBytes selects the pixels to clear before the image bits are set.
void StampMarker(MaskBuffer* mask, LongPoint point, const uint8_t* image, const uint8_t* maskBytes) {
  RoutineEntry();
  point.ScaleByZoomXY(mask->scale);
  const MaskBits bits = BitsOf(*mask);
  // The scaled point is in 1/32 pixels, so 336 is pixel 10 and the cell spans pixels 7 to 13.
  const int32_t top = (point.v >> 5) - 3 - mask->origin.v;
  const int32_t left = (point.h >> 5) - 3 - mask->origin.h;
  // At -6 the cell's last column still reaches buffer column 0; further left nothing shows.
  if (left < -6 || left >= bits.width) return;
  // Only the first destination byte is written when the cell reaches past the right side.
  const bool secondByte = left >= 0 && left + 7 <= bits.width;
  for (int i = 0; i < 7; ++i) {
    const int32_t y = top + i;
    if (y < 0 || y >= bits.height) continue;
    uint8_t* row = bits.Row(y);
    const uint32_t ink = image[i] & 0x7F, cover = maskBytes[i] & 0x7F;
    if (left < 0) {
      // Columns left of the buffer are shifted above bit 7 and lost in the cast. At left = -1 the
      // shift is 2, which puts bit 5, the second column, at the byte's high bit.
      const int shift = 1 - left;
      row[0] = uint8_t((row[0] & ~(cover << shift)) | (ink << shift));
      continue;
    }
    // The cell is placed in a 16-bit word covering two bytes. With left & 7 = 3 the shift is 6, so
    // five columns fall in the first byte and two in the second.
    const int shift = 9 - (left & 7);
    const uint32_t inkWord = ink << shift, coverWord = cover << shift;
    uint8_t* p = row + (left >> 3);
    p[0] = uint8_t((p[0] & ~(coverWord >> 8)) | (inkWord >> 8));
    if (secondByte) p[1] = uint8_t((p[1] & ~coverWord) | inkWord);
  }
}

// Clears the pixels of the area where the 8 x 8 pattern has a 0. The pattern row is chosen by the
// absolute y, so neighbouring areas continue the same pattern.
void AndMaskPattern(MaskBuffer* mask, const LongRect* rect, const uint8_t* pattern) {
  RoutineEntry();
  LongRect area;
  if (!rect->IntersectChecked(BoundsOf(*mask), area)) return;
  const MaskBits bits = BitsOf(*mask);
  const int32_t left = area.left - mask->origin.h, right = area.right - mask->origin.h;
  const int32_t firstByte = left >> 3, lastByte = (right - 1) >> 3;
  // These masks use absolute columns but the byte indices use buffer columns, so origin.h needs to
  // be a multiple of 8. For area.right = 13 the right mask is 0xF8, five columns.
  const uint8_t leftMask = uint8_t(0xFF >> (area.left & 7));
  const uint8_t rightMask = uint8_t(0xFF00 >> (((area.right - 1) & 7) + 1));
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t bitsOfRow = pattern[y & 7];
    uint8_t* row = bits.Row(y - mask->origin.v);
    for (int32_t b = firstByte; b <= lastByte; ++b) {
      uint8_t keep = 0xFF;
      if (b == firstByte) keep &= leftMask;
      if (b == lastByte) keep &= rightMask;
      // Outside the area the pattern is forced to 1, which leaves those bits unchanged.
      row[b] &= uint8_t(bitsOfRow | ~keep);
    }
  }
}

// The pixels come from the owner's record, not from the mask's own, so the owner passed at
// acquisition must be a BufferPixelsOwner. Without an owner or a current port nothing is drawn.
void DrawBufferToPort(const MaskBuffer* record, const LongRect* rect, const ShortRect* destination) {
  RoutineEntry();
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || record->owner == nullptr) return;
  auto* owner = static_cast<BufferPixelsOwner*>(record->owner);
  const ShortRect source = InBuffer(*record, *rect);
  disp::TransferPixels::Call(&owner->pixels, port->pixels, &source, destination, 0, nullptr);
}

}  // namespace

// The result is a view that borrows the mask's memory, valid only as long as that memory is.
MaskBits BitsOf(const MaskBuffer& mask) {
  const ShortRect& b = mask.pixels.bounds;
  return {static_cast<uint8_t*>(mask.pixels.baseAddress), mask.pixels.rowBytes & 0x7FFF,
          b.right - b.left, b.bottom - b.top};
}

void SetBitRun(const MaskBits& bits, int32_t y, int32_t x, int32_t count) {
  if (y < 0 || y >= bits.height || count <= 0) return;
  int64_t from = std::max<int64_t>(x, 0);
  // The end is computed in 64 bits, so a large x plus count can't wrap.
  const int64_t to = std::min<int64_t>(int64_t(x) + count, bits.width);
  if (from >= to) return;
  uint8_t* row = bits.Row(y);
  int64_t firstFull = (from + 7) & ~int64_t(7);
  const int64_t lastFull = to & ~int64_t(7);
  // This happens only when the run lies strictly inside one byte: columns 10 to 14 give firstFull
  // 16 and lastFull 8, and the mask is 0x3C.
  if (firstFull > lastFull) {
    row[from >> 3] |= ColumnMask(int(from & 7), int(to - (from & ~int64_t(7))));
    return;
  }
  if (from < firstFull) row[from >> 3] |= ColumnMask(int(from & 7), 8);
  // A run from 5 to 18 sets 0x07 in the first byte, fills the second here, and sets 0xC0 in the
  // third.
  std::fill(row + (firstFull >> 3), row + (lastFull >> 3), uint8_t(0xFF));
  if (lastFull < to) row[lastFull >> 3] |= ColumnMask(0, int(to - lastFull));
}

void SetBit(const MaskBits& bits, int32_t y, int32_t x) {
  if (bits.Contains(y, x)) bits.Row(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

// Must run before these routines are called through the path suite; StrokePolyline, for one, gets
// its bounds through GetMaskBounds.
void InstallMaskBufferRoutines() {
  path::AcquireMaskBuffer::Install(&AcquireMaskBuffer);
  path::ReleaseMaskBuffer::Install(&ReleaseMaskBuffer);
  path::GetMaskBounds::Install(&GetMaskBounds);
  path::GetMaskScale::Install(&GetMaskScale);
  path::ClearMaskArea::Install(&ClearMaskArea);
  path::XorMaskToView::Install(&XorMaskToView);
  path::AndMaskBits::Install(&AndMaskBits);
  path::XorMaskBytes::Install(&XorMaskBytes);
  path::OrMaskBytes::Install(&OrMaskBytes);
  path::ClearMaskBytes::Install(&ClearMaskBytes);
  path::SetMaskPixel::Install(&SetMaskPixel);
  path::StampMarker::Install(&StampMarker);
  path::AndMaskPattern::Install(&AndMaskPattern);
  path::DrawBufferToPort::Install(&DrawBufferToPort);
}
