#pragma once
// Reading device-independent bitmaps (header, colour table, bits) as handed
// to StretchDIBits and CreateDIBPatternBrushPt.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiTypes.h"

struct DecodedDib {
  int width = 0;
  int height = 0;
  // Rows top to bottom: 0x00RRGGBB, or palette indices when `indices`.
  std::vector<uint32_t> pixels;
  bool indices = false;
};

// Header fields checked and the sizes of the parts; false for a header this
// platform does not read (bad size, depth, compression or dimensions).
struct DibLayout {
  BITMAPINFOHEADER header{};
  size_t colorTableBytes = 0;  // behind the header; the bits follow
  // Where the bit-field masks lie, from the header's start: inside a header
  // large enough to hold them, else in the 12 bytes behind it.
  size_t masksOffset = 0;
  size_t colorCount = 0;
  size_t rowBytes = 0;
  size_t bitsBytes = 0;
  bool topDown = false;
};
bool ReadDibLayout(const void* info, UINT usage, DibLayout& layout);
// The red, green and blue masks of a 16- or 32-bit image: the bit fields the
// layout names, else the plain ones (5-5-5, or 8-8-8).
void ReadDibMasks(const void* info, const DibLayout& layout, uint32_t masks[3]);
// Decodes the whole image. info points to the header; bits to
// the pixel rows.
bool DecodeDib(const void* info, const void* bits, UINT usage, DecodedDib& out);
