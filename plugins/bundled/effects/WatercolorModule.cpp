// The Watercolor module: a watercolour painting.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(WatercolorEntry, effects::WatercolorEffect())
