// The Ripple module. The picture moved along sine waves, as on rippling water.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(RippleEntry, effects::RippleEffect())
