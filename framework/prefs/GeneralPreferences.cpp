#include "framework/prefs/GeneralPreferences.h"

PreferencesRecord& CurrentPreferences() {
  static PreferencesRecord record;
  return record;
}

double PointsPerInch() { return CurrentPreferences().traditionalPoints == 1 ? 72.27 : 72.0; }
