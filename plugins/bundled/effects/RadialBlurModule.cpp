// The Radial Blur module. Blurred along circles about a centre, or out from it.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(RadialBlurEntry, effects::RadialBlurEffect())
