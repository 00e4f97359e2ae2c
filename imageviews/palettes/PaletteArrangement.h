#pragma once
// The standard palettes' default grouping and places, and taking a panel out
// of its palette.
#include <cstdint>

class TPalettePanel;

// The show commands of the standard panels.
enum : int32_t {
  kShowBrushesCommand = 1025,
  kShowPickerCommand = 1046,
  kShowInfoCommand = 1055,
  kShowLayersCommand = 1098,
  kShowToolOptionsCommand = 1111,
  kShowScratchCommand = 1112,
  kShowSwatchesCommand = 1119,
  kShowCommandsCommand = 1122,
};

// The panel leaves its palette, which is hidden at its base size and, when
// it became empty, closed and freed. Answers whether the palette was shown.
bool DetachPanelFromPalette(TPalettePanel* panel);
// Groups the standard panels into their palettes (taking them out of their
// palettes first when asked) and, when some panel had to join a palette,
// places the palettes around the edges of the main window's client area.
// Palettes that are shown keep their places; none is shown.
void ResetPaletteLocations(bool detachFirst);
