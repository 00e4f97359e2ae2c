// The Pinch module. The middle squeezed towards the centre or bulging out.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(PinchEntry, effects::PinchEffect())
