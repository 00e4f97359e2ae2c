// The Shear module. The rows moved sideways along a curve.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(ShearEntry, effects::ShearEffect())
