#pragma once
// The preference unit 'scrn': the screens new documents print with (the
// single-screen settings, the process-colour set and the alternate set) and
// the last printer resolution and frequency asked for automatic screens.
#include <cstdint>

#include "color/HalftoneScreen.h"
#include "framework/prefs/PrefsUnit.h"

struct HalftonePrefs {
  THalftoneScreenSpec single;
  TScreenSet process{false};
  TScreenSet alternate{true};
  Fixed autoResolution = 2400 << 16;
  int16_t autoResolutionUnit = 1;
  Fixed autoFrequency = 133 << 16;
  int16_t autoFrequencyUnit = kLinesPerInch;
};

class THalftonePrefsUnit final : public TPrefsUnit {
 public:
  THalftonePrefsUnit();
  // A damaged block leaves the defaults.
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  HalftonePrefs& Settings() { return settings_; }

 private:
  HalftonePrefs settings_;
};

THalftonePrefsUnit& HalftonePrefsUnit();
