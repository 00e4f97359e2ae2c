#pragma once
// The table of UI bitmaps: 154 entries (1 to 153 used), filled from an
// RCDATA table of the second resource library that names, per entry, a mask
// and a bitmap for each kind of screen; DIB helpers.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "platform/kernel/Module.h"

constexpr int kUIBitmapCount = 154;
constexpr int kUIBitmapTableId = 8001;
constexpr uint16_t kUIBitmapHeld = 0x1;
constexpr uint16_t kUIBitmapMaskHeld = 0x2;
constexpr uint16_t kUIBitmapThroughPalette = 0x4;

void LoadUIBitmapTable(HMODULE library, int id);
void FreeUIBitmapTable();
// height << 16 | width; 0 for an index outside 1 to 153 or no bitmap.
int32_t GetUIBitmapSize(int index);
// A raster operation of 0 means the default (SRCAND over a mask, else SRCCOPY).
int32_t DrawUIBitmap(int index, HDC dc, int x, int y, DWORD rop, bool masked);

// Colours of a DIB header and the bytes of its colour table (3 a colour for
// the 12-byte core header, else 4).
int DibColorCount(const void* header);
int DibColorTableBytes(const void* header);
// A screen-compatible bitmap of a packed DIB, filled in bands of at most
// 65,536 bytes of rows; null for a DIB that does not hold together.
HBITMAP DibToBitmap(const void* packedDib, size_t size, HPALETTE palette);
// A bitmap resource of the library made for the screen; null when missing.
HBITMAP LoadBitmapForDisplay(HMODULE library, int id, HPALETTE palette);
