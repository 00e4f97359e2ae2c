#include "colour/ColourStartup.h"

#include "colour/FBSelector.h"
#include "colour/HalftonePrefs.h"
#include "colour/HalftoneScreen.h"
#include "colour/InkSetup.h"
#include "colour/MonitorCalibration.h"
#include "colour/MonitorUnit.h"
#include "colour/PaintColorUnit.h"

void InstallColourSetup() {
  MonitorUnit();
  ColorSetupUnit();
  PaintColorUnit();
  InstallScreenRoutines();
  HalftonePrefsUnit();
  InstallMonitorRoutines();
  RegisterFBSelector();
}
