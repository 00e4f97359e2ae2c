#pragma once
// The cell, tone and art effects that come with the program, each the
// effect of one module (CrystallizeModule.cpp ...); the tests render them
// directly as well.
#include "plugins/bundled/effects/EffectModule.h"

namespace effects {

// Cells of one colour, each the mean of its pixels, around random seeds
// one cell size apart. Settings: cell size.
const Effect& CrystallizeEffect();
// Every sample at its channel's extremes by random thresholds of one of ten
// grains (dots, lines, strokes). Settings: type.
const Effect& MezzotintEffect();
// Dots of the picture's colour on the background colour. Settings: cell size.
const Effect& PointillizeEffect();
// Automatic levels of each channel and a gentle sharpen. No settings.
const Effect& AutoFixEffect();
// Drawings in the foreground colour on the background colour. Settings:
// Charcoal: thickness, detail, light/dark balance; Chalk: charcoal area,
// chalk area, stroke pressure; Sketch: stroke length, light/dark balance,
// stroke direction; Stamp: light/dark balance, smoothness.
const Effect& CharcoalEffect();
const Effect& ChalkEffect();
const Effect& SketchEffect();
const Effect& StampEffect();
// Paintings in the photo's colours. Settings: Watercolor: brush detail,
// shadow intensity, texture; Fresco: brush size, brush detail, texture.
const Effect& WatercolorEffect();
const Effect& FrescoEffect();

}  // namespace effects
