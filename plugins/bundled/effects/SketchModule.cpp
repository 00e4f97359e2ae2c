// The Sketch module: a pencil sketch in the paint colours.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(SketchEntry, effects::SketchEffect())
