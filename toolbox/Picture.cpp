/*
 * Draws bitmaps held in picture handles and passes a picture's PostScript comments on to the
 * printer. PictureBytes is the common gate for drawing and for the frame query: it reloads a
 * purged resource and checks the least size before a byte is read. Drawing then checks the bitmap
 * header against the bytes left and gives the pixels to StretchDIBits on the current port's device
 * context. A picture that fails a check is dropped with no error returned.
 */
#include "toolbox/Picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/PortServices.h"
#include "toolbox/ResourceManager.h"

namespace {

// The bytes of a picture handle, read again when a resource was purged.
bool PictureBytes(MemoryHandle& picture, const uint8_t*& bytes, size_t& size) {
  if (picture == nullptr) return false;
  // The handle comes in by reference, so a reload replaces the caller's copy too.
  if (picture->data == nullptr && (picture->flags & kHandleResource)) picture = ReloadPurgedResource(picture);
  if (picture == nullptr || picture->data == nullptr) return false;
  const int32_t n = (picture->flags & kHandleResource) ? GetResourceSizeChecked(picture)
                                                      : GetHandleLogicalSize(picture);
  if (n < kPictureHeaderBytes) return false;
  bytes = HandleData<const uint8_t>(picture);
  size = size_t(n);
  return true;
}

// Low byte first: 0x34, 0x12 gives 0x1234, and a set top bit gives a negative number.
int16_t Word(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }

}  // namespace

MemoryHandle GetPictureResource(int16_t id) { return GetResourceByTypeAndId(FourCC("PICT"), id); }

void DrawPictureInRect(MemoryHandle picture, const ShortRect& rect) { DrawPicturePartInRect(picture, rect, 0, 1); }

void DrawPicturePartInRect(MemoryHandle picture, const ShortRect& rect, int part, int parts) {
  const uint8_t* bytes;
  size_t size;
  if (!PictureBytes(picture, bytes, size)) return;
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels->dc == nullptr) return;
  const size_t dibSize = size - kPictureHeaderBytes;
  if (dibSize < sizeof(BITMAPINFOHEADER)) return;
  const uint8_t* dib = bytes + kPictureHeaderBytes;
  BITMAPINFOHEADER header;
  // The bitmap starts 10 bytes into the data and may be misaligned, so its header is copied out
  // before it is read.
  std::memcpy(&header, dib, sizeof header);
  if (header.biSize != sizeof(BITMAPINFOHEADER)) return;
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biBitCount == 0 || header.biBitCount > 32)
    return;
  const size_t colors = header.biBitCount <= 8 ? size_t(1) << header.biBitCount : 0;
  const size_t tableBytes = colors * 4;
  const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
  // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, which take 8 words or 32 bytes.
  const size_t rowBytes = ((size_t(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  const size_t bitsOffset = sizeof header + tableBytes;
  // The bitmap must lie wholly inside the picture's data.
  if (bitsOffset > dibSize || rowBytes * size_t(height) > dibSize - bitsOffset) return;
  // Header and colours on an aligned copy; the table always has 2^depth entries.
  std::vector<uint32_t> info((bitsOffset + 3) / 4);
  std::memcpy(info.data(), dib, bitsOffset);
  // Zero makes GDI count the full table for the depth, matching bitsOffset.
  reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biClrUsed = 0;
  if (parts < 1 || part < 0 || part >= parts) return;
  // The division drops a remainder: 100 pixels in 3 parts gives 33 each, and the last column is
  // not drawn.
  const int width = header.biWidth / parts;
  StretchDIBits(port->pixels->dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                part * width, 0, width, int(height), dib + bitsOffset,
                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
}

void GetPictureInfo(MemoryHandle picture, PictureInfo& info) {
  info = PictureInfo{};
  const uint8_t* bytes;
  size_t size;
  if (!PictureBytes(picture, bytes, size)) return;
  info.frame = {Word(bytes + 2), Word(bytes + 4), Word(bytes + 6), Word(bytes + 8)};
}

int32_t HandlePictureComment(int16_t kind, int32_t length, MemoryHandle data) {
  auto& services = DrawingPortServices();
  HDC printer = services.printerDC ? services.printerDC() : nullptr;
  // Gives back the hook's positive result, otherwise the last error code; without a hook it gives
  // 0.
  auto send = [&](const void* buffer, int size) -> int32_t {
    if (!services.postScriptEscape) return 0;
    const int result = services.postScriptEscape(printer, buffer, size);
    return result > 0 ? result : int32_t(GetLastError());
  };
  if (kind == kPostScriptScaleComment) {
    char text[80];
    const int n = std::snprintf(text, sizeof text, "  %d 72 div %d 72 div scale\n",
                                GetDeviceCaps(printer, LOGPIXELSX), GetDeviceCaps(printer, LOGPIXELSY));
    // The count of the text behind the two leading spaces is written over them, low byte first; at
    // 600 dots per inch both ways n is 30 and the count 28.
    const uint16_t count = uint16_t(n - 2);
    text[0] = char(count & 0xFF);
    text[1] = char(count >> 8);
    return send(text, n - 2);
  }
  if (kind == kPostScriptDataComment) {
    // Never more than the data handle holds.
    int32_t n = length < 0 ? 0 : length;
    if (data != nullptr && data->data != nullptr) n = std::min(n, GetHandleLogicalSize(data));
    else n = 0;
    // Two bytes more than the data, for the length prefix; with no data a zero count alone is
    // sent.
    MemoryHandle copy = NewMemoryHandle(n + 2);
    if (copy == nullptr) return 0;
    auto* out = HandleData<uint8_t>(copy);
    out[0] = uint8_t(n & 0xFF);
    out[1] = uint8_t((n >> 8) & 0xFF);
    if (n > 0) std::memcpy(out + 2, data->data, size_t(n));
    const int32_t result = send(out, n + 2);
    DisposeMemoryHandle(copy);
    return result;
  }
  // Other comment kinds send nothing and are returned as they came.
  return kind;
}
