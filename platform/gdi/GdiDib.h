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
  size_t colorCount = 0;
  size_t rowBytes = 0;
  size_t bitsBytes = 0;
  bool topDown = false;
};
bool ReadDibLayout(const void* info, UINT usage, DibLayout& layout);
// Decodes the whole image. info points to the header; bits to
// the pixel rows.
bool DecodeDib(const void* info, const void* bits, UINT usage, DecodedDib& out);
