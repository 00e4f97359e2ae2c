/*
 * Keeps the single shared settings object, built with defaults on first use.
 */
#include "operations/modes/ModeConversionSettings.h"

ModeConversionSettings& RememberedModeConversion() {
  static ModeConversionSettings settings;
  return settings;
}
