// The Twirl module. The middle turned, more the nearer the centre.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(TwirlEntry, effects::TwirlEffect())
