#pragma once
// The guided Drop Shadow dialog: the opacity, colour, distance and direction
// of a shadow, remembered between runs, then the Drop Shadow command.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "toolbox/LongRect.h"

inline constexpr int16_t kDropShadowDialogView = 10200;

class TVXDropShadowDialog : public TTGDialog {};

// The shadow's distance in pixels for the choice (1 small, 2 medium,
// anything else large) at the resolution (16.16 pixels per inch).
int32_t DropShadowDistance(int32_t resolution, int16_t choice);
// The offset (vertical, horizontal) of a shadow of the distance in the
// direction (1 right, 2 left, 3 up, 4 down, 5 right-down, 6 right-up,
// 7 left-down, anything else left-up).
LongPoint DropShadowOffset(int16_t direction, int32_t distance);

// With defaults, the dialog starts at 50% black, large, right-down; else at
// the remembered settings. OK adds the shadow to the front photo (or alerts
// when it has too many layers); Cancel does nothing.
void RunDropShadowDialog(bool defaults);
