/*
 * Draws the two paint colours as overlapping squares and turns clicks on them into picking,
 * switching the edited colour or handing a colour to a sampling dialog. Each selector enters
 * itself in a shared list for its lifetime, through which InvalidatePaintColorSelectors reaches
 * them all. The colours themselves are fetched from the paint colour functions at each draw, so a
 * selector holds only which of the two it edits.
 */
#include "color/FBSelector.h"

#include <algorithm>
#include <vector>

#include "color/PaintColors.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"

namespace {

// The pointers are not owned: the constructor adds one and the destructor takes it out, so the
// list holds no deleted selector.
std::vector<TFBSelector*>& LiveSelectors() {
  static std::vector<TFBSelector*> selectors;
  return selectors;
}

Rgb48Color Shown(bool foreground) {
  const Rgb16 rgb = GetColorValueDisplayRGB(GetPaintColor(foreground));
  return {rgb.r, rgb.g, rgb.b};
}

ShortRect Inset(const ShortRect& r, int16_t by) {
  return {int16_t(r.top + by), int16_t(r.left + by), int16_t(r.bottom - by), int16_t(r.right - by)};
}

// A black frame and a white one inside it; the one being edited by a
// selectable selector gets a second black frame inside the white.
void Swatch(const ShortRect& r, const Rgb48Color& colour, bool target) {
  SetPortForeRGB({0, 0, 0});
  PaintRectWithForeColor(r);
  SetPortForeRGB({0xFFFF, 0xFFFF, 0xFFFF});
  PaintRectWithForeColor(Inset(r, 1));
  int16_t inset = 2;
  if (target) {
    SetPortForeRGB({0, 0, 0});
    PaintRectWithForeColor(Inset(r, 2));
    inset = 3;
  }
  SetPortForeRGB(colour);
  PaintRectWithForeColor(Inset(r, inset));
}

bool Inside(const LongRect& r, LongPoint p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

}  // namespace

TFBSelector::TFBSelector() { LiveSelectors().push_back(this); }

TFBSelector::~TFBSelector() { std::erase(LiveSelectors(), this); }

void InvalidatePaintColorSelectors() {
  for (TFBSelector* selector : LiveSelectors()) selector->ForceRedraw();
}

// Each square takes two thirds of the view's width and height.
LongRect TFBSelector::ForegroundRect() const {
  const LongPoint size = GetSize();
  return {0, 0, size.v * 2 / 3, size.h * 2 / 3};
}

// Subtracting the rounded two thirds keeps both squares the same size: a side of 31 gives 0 to 20
// and 11 to 31.
LongRect TFBSelector::BackgroundRect() const {
  const LongPoint size = GetSize();
  return {size.v - size.v * 2 / 3, size.h - size.h * 2 / 3, size.v, size.h};
}

int16_t TFBSelector::HitTest(LongPoint point) const {
  // The foreground is tested first because it covers the overlap; Draw paints it last for the same
  // reason.
  if (Inside(ForegroundRect(), point)) return 1;
  if (Inside(BackgroundRect(), point)) return 2;
  return 0;
}

// Sends no kSelectorTargetChangedEvent, unlike a click that switches the target.
void TFBSelector::SetTarget(bool isForeground, bool redraw) {
  const int16_t state = isForeground ? 1 : 2;
  if (!selectable_ || state == state_) return;
  state_ = state;
  if (redraw) ForceRedraw();
}

void TFBSelector::Draw(const LongRect&) {
  Rgb48Color saved;
  GetPortForeRGB(saved);
  for (const bool foreground : {false, true}) {
    const LongRect r = foreground ? ForegroundRect() : BackgroundRect();
    const bool target = selectable_ && state_ == (foreground ? 1 : 2);
    Swatch(RectToWindowShortRect(r), Shown(foreground), target);
  }
  SetPortForeRGB(saved);
}

bool TFBSelector::HandleMouseDown(LongPoint point, void*, int32_t) {
  const int16_t hit = HitTest(point);
  if (hit == 0) return true;
  const bool foreground = hit == 1;
  const PaintColorServices& services = GetPaintColorServices();
  // Sampling comes before the other cases, so such a click neither opens the picker nor changes
  // the target. Without a routing service the click is handled as usual.
  if (IsDialogSamplingColors() && services.routeColorToSamplingDialog) {
    const TColorValue colour = GetPaintColor(foreground);
    services.routeColorToSamplingDialog(colour, 0);
    services.routeColorToSamplingDialog(colour, 2);
  } else if (!selectable_ || state_ == hit) {
    if (PickPaintColor(foreground, this)) ForceRedraw();
  } else {
    // Set before the event goes out, so that a handler calling EditsForeground() gets the new
    // target.
    state_ = hit;
    ForceRedraw();
    HandleEvent(kSelectorTargetChangedEvent, this, nullptr);
  }
  return true;
}

bool TFBSwapper::HandleMouseDown(LongPoint, void*, int32_t) {
  SwapPaintColors();
  UpdateNow();
  return true;
}

bool TFBReset::HandleMouseDown(LongPoint, void*, int32_t) {
  ResetPaintColors(true);
  UpdateNow();
  return true;
}

void RegisterFBSelector() {
  RegisterObjectClass<TFBSelector>("TFBSelector");
  RegisterObjectClass<TFBSwapper>("TFBSwapper");
  RegisterObjectClass<TFBReset>("TFBReset");
}
