/*
 * Draws a one-pixel grey line along the view's top edge, or its left edge when the view is taller
 * than wide.
 */
#include "framework/controls/DashedLine.h"

#include "toolbox/DrawingPort.h"
#include "toolbox/ShapeDrawing.h"

void TDashedLine::Draw(const LongRect&) {
  ShortRect line = GetExtentInWindow();
  if (line.right - line.left >= line.bottom - line.top)
    line.bottom = int16_t(line.top + 1);
  else
    line.right = int16_t(line.left + 1);
  FillShortRectWithPattern(line, kGreyPattern);
}
