/*
 * Opens the system colour dialog on the colour's display levels and writes the answer back only
 * when the high byte of one of the three levels differs.
 */
#include "colour/ColorPicker.h"

#include "toolbox/ColorConversion.h"

bool RunColorPicker(const std::string& prompt, TColorValue& colour, TView*, bool) {
  const Rgb16 shown = colour.GetDisplayRGB16();
  Rgb48Color chosen{};
  if (!RunSystemColorDialog(prompt.c_str(), {shown.r, shown.g, shown.b}, chosen)) return false;
  // The dialog answers 8-bit levels: compare those.
  if ((chosen.red >> 8) != (shown.r >> 8) || (chosen.green >> 8) != (shown.g >> 8) ||
      (chosen.blue >> 8) != (shown.b >> 8))
    colour.SetRGB16({chosen.red, chosen.green, chosen.blue});
  return true;
}
