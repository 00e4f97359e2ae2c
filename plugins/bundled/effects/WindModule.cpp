// The Wind module. Streaks of the lighter colours blown along the rows.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(WindEntry, effects::WindEffect())
