// The Stamp module: a rubber stamp print in the paint colours.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(StampEntry, effects::StampEffect())
