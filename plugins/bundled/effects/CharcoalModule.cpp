// The Charcoal module: a charcoal drawing in the paint colours.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(CharcoalEntry, effects::CharcoalEffect())
