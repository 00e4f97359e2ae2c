#pragma once
// Logical palettes and the system palette of a palette display.
#include <array>
#include <vector>

#include "platform/gdi/GdiObject.h"

class Palette : public GdiObject {
 public:
  static constexpr GdiKind kKind = GdiKind::Palette;
  Palette() : GdiObject(kKind) {}
  std::vector<PALETTEENTRY> entries;
};

// The 20 colours a palette display keeps for itself: 10 at each end.
const std::array<PALETTEENTRY, 20>& StaticSystemColors();
// The system palette as last realised (256 entries).
const std::array<PALETTEENTRY, 256>& SystemPaletteEntries();
// Back to the start-up system palette and SYSPAL_STATIC (tests, screen reset).
void ResetSystemPalette();
Palette* PaletteFromHandle(HPALETTE palette);
