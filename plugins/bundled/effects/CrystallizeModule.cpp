// The Crystallize module: cells of one colour around random seeds.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(CrystallizeEntry, effects::CrystallizeEffect())
