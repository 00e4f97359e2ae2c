/*
 * Shows the two paint colours as overlapping squares and lets a press on one of them choose a new
 * colour. Drawing and hit testing share ForegroundRect and BackgroundRect, and both treat the
 * foreground as the square in front.
 */
#include "colour/FBSelector.h"

#include "colour/PaintColors.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"

namespace {

Rgb48Color Shown(bool foreground) {
  const Rgb16 rgb = GetColorValueDisplayRGB(GetPaintColor(foreground));
  return {rgb.r, rgb.g, rgb.b};
}

// Black, white and the colour are painted in turn, each one pixel further in, which leaves a black
// and a white rim.
void Swatch(const ShortRect& r, const Rgb48Color& colour) {
  SetPortForeRGB({0, 0, 0});
  PaintRectWithForeColor(r);
  SetPortForeRGB({0xFFFF, 0xFFFF, 0xFFFF});
  PaintRectWithForeColor({int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1)});
  SetPortForeRGB(colour);
  PaintRectWithForeColor({int16_t(r.top + 2), int16_t(r.left + 2), int16_t(r.bottom - 2), int16_t(r.right - 2)});
}

bool Inside(const LongRect& r, LongPoint p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

}  // namespace

// Each square takes two thirds of the view's width and height.
LongRect TFBSelector::ForegroundRect() const {
  // In a 30 by 30 view the foreground spans 0 to 20 and the background 10 to 30, so they overlap
  // from 10 to 20.
  const LongPoint size = GetSize();
  return {0, 0, size.v * 2 / 3, size.h * 2 / 3};
}

LongRect TFBSelector::BackgroundRect() const {
  const LongPoint size = GetSize();
  return {size.v - size.v * 2 / 3, size.h - size.h * 2 / 3, size.v, size.h};
}

void TFBSelector::Draw(const LongRect&) {
  Rgb48Color saved;
  GetPortForeRGB(saved);
  // The background comes first, so the foreground covers it.
  for (const bool foreground : {false, true}) {
    const LongRect r = foreground ? ForegroundRect() : BackgroundRect();
    Swatch(RectToWindowShortRect(r), Shown(foreground));
  }
  SetPortForeRGB(saved);
}

bool TFBSelector::HandleMouseDown(LongPoint point, void*, int32_t) {
  if (Inside(ForegroundRect(), point)) {
    if (PickPaintColor(true, this)) InvalidateRect(GetExtent());
  } else if (Inside(BackgroundRect(), point)) {
    if (PickPaintColor(false, this)) InvalidateRect(GetExtent());
  }
  // A press outside both squares is answered with true as well.
  return true;
}

void RegisterFBSelector() { RegisterObjectClass<TFBSelector>("TFBSelector"); }
