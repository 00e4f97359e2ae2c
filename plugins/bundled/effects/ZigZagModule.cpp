// The ZigZag module. Ripples around the centre, like rings on a pond.
#include "plugins/bundled/effects/GeometricEffects.h"

EFFECT_MODULE_ENTRY(ZigZagEntry, effects::ZigZagEffect())
