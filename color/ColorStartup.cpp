#include "color/ColorStartup.h"

#include "color/ColorRamps.h"
#include "color/ColorTables.h"
#include "color/FBSelector.h"
#include "color/HalftonePrefs.h"
#include "color/HalftoneScreen.h"
#include "color/HSxPixels.h"
#include "color/InkSetup.h"
#include "color/MonitorCalibration.h"
#include "color/MonitorUnit.h"
#include "color/PaintColorUnit.h"
#include "color/SliderBack.h"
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
  // Pixels pass through the monitor tables on their way to the screen while
  // the monitor set-up makes them anything but the identity.
  TheDisplayRoutines().displayAdjustmentOn = [] { return MonitorTablesNotIdentity(); };
}
