// The Chalk module: a chalk and charcoal drawing in the paint colours.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(ChalkEntry, effects::ChalkEffect())
