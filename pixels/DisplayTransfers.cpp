// The display suite's transfers: pixel records onto ports, and 1-bit masks
// XORed onto the screen (selection outlines) with the screen under the
// cursor touched only where the XOR changes something.
#include <algorithm>
#include <cstdint>

#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"
#include "pixels/MemorySuite.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/EventPolling.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortRegion.h"
#include "toolbox/StandardColorTables.h"

namespace {

// Moves pixel records onto ports and XORs 1-bit masks onto the current port, one screen device at
// a time. DrawPatternedMask cuts a mask into bands, ANDs each with an 8-row pattern and hands the
// result to XorMaskToScreen. That clips it to each device and passes it to TransferPixels, either
// whole or split around the cursor by CursorAwareTransfer. The stages reach each other through the
// disp:: entries set by InstallDisplayTransferRoutines. The bitmap's row bytes and colour table
// are changed while a device is drawn and then put back, whereas the band's bounds stay as the
// last band left them.
constexpr int16_t kXorMode = 2;
constexpr int16_t kBitClearMode = 3;
// Devices of kind 2 take the XOR as mode 34 with a two-colour table.
constexpr int16_t kTwoColourDeviceKind = 2;
constexpr int16_t kTwoColourXorMode = 34;

int16_t TransferPixels(PortPixelRecord* source, PortPixelRecord* destination, const ShortRect* sourceRect,
                       const ShortRect* destinationRect, int16_t mode, const PortRegion* mask) {
  return TransferPortPixelsRect(source, destination, *sourceRect, *destinationRect, mode, mask);
}

int16_t TransferMaskedPixels(PortPixelRecord* source, PortPixelRecord* mask, PortPixelRecord* destination,
                             const ShortRect* sourceRect, const ShortRect* maskRect, const ShortRect* destinationRect) {
  return TransferMaskedPortPixelsRect(source, mask, destination, *sourceRect, *maskRect, *destinationRect);
}

// Rectangles that do not meet give an inverted result, such as top 20 and bottom 10, so callers
// test it with IsEmpty before use.
ShortRect Intersection(const ShortRect& a, const ShortRect& b) {
  return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}
bool IsEmpty(const ShortRect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The device's area in the current port's coordinates.
ShortRect DeviceRectInPort(const ScreenDevice& device) {
  ShortPoint topLeft{device.rect.top, device.rect.left}, bottomRight{device.rect.bottom, device.rect.right};
  ScreenPointToLocal(topLeft);
  ScreenPointToLocal(bottomRight);
  return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

// The source rectangle that goes with a part of the destination.
ShortRect SourceFor(const ShortRect& source, const ShortRect& destination, const ShortRect& part) {
  // Only shifts and never scales, so source and destination must be the same size. With source top
  // 0 and destination top 100, a part starting at row 116 comes from source row 16.
  const int16_t dv = int16_t(source.top - destination.top), dh = int16_t(source.left - destination.left);
  return {int16_t(part.top + dv), int16_t(part.left + dh), int16_t(part.bottom + dv), int16_t(part.right + dh)};
}

// Whether the bitmap's bits under the rectangle (source coordinates) are all 0.
bool BitsAllClear(const PortPixelRecord& bitmap, const ShortRect& rect) {
  // The field also carries flag bits, which XorMaskToScreen may have just set, so they are masked
  // off before it is used as a distance.
  const int rowBytes = bitmap.rowBytes & kRowBytesMask;
  const int left = rect.left - bitmap.bounds.left, right = rect.right - bitmap.bounds.left;
  const auto* base = static_cast<const uint8_t*>(bitmap.baseAddress) +
                     size_t(rect.top - bitmap.bounds.top) * size_t(rowBytes) + size_t(left >> 3);
  // Whole bytes are compared, so set bits just beside the rectangle count too: columns 5 to 18
  // test three bytes. That can only cause a needless transfer, never a missed one.
  const int16_t bytes = int16_t(((right + 7) >> 3) - (left >> 3));
  const uint8_t saved = core::GetModeFlag::Call();
  core::SetModeFlag::Call(1);
  const bool clear = memo::AreaAllEqual::Call(base, int16_t(rect.bottom - rect.top), bytes, rowBytes, 0);
  core::SetModeFlag::Call(saved);
  return clear;
}

// XORs the bitmap onto the current port around the cursor: the parts of the
// destination beside the 32 x 32 area under the mouse first, that area only
// when the bits there are not all clear.
void CursorAwareTransfer(PortPixelRecord* bitmap, PortPixelRecord* screen, const ShortRect& source,
                         const ShortRect& destination, int16_t mode, const PortRegion* mask) {
  auto transfer = [&](const ShortRect& part) {
    if (IsEmpty(part)) return;
    const ShortRect from = SourceFor(source, destination, part);
    disp::TransferPixels::Call(bitmap, screen, &from, &part, mode, mask);
  };
  ShortPoint mouse;
  GetMouseInPort(mouse);
  const ShortRect cursor{int16_t(mouse.v - 16), int16_t(mouse.h - 16), int16_t(mouse.v + 16), int16_t(mouse.h + 16)};
  const ShortRect under = Intersection(destination, cursor);
  // The cursor is clear of the destination, so one transfer does it all.
  if (IsEmpty(under)) {
    transfer(destination);
    return;
  }
  // The strips above and below take the full width, those at the sides only the height of the
  // cursor area. No pixel is in two parts, which matters because a second XOR would undo the
  // first.
  transfer({destination.top, destination.left, under.top, destination.right});
  transfer({under.bottom, destination.left, destination.bottom, destination.right});
  transfer({under.top, destination.left, under.bottom, under.left});
  transfer({under.top, under.right, under.bottom, destination.right});
  if (!BitsAllClear(*bitmap, SourceFor(source, destination, under))) transfer(under);
}

void XorMaskToScreen(PortPixelRecord* bitmap, const ShortRect* source, const ShortRect* destination,
                     const PortRegion* mask) {
  RoutineEntry();
  // Asking for the button takes the display's input, which may close the
  // window drawn into and dispose of its port: it is asked before the port
  // is looked at, and not again while drawing.
  const bool buttonDown = IsLeftButtonDown();
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr) return;
  for (ScreenDevice* device = FirstScreenDevice(); device != nullptr; device = NextScreenDevice(device)) {
    // Clipping changes the part in place, so the source rectangle is worked out only afterwards
    // and follows the clipped edges.
    ShortRect part = Intersection(*destination, DeviceRectInPort(*device));
    ClipRectToPortRegions(part);
    if (IsEmpty(part)) continue;
    const ShortRect from = SourceFor(*source, *destination, part);
    int16_t mode = kXorMode;
    // Both fields are read before the two-colour case changes them, since the bitmap belongs to
    // the caller.
    const uint16_t savedRowBytes = bitmap->rowBytes;
    ColorTable* const savedTable = bitmap->colorTable;
    if (device->deviceType == kTwoColourDeviceKind) {
      mode = kTwoColourXorMode;
      bitmap->rowBytes |= kPixelRecordFlag;
      bitmap->colorTable = GetStandardColorTable(StandardTable::TwoColour);
    }
    // Its destructor runs at the end of each pass of the loop, so the next device starts from the
    // caller's values again.
    struct Restore {
      PortPixelRecord* bitmap;
      uint16_t rowBytes;
      ColorTable* table;
      ~Restore() {
        bitmap->rowBytes = rowBytes;
        bitmap->colorTable = table;
      }
    } restore{bitmap, savedRowBytes, savedTable};
    if (buttonDown)
      disp::TransferPixels::Call(bitmap, port->pixels, &from, &part, mode, mask);
    else
      CursorAwareTransfer(bitmap, port->pixels, from, part, mode, mask);
  }
}

// Takes shifts from 0 to 7. The & 7 turns the right shift for 0 into 0, which yields b unchanged;
// 0x81 rotated by 1 gives 0x03.
inline uint8_t RotateLeft(uint8_t b, int shift) { return uint8_t((b << shift) | (b >> ((8 - shift) & 7))); }

void AndRowsWithPattern(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t rowBytes,
                        int16_t patternRow, int16_t patternShift, const uint8_t* pattern) {
  RoutineEntry();
  // Works in whole groups of four bytes, and the same row bytes step through source and
  // destination.
  const int bytes = (rowBytes / 4) * 4;
  for (int r = 0; r < rows; ++r, source += rowBytes, destination += rowBytes) {
    // The pattern is tied to coordinates and not to the buffer: row 10 uses pattern byte 2, and a
    // shift of 3 brings the pattern's fourth bit to the first column. The & 7 keeps the phase for
    // negative coordinates too.
    const uint8_t b = RotateLeft(pattern[(patternRow + r) & 7], patternShift & 7);
    for (int i = 0; i < bytes; ++i) destination[i] = uint8_t(source[i] & b);
  }
}

void DrawPatternedMask(PortPixelRecord* mask, PortPixelRecord* band, const uint8_t* patternA, const uint8_t* patternB,
                       uint8_t selector) {
  RoutineEntry();
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr) return;
  const int16_t rowBytes = int16_t(mask->rowBytes & kRowBytesMask);
  // Read once, because the loop rewrites the band's bounds. The band's buffer must hold this many
  // rows at the mask's row bytes.
  const int bandRows = std::min(16, band->bounds.bottom - band->bounds.top);
  if (bandRows <= 0) return;
  const auto* maskBase = static_cast<const uint8_t*>(mask->baseAddress);
  for (int top = mask->bounds.top; top < mask->bounds.bottom; top += bandRows) {
    const int16_t rows = int16_t(std::min(bandRows, mask->bounds.bottom - top));
    // The band takes on the mask's coordinates, so one rectangle can serve as both source and
    // destination below. A mask of 40 rows gives bands of 16, 16 and 8.
    band->bounds = {int16_t(top), mask->bounds.left, int16_t(top + rows), mask->bounds.right};
    const uint8_t saved = core::GetModeFlag::Call();
    core::SetModeFlag::Call(1);
    disp::AndRowsWithPattern::Call(maskBase + size_t(top - mask->bounds.top) * size_t(rowBytes),
                                   static_cast<uint8_t*>(band->baseAddress), rows, rowBytes, int16_t(top),
                                   mask->bounds.left, selector == 0 ? patternA : patternB);
    core::SetModeFlag::Call(saved);
    // Only the columns of the band that hold mask bits are drawn: the
    // transfers take their whole source record each time.
    const uint8_t* bandBits = maskBase + size_t(top - mask->bounds.top) * size_t(rowBytes);
    int first = rowBytes, last = -1;
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < rowBytes; ++b)
        if (bandBits[size_t(r) * size_t(rowBytes) + size_t(b)] != 0) first = std::min(first, b), last = std::max(last, b);
    if (last < 0) continue;
    const ShortRect whole = band->bounds;
    ShortRect rect = whole;
    // Byte positions become columns: with left 10, first 2 and last 4 the rectangle runs from 26
    // to 50. The right edge is held to the bounds because a row's last bytes may reach past them.
    rect.left = int16_t(std::max<int>(whole.left, whole.left + first * 8));
    rect.right = int16_t(std::min<int>(whole.right, whole.left + (last + 1) * 8));
    if (selector == 0) {
      // A copy of the record that points at the mask's own rows, so no pixels are copied. Its GDI
      // fields are cleared first, so that the release below does not act on the mask's objects.
      PortPixelRecord part = *mask;
      ClearPortPixelsGdiFields(&part);
      part.baseAddress = const_cast<uint8_t*>(bandBits);
      part.bounds = whole;
      // Must come before the XOR: with the masked pixels cleared, the XOR lays down the pattern
      // itself instead of inverting what was there.
      disp::TransferPixels::Call(&part, port->pixels, &rect, &rect, kBitClearMode, nullptr);
      ReleasePortPixelsGdiObjects(&part);
    }
    disp::XorMaskToScreen::Call(band, &rect, &rect, nullptr);
  }
}

}  // namespace

void InstallDisplayTransferRoutines() {
  disp::TransferPixels::Install(&TransferPixels);
  disp::TransferMaskedPixels::Install(&TransferMaskedPixels);
  disp::XorMaskToScreen::Install(&XorMaskToScreen);
  disp::AndRowsWithPattern::Install(&AndRowsWithPattern);
  disp::DrawPatternedMask::Install(&DrawPatternedMask);
}
