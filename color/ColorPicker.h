#pragma once
// Choosing one colour in a dialog.
#include <string>

#include "color/ColorValue.h"

class TView;

// Poses the program's picker on the colour when the preferences choose it
// and the system's dialog is not forced, else the system's colour dialog.
// Confirmed: true, and the colour takes the chosen one when it was moved (an
// unmoved HSB or gray value stays as it was). Cancelled: false, the colour
// unchanged.
bool RunColorPicker(const std::string& prompt, TColorValue& colour, TView* owner, bool forceSystem);
