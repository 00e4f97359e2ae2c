/*
 * Runs the colour parts' set-up calls in a fixed order, registers the view classes by name and
 * fills the hslToRgb cell of the display routines. That cell's last two arguments are dropped; the
 * pixels, their count and the mode go on to ConvertHSxPixelsToRGB.
 */
#include "colour/ColourStartup.h"

#include "colour/ColourRamps.h"
#include "colour/FBSelector.h"
#include "colour/HalftonePrefs.h"
#include "colour/HalftoneScreen.h"
#include "colour/HSxPixels.h"
#include "colour/InkSetup.h"
#include "colour/MonitorCalibration.h"
#include "colour/MonitorUnit.h"
#include "colour/PaintColorUnit.h"
#include "colour/SliderBack.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/DisplayConversion.h"

void InstallColourSetup() {
  MonitorUnit();
  ColorSetupUnit();
  PaintColorUnit();
  InstallScreenRoutines();
  HalftonePrefsUnit();
  InstallMonitorRoutines();
  RegisterFBSelector();
  RegisterColourRamps();
  RegisterObjectClass<TSliderBack>("TSliderBack");
  // HSL and HSB pixels become RGB before they are made ready for the screen.
  TheDisplayRoutines().hslToRgb = [](uint8_t* pixels, int32_t count, int16_t mode, int32_t, int32_t) {
    ConvertHSxPixelsToRGB(pixels, count, mode);
  };
}
