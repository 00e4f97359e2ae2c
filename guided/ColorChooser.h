#pragma once
// The guided colour chooser: a small window of swatches that opens under the
// mouse when a colour button (or Background Color) is clicked, and waits
// until a swatch is chosen or the window is closed.
#include <cstdint>

#include "color/ColorValue.h"

class TVXSwatchesPanel;

constexpr int16_t kColorChooserWindowView = 10003;
constexpr int16_t kColorChooserPanelView = 10021;
constexpr int16_t kColorChooserTitle = 3;

// Runs the chooser: true when a colour was chosen (then in colour; else its
// space is -1). Mode 1: the swatches answer as in the Swatches palette;
// mode 0: a swatch under the mouse becomes the foreground colour at once.
// With a chooser open already, that one only comes forward again.
bool RunColorChooser(TColorValue& colour, uint8_t mode);
// The chooser waiting now (none).
TVXSwatchesPanel* OpenColorChooser();
// The engine's colour picker picked a colour while a chooser waits: the
// chooser takes it and stops waiting.
void CommitPendingPickerColor();
