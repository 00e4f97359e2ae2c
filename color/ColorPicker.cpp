/*
 * Runs one of two colour pickers, chosen by the preferences unless the caller forces the system's,
 * and reports whether the user confirmed.
 */
#include "color/ColorPicker.h"

#include "color/CubeDialog.h"
#include "framework/prefs/GeneralPreferences.h"
#include "toolbox/ColorConversion.h"
#include "toolbox/ProgressPolling.h"

namespace {
constexpr int16_t kProgramsPicker = 1;
}  // namespace

bool RunColorPicker(const std::string& prompt, TColorValue& colour, TView*, bool forceSystem) {
  if (!forceSystem && CurrentPreferences().colourPicker == kProgramsPicker) {
    PollEventsAndCheckCancel(false);
    return AskColorAndCaption(colour, prompt);
  }
  // The system dialog knows only RGB, so it starts from the displayed colour. Storing its answer
  // unasked would turn an untouched HSB or gray value into RGB, hence the comparison below.
  const Rgb16 shown = colour.GetDisplayRGB16();
  Rgb48Color chosen{};
  if (!RunSystemColorDialog(prompt.c_str(), {shown.r, shown.g, shown.b}, chosen)) return false;
  // The dialog answers 8-bit levels: compare those.
  if ((chosen.red >> 8) != (shown.r >> 8) || (chosen.green >> 8) != (shown.g >> 8) ||
      (chosen.blue >> 8) != (shown.b >> 8))
    colour.SetRGB16({chosen.red, chosen.green, chosen.blue});
  return true;
}
