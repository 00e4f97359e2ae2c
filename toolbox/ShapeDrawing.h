#pragma once
// Rectangle fills, frames and pattern-filled ovals on the current port.
#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

void PaintRectWithForeColor(const ShortRect& rect);
// All-zero patterns fill black, any other the foreground colour.
void FillShortRectWithPatternFast(const ShortRect& rect, const PortPattern& pattern);
void FillShortRectWithPattern(const ShortRect& rect, const PortPattern& pattern);
void FillShortRectWithBackColor(const ShortRect& rect);
// The rectangle's edge, pen height thick at top and bottom and pen width at
// the sides, painted (or inverted in pen mode 10) inside the rectangle.
void FrameShortRect(const ShortRect& rect);
void FillOvalWithPattern(const ShortRect& rect, const PortPattern& pattern);
void FillRectWithRGB(HDC dc, const ShortRect& rect, COLORREF color);
// Keeps each span below 32768 before a rectangle goes to GDI.
void ClampRectSpans(LongRect& rect);
