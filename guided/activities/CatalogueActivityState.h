#pragma once
// What an activity of the catalogue keeps beside its step model, and what
// its step buttons' actions change: the command number its next resize
// carries, whether a photo was held, and the sign's type settings.
#include <cstdint>

#include "tools/TypeSettings.h"

struct CatalogueActivityState {
  // The number the next resize of the photo carries (Photo Size: 1030).
  int32_t transformCommand = 1030;
  bool holdPhotoUsed = false;
  TypeSettingsRecord typeSettings;
};
