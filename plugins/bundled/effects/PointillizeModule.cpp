// The Pointillize module: dots of the picture's colour on the background colour.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(PointillizeEntry, effects::PointillizeEffect())
