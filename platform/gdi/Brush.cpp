/*
 * Creates brushes and hands them to the handle table, which takes ownership and gives back the
 * handle. Pattern cells are copied out of the bitmap or DIB while the brush is built, so the brush
 * keeps no link to its source. How a cell becomes a surface colour is left to painting time,
 * guided by the kind stored in cells.
 */
#include "platform/gdi/Brush.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDib.h"

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_unique<Brush>();
  brush->color = color;
  return static_cast<HBRUSH>(GdiHandleTable::Add(std::move(brush)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Bitmap* source = BitmapFromHandle(bitmap);
  if (source == nullptr) return nullptr;
  auto brush = std::make_unique<Brush>();
  brush->style = BS_PATTERN;
  brush->cells = source->IsMonochrome() ? Brush::Cells::Monochrome : Brush::Cells::Colours;
  brush->patternWidth = source->Width();
  brush->patternHeight = source->Height();
  brush->pattern.reserve(size_t(source->Width()) * size_t(source->Height()));
  for (int y = 0; y < source->Height(); ++y)
    for (int x = 0; x < source->Width(); ++x) {
      const uint32_t p = source->Pixel(x, y);
      // Any nonzero monochrome pixel is stored as 1, since the cell is a flag here and not a
      // colour.
      brush->pattern.push_back(source->IsMonochrome() ? (p ? 1u : 0u) : p);
    }
  return static_cast<HBRUSH>(GdiHandleTable::Add(std::move(brush)));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  DibLayout layout;
  // The bits of a packed DIB follow its header and colour table: a 40-byte header and 64 bytes of
  // table put them at offset 104.
  if (!ReadDibLayout(packedDib, usage, layout)) return nullptr;
  const auto* bits =
      static_cast<const uint8_t*>(packedDib) + layout.header.biSize + layout.colorTableBytes;
  DecodedDib dib;
  if (!DecodeDib(packedDib, bits, usage, dib)) return nullptr;
  auto brush = std::make_unique<Brush>();
  brush->style = BS_DIBPATTERN;
  brush->cells = dib.indices ? Brush::Cells::PaletteIndex : Brush::Cells::Colours;
  brush->patternWidth = dib.width;
  brush->patternHeight = dib.height;
  brush->pattern = std::move(dib.pixels);
  return static_cast<HBRUSH>(GdiHandleTable::Add(std::move(brush)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logical) {
  if (logical == nullptr) return nullptr;
  switch (logical->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(logical->lbColor);
    case BS_NULL: {
      auto brush = std::make_unique<Brush>();
      brush->style = BS_NULL;
      return static_cast<HBRUSH>(GdiHandleTable::Add(std::move(brush)));
    }
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(logical->lbHatch));
    case BS_DIBPATTERNPT:
      // For this style lbHatch holds the address of the DIB and the low word of lbColor its usage.
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(logical->lbHatch),
                                     UINT(logical->lbColor & 0xFFFF));
    default: return nullptr;
  }
}
