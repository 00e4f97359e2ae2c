#pragma once
// A flat document rendered as one of the Windows clipboard formats: a packed
// DIB (CF_DIB: 1 bit for bitmaps, 8-bit grey, 4 or 8 bits of the document's
// distinct colours for indexed documents, 24 bits for RGB, CMYK and Lab), a
// bitmap of the screen's depth (CF_BITMAP) or the screen's palette
// (CF_PALETTE). The clipboard, drag and drop and the object server's data
// object ask for them by number.
#include <array>
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "platform/kernel/GlobalMemory.h"
#include "toolbox/Fixed.h"

class TImageDocument;

// A packed DIB larger than this is not made (memory full), unless it is made
// for another program on the desktop: that one only has to fit a BMP file's
// 32-bit size and the memory.
constexpr int64_t kLargestClipboardDIB = 16711679;
constexpr int64_t kLargestDesktopDIB = int64_t(UINT32_MAX) - 14;
// The widest bitmap rendered for the screen.
constexpr int32_t kWidestClipboardBitmap = 8192;

struct ClipboardRenderer {
  TImageDocument* document = nullptr;
  int16_t height = 0;
  int16_t width = 0;
  Fixed resolution = 0;
  // 1, 4, 8 or 24; a palette of up to 256 red, green, blue entries and, for
  // an indexed document, the output index of each document index.
  int16_t bitsPerPixel = 0;
  std::array<uint8_t, 768> palette{};
  int16_t paletteLength = 0;
  std::array<uint8_t, 256> indexMap{};
  // Planes x bits per pixel of the screen; 16 and 32 count as 24.
  int16_t screenDepth = 0;
  // The largest packed DIB made (kLargestDesktopDIB for the desktop).
  int64_t largestDib = kLargestClipboardDIB;
  BITMAPINFOHEADER header{};
  int32_t rowBytes = 0;
  // What the rendering made.
  HGLOBAL dib = nullptr;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HPALETTE screenPalette = nullptr;

  void Clear() { *this = ClipboardRenderer(); }
};

// CF_DIB (8): a global memory block; CF_BITMAP (2): a bitmap; CF_PALETTE
// (9): a logical palette, null on screens without palettes; null for other
// formats. The caller owns what it gets. Raises memory full (-108) when
// the DIB would pass its size limit or a block or GDI object cannot be made.
HANDLE RenderImageForClipboard(ClipboardRenderer& renderer, TImageDocument& document, UINT format);
