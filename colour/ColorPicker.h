#pragma once
// Choosing one colour in a dialog.
#include <string>

#include "colour/ColorValue.h"

class TView;

// Poses the colour dialog on the colour. Confirmed: true, and the colour
// takes the chosen one when it was moved (an unmoved HSB or gray value stays
// as it was). Cancelled: false, the colour unchanged.
bool RunColorPicker(const std::string& prompt, TColorValue& colour, TView* owner, bool forceSystem);
