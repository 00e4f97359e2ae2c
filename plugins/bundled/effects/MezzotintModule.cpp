// The Mezzotint module: dots, lines or strokes of each channel's extremes.
#include "plugins/bundled/effects/BundledEffects.h"

EFFECT_MODULE_ENTRY(MezzotintEntry, effects::MezzotintEffect())
