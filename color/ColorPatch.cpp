/*
 * Draws a dialog's colour swatch and turns a click on it into a colour choice. MakeMouseCommand
 * runs the picker on a copy, stores the result and then sends the patch's event, so a handler that
 * asks for the colour gets the new one.
 */
#include "color/ColorPatch.h"

#include "color/ColorPicker.h"
#include "framework/views/ViewTemplate.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kGeneralTextList = 1002;

bool SameColour(const TColorValue& a, const TColorValue& b) {
  // The space counts too, so the same visible colour stored in another space is a change.
  return a.space == b.space && a.k1 == b.k1 && a.k2 == b.k2 && a.k3 == b.k3 && a.k4 == b.k4;
}

}  // namespace

void TColorPatch::ReadClassFields(TStreamBase* stream) { prompt_ = ReadTemplateShort(stream); }

void TColorPatch::Draw(const LongRect&) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return;
  ShortRect rect = GetExtentInWindow();
  // One pixel is left free on each side; a patch too small for that draws nothing.
  rect.top = int16_t(rect.top + 1);
  rect.left = int16_t(rect.left + 1);
  rect.bottom = int16_t(rect.bottom - 1);
  rect.right = int16_t(rect.right - 1);
  if (rect.bottom <= rect.top || rect.right <= rect.left) return;
  const Rgb16 shown = colour_.GetDisplayRGB16();
  FillRectWithRGB(port->pixels->dc, rect, RGB(shown.r >> 8, shown.g >> 8, shown.b >> 8));
}

void TColorPatch::MakeMouseCommand(LongPoint, void*, int32_t) {
  if (IsDimmed()) return;
  if (prompt_ == 0) {
    HandleEvent(GetEventCode(), this, nullptr);
    return;
  }
  TColorValue chosen = colour_;
  // A cancelled picker ends here, with no event and the colour untouched.
  if (!RunColorPicker(IndexedString(kGeneralTextList, uint16_t(prompt_)), chosen, this, forceSystem_)) return;
  if (SameColour(chosen, colour_)) {
    if (notifyUnchanged_) HandleEvent(GetEventCode(), this, nullptr);
    return;
  }
  SetColor(chosen);
  InvalidateRect(GetExtent());
  HandleEvent(GetEventCode(), this, nullptr);
}
