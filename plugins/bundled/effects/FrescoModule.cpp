// The Fresco module: a fresco painting.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(FrescoEntry, effects::FrescoEffect())
