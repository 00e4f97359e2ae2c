#pragma once
// The geometric effects that come with the program, each the effect of one
// module (PinchModule.cpp ...); they read anywhere in the area they filter,
// so each renders the whole area at once, and they move the layer's
// transparency with its colours.
#include "plugins/bundled/effects/EffectModule.h"

namespace effects {

// Settings: amount (-100..100 %).
const Effect& PinchEffect();
// Settings: amount (-999..999 %), size (small, medium, large).
const Effect& RippleEffect();
// Settings: the curve's moves at the top, a quarter down, halfway, three
// quarters down and at the foot (-100..100 % of half the width), and the
// undefined areas (wrap around, repeat edge pixels).
const Effect& ShearEffect();
// Settings: amount (-100..100 %), mode (normal, horizontal only, vertical only).
const Effect& SpherizeEffect();
// Settings: angle (-999..999 degrees).
const Effect& TwirlEffect();
// Settings: amount (-100..100), ridges (1..20), style (pond ripples, out from center).
const Effect& ZigZagEffect();
// Settings: amount (1..100), method (spin, zoom), quality (draft, good,
// best), the centre across and down (0..100 % of the width and height).
const Effect& RadialBlurEffect();
// Settings: method (wind, blast, stagger), direction (from the right, from the left).
const Effect& WindEffect();

}  // namespace effects
