/*
 * Creates and disposes of drawing ports that draw into a bitmap in memory, and copies pixels
 * between that bitmap and an optional buffer. NewOffscreenPort builds the port, its device context
 * and the bitmap, but no buffer; AllocateOffscreenPixels must add one before the read and write
 * functions do anything. Reading goes from bitmap to buffer, writing from buffer to bitmap, and
 * both take their sizes from the port's pixel record. Origin changes act on the current port, so
 * they switch ports briefly and then switch back.
 */
#include "toolbox/OffscreenPort.h"

#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/RectPainting.h"
#include "toolbox/DitherFill.h"
#include "toolbox/Memory.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PixelTransfer.h"

int16_t NewOffscreenPort(DrawingPort*& out, int16_t depth, const ShortRect& rect, ColorTable* table) {
  out = nullptr;
  const int16_t pixelSize = depth == 0 ? DisplayDepth() : depth;
  DrawingPort* port = NewPortForWindow(nullptr, rect, "", 0, 0);
  if (port == nullptr) return -1;
  PortPixelRecord* pixels = port->pixels;
  const int width = rect.right - rect.left;
  pixels->rowBytes = PortRowBytes(width, pixelSize);
  pixels->pixelSize = pixels->componentSize = pixelSize;
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(display);
  if (memory == nullptr) {
    DeleteDC(display);
    DisposePort(port);
    return -1;
  }
  pixels->dc = memory;
  pixels->dcKept = 1;
  // Taken from the row bytes rather than the rectangle, so padding counts as pixels: a row of 104
  // bytes is 104 pixels wide at 8 bits and 832 at 1 bit.
  const int bitmapWidth = (pixels->rowBytes & kRowBytesMask) * 8 / pixelSize;
  const int bitmapHeight = pixels->bounds.bottom - pixels->bounds.top;
  HBITMAP bitmap = pixelSize < 2 ? CreateBitmap(bitmapWidth, bitmapHeight, 1, 1, nullptr)
                                 : CreateCompatibleBitmap(display, bitmapWidth, bitmapHeight);
  DeleteDC(display);
  if (bitmap == nullptr) {
    DeleteDC(memory);
    // Cleared so that DisposePort does not find a context that is already deleted.
    pixels->dc = nullptr;
    pixels->dcKept = 0;
    DisposePort(port);
    return -1;
  }
  // The displaced object is kept because it must be selected back before the bitmap can be
  // deleted.
  pixels->displacedObject = SelectObject(memory, bitmap);
  pixels->bitmap = bitmap;
  pixels->bitmapWidth = int16_t(bitmapWidth);
  pixels->bitmapHeight = int16_t(bitmapHeight);
  pixels->bitmapDepth = pixelSize;
  // Makes the rectangle's top left corner pixel (0, 0) of the bitmap: with left at 10, drawing at
  // x = 10 lands in column 0. The fill below relies on this.
  SetWindowOrgEx(memory, rect.left, rect.top, nullptr);
  DrawingPort* previous = GetCurrentPort();
  SetCurrentPort(port);
  SetPortOrigin(rect.left, rect.top);
  const RECT all{rect.left, rect.top, rect.right, rect.bottom};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetCurrentPort(previous);
  pixels->baseAddress = nullptr;
  if (table != nullptr) {
    pixels->palette = NewGdiPaletteFromColorTable(table);
    pixels->colorTable = table;
    if (pixels->palette == nullptr) {
      // The table belongs to the caller, so it is detached before the port is disposed of.
      pixels->colorTable = nullptr;
      DisposePort(port);  // selects back and deletes the bitmap and context
      return -1;
    }
    if (DisplayDepth() <= 8) SelectPalette(memory, pixels->palette, FALSE);
  } else {
    if (AppPalette() != nullptr) SelectPalette(memory, AppPalette(), TRUE);
    pixels->colorTable = SystemColorTable();
  }
  // Set only on full success; on each failure the caller's pointer stays null.
  out = port;
  return 0;
}

void DisposeOffscreenPort(DrawingPort* port) {
  if (port == nullptr) return;
  // The buffer goes first, since it is reached only through the port's pixel record.
  if (port->pixels != nullptr && port->pixels->baseAddress != nullptr) {
    DisposeMemoryBlock(port->pixels->baseAddress);
    port->pixels->baseAddress = nullptr;
  }
  DisposePort(port);
}

void AllocateOffscreenPixels(DrawingPort* port) {
  PortPixelRecord* pixels = port->pixels;
  const int32_t rows = pixels->bounds.bottom - pixels->bounds.top;
  const int32_t rowBytes = pixels->rowBytes & kRowBytesMask;
  // The old buffer is dropped without copying, so its pixels are lost unless written to the bitmap
  // beforehand.
  if (pixels->baseAddress != nullptr) DisposeMemoryBlock(pixels->baseAddress);
  pixels->baseAddress = NewMemoryBlock(rows * rowBytes);
  pixels->bitmapWidth = int16_t(rowBytes * 8 / pixels->pixelSize);
  pixels->bitmapHeight = int16_t(rows);
  pixels->bitmapDepth = pixels->pixelSize;
}

void ReadPortBitmapBits(DrawingPort* port) {
  PortPixelRecord* pixels = port->pixels;
  if (pixels->baseAddress == nullptr || pixels->bitmap == nullptr) return;
  // The buffer must hold row bytes times bitmap height; 104 bytes by 50 rows copies 5,200.
  GetBitmapBits(pixels->bitmap, LONG(pixels->rowBytes & kRowBytesMask) * pixels->bitmapHeight, pixels->baseAddress);
}

void WritePortBitmapBits(DrawingPort* port) {
  PortPixelRecord* pixels = port->pixels;
  if (pixels->baseAddress == nullptr || pixels->bitmap == nullptr) return;
  SetBitmapBits(pixels->bitmap, DWORD(pixels->rowBytes & kRowBytesMask) * DWORD(pixels->bitmapHeight),
                pixels->baseAddress);
}

void ReadCurrentPortBits(DrawingPort*& out) {
  out = GetCurrentPort();
  if (out != nullptr) ReadPortBitmapBits(out);
}

// Saves the current port's bitmap to its buffer, then loads the given port's bitmap from its own
// buffer and leaves that port current. The former port is not restored.
void SyncOffscreenPortBits(DrawingPort* port) {
  DrawingPort* current = nullptr;
  ReadCurrentPortBits(current);
  WritePortBitmapBits(port);
  SetCurrentPort(port);
}

void SetOriginInPort(DrawingPort* port, int16_t h, int16_t v) {
  DrawingPort* previous = GetCurrentPort();
  SetCurrentPort(port);
  SetPortOrigin(h, v);
  SetCurrentPort(previous);
}

void ShutdownDrawing() {
  // Raised first, so that the releases that follow run with the flag already set.
  SetDrawingShuttingDown(true);
  ReleaseTransferPixelRecord();
  ReleaseColorTile();
  ShutdownAppPalettes();
  ShutdownDrawingPortCore();
}
