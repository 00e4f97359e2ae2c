#pragma once
// Filling, framing and inverting rectangles. The brush may also be a system
// colour index + 1.
#include "platform/gdi/GdiTypes.h"

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// The dotted focus frame: every other pixel of the edge, in the button text colour.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
