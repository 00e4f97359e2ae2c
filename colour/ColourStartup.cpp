#include "colour/ColourStartup.h"

#include "colour/ColourRamps.h"
#include "colour/FBSelector.h"
#include "colour/HalftonePrefs.h"
#include "colour/HalftoneScreen.h"
#include "colour/InkSetup.h"
#include "colour/MonitorCalibration.h"
#include "colour/MonitorUnit.h"
#include "colour/PaintColorUnit.h"
#include "colour/SliderBack.h"
#include "framework/views/ClassRegistry.h"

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
}
