/*
 * Paints the strip behind a slider in the button face colour once each time it goes from hidden to
 * shown, and passes presses on it to a neighbouring view. SetShown sets a flag that the next Draw
 * uses up; MakeMouseCommand tries PassPress first and falls back to the base class.
 */
#include "color/SliderBack.h"

#include <climits>

#include "color/ColorRamps.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"

void TSliderBack::SetShown(bool shown, bool redraw) {
  if (shown && !IsShown()) eraseNext_ = true;
  TView::SetShown(shown, redraw);
}

void TSliderBack::Draw(const LongRect&) {
  if (!eraseNext_) return;
  eraseNext_ = false;
  Rgb48Color face, fore;
  GetPortForeRGB(fore);
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(GetExtent().ToShortRect());
  SetPortForeRGB(fore);
}

bool TSliderBack::PassPress(LongPoint point, void* event, int32_t extra) {
  TView* super = GetSuperview();
  const LongPoint size = GetSize();
  if (super == nullptr || point.v < 0 || point.h < 0 || point.v > size.v + 1 || point.h > size.h + 1) return false;
  const LongRect strip = GetFrame();
  const LongPoint at{point.v + strip.top, point.h + strip.left};
  TView* target = nullptr;
  int32_t nearest = INT32_MAX;
  super->EachSubview([&](TView* view) {
    if (view == this || !view->IsShown() || !view->IsEnabled()) return;
    if (dynamic_cast<TPaletteRamp*>(view) != nullptr || dynamic_cast<TSliderBack*>(view) != nullptr) return;
    const LongRect f = view->GetFrame();
    if (f.top < strip.top || f.left < strip.left || f.bottom > strip.bottom + 1 || f.right > strip.right + 1) return;
    // Skips views that end above the press and keeps the one with the smallest top; on a tie the
    // first one met stays.
    if (f.bottom <= at.v || f.top >= nearest) return;
    nearest = f.top;
    target = view;
  });
  if (target == nullptr || !target->FocusDrawing()) return false;
  // With the strip's left at 10, a press at 25 and the target at 30, h becomes 35 - 30 = 5.
  target->MakeMouseCommand({0, at.h - target->GetLocation().h}, event, extra);
  return true;
}

void TSliderBack::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  if (!PassPress(point, event, extra)) TView::MakeMouseCommand(point, event, extra);
}
