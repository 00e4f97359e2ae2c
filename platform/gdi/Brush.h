#pragma once
// Brushes: solid, hollow, and pattern brushes from a bitmap or a DIB.
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiObject.h"

class Brush : public GdiObject {
 public:
  static constexpr GdiKind kKind = GdiKind::Brush;
  // How a pattern cell is coloured when the brush is used.
  enum class Cells {
    None,          // solid or hollow
    Monochrome,    // 0: the text colour of the device context, 1: its background colour
    Colours,       // 0x00RRGGBB
    PaletteIndex,  // index into the palette selected in the device context
  };
  Brush() : GdiObject(kKind) {}

  UINT style = BS_SOLID;
  COLORREF color = 0;
  Cells cells = Cells::None;
  int patternWidth = 0;
  int patternHeight = 0;
  std::vector<uint32_t> pattern;  // rows top to bottom
};
