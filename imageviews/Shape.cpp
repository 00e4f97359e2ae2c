/*
 * Supplies the defaults of a shape with no extent, outline or mask; the whole-unit bounds all
 * derive from the virtual subpixel bounds.
 */
#include "imageviews/Shape.h"

LongRect TShape::GetZoomedBounds(ZoomFactor zoom) const {
  LongRect rect = GetSubpixelBounds();
  // Scaled before rounding: 48/32 pixel doubled is exactly 3 units, while rounding first would
  // give 4.
  rect.ScaleByZoom(zoom);
  return SubpixelRectToLongRect(rect);
}

LongRect TShape::GetBounds() const { return SubpixelRectToLongRect(GetSubpixelBounds()); }

LongRect TShape::GetZoomedUpdateBounds(ZoomFactor zoom) const {
  LongRect rect = GetZoomedBounds(zoom);
  OutsetForOutline(rect);
  return rect;
}

void TShape::OutsetForOutline(LongRect& rect) const { rect.Inset(-1, -1); }

void TShape::FrameOutline(MaskBuffer*, const LongRect&) const {}

void TShape::RenderMask(const PlaneRef&, bool) const {}

LongRect TShape::GetSubpixelBounds() const { return LongRect{}; }
