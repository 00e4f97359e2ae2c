// The Spherize module. The picture seen through a glass sphere or cylinder.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(SpherizeEntry, effects::SpherizeEffect())
