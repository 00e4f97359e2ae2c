// The Auto Fix module: automatic levels and a gentle sharpen.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(AutoFixEntry, effects::AutoFixEffect())
