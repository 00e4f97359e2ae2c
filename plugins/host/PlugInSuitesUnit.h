#pragma once
// Setting up the host's suites when the preference units start: the
// platform data is made, every suite of the host record is filled and the
// host record's procedures are noted; at the end the platform data goes.
#include "framework/prefs/PrefsUnit.h"

class PlugInSuitesUnit final : public TInitTermPrefsUnit {
 public:
  PlugInSuitesUnit();
  void Init() override;
  void Terminate() override;
};
PlugInSuitesUnit& ThePlugInSuitesUnit();

// The platform data the kinds put in their parameter blocks: the address of
// a locked, zero-initialised global block holding the main frame window's
// handle (pointer-wide); none when it could not be made.
void* AllocateMainWindowHolder();
void FreeMainWindowHolder();
void* PlatformData();

// Fills the suites and notes the procedures (the unit's Init; tests call it
// without a program around).
void SetUpPlugInSuites();
