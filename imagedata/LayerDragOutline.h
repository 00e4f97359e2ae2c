#pragma once
// The outline of a layer dragged over the screen: XOR frames on the screen
// port, so that drawing one again takes it away.
#include <cstdint>

#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

// The screen port becomes current with a plain pen (1 x 1, copy mode,
// solid); answers the port that was current.
DrawingPort* BeginXorOutlineDrawing();

// Frames the rectangle moved by first and by second in one pass: kind 3
// frames the first place, kind 1 the second, kind 2 both (taking the
// outline from one place to the other). An empty rectangle draws nothing.
void DrawLayerDragOutline(const ShortRect& rect, ShortPoint first, ShortPoint second, int16_t kind);
