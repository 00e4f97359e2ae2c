/*
 * Draws and tracks two-state picture buttons and turns a release inside one into an action.
 * TrackStep changes the look while the mouse is down and sends the click event on release; the
 * DoEvent of each class then posts the guide number, reports a radio choice or runs the colour
 * chooser. The number is taken from the picture's resource name while the button's fields are
 * read.
 */
#include "guided/GuidedButton.h"

#include <cstdio>
#include <cstdlib>

#include "framework/views/TrackingCommand.h"
#include "framework/views/ViewTemplate.h"
#include "color/PaintColors.h"
#include "guided/GuideCommand.h"
#include "guided/ColorChooser.h"
#include "toolbox/DitherFill.h"
#include "toolbox/Picture.h"
#include "toolbox/ResourceManager.h"

namespace {

constexpr EventCode kRadioButtonChoiceEvent = 12;
constexpr EventCode kRadioPressEvent = 31;
constexpr EventCode kRadioReleaseEvent = 32;

}  // namespace

int32_t TVXButton::CommandFromPictureName(const std::string& name) {
  if (name.empty()) return kGuideButtonDefaultCommand;
  // Text after the number is ignored: "12 abc" gives 12, and "abc 12" gives the default.
  long value = 0;
  // A name that does not begin with a number leaves the default.
  if (std::sscanf(name.c_str(), "%ld", &value) != 1) return kGuideButtonDefaultCommand;
  return int32_t(value);
}

void TVXButton::ReadClassFields(TStreamBase* stream) {
  TPicture::ReadClassFields(stream);
  state_ = 0;
  guideNumber_ = kGuideButtonDefaultCommand;
  if (Picture() != nullptr) {
    std::string name;
    int16_t id = 0;
    FourCharCode type = 0;
    if (GetResourceInfoChecked(Picture(), &id, &type, &name) == 0) guideNumber_ = CommandFromPictureName(name);
  }
}

void TVXButton::Draw(const LongRect&) {
  const LongRect extent = GetExtent();
  const ShortRect rect{0, 0, int16_t(extent.bottom - extent.top), int16_t(extent.right - extent.left)};
  DrawPicturePartInRect(Picture(), rect, state_ != 0 ? 1 : 0, 2);
}

void TVXButton::SetState(uint8_t state, bool redraw) {
  state_ = state;
  if (redraw) InvalidateRect(GetExtent());
}

void TVXButton::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool moved) {
  const bool inside = IsPointInside(current);
  switch (phase) {
    case kTrackBegin:
      // Kept because state_ follows the mouse during the press; leaving the button restores this
      // value.
      before_ = state_;
      SetState(PressedLook(before_), true);
      UpdateNow();
      break;
    case kTrackContinue: {
      if (!moved) break;
      // A toggle that was down (1) shows 0 while pressed, 1 again when the mouse leaves, and keeps
      // 0 when released inside.
      const uint8_t look = inside ? PressedLook(before_) : before_;
      if (look != state_) {
        SetState(look, true);
        UpdateNow();
      }
      break;
    }
    case kTrackEnd: {
      const uint8_t look = inside ? StateAfterRelease(state_) : before_;
      if (look != state_) {
        SetState(look, true);
        UpdateNow();
      }
      // Sent after the final state is set, so a handler that asks GetState sees the result of the
      // click.
      if (inside) HandleEvent(kGuideButtonClickEvent, this, nullptr);
      break;
    }
    default: break;
  }
}

int32_t TVXButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // While the guided busy count is not zero, the click posts nothing and goes to TPicture instead.
  if (code == kGuideButtonClickEvent && GuidedBusyCount() == 0) {
    PostGuideCommand(guideNumber_, this);
    return 1;
  }
  return TPicture::DoEvent(code, source, data);
}

int32_t TVXRadioButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  switch (code) {
    case kGuideButtonClickEvent:
      PostGuideCommand(GuideNumber(), this);
      // The command is posted first; the base class then receives the choice event in place of the
      // click.
      return TPicture::DoEvent(kRadioButtonChoiceEvent, source, data);
    case kRadioPressEvent: SetState(1, true); return 1;
    case kRadioReleaseEvent: SetState(0, true); return 1;
    default: return 0;
  }
}

void TVXColorButton::ReadClassFields(TStreamBase* stream) {
  TVXButton::ReadClassFields(stream);
  colour_ = GetPaintColor(true);
}

void TVXColorButton::Draw(const LongRect& rect) {
  TVXButton::Draw(rect);
  LongRect swatch = GetExtent();
  swatch.top += 5;
  swatch.left += 5;
  swatch.bottom -= 5;
  swatch.right -= 5;
  // The pressed swatch moves one pixel down and right.
  if (GetState() != 0) swatch = {swatch.top + 1, swatch.left + 1, swatch.bottom + 1, swatch.right + 1};
  if (swatch.IsEmpty()) return;
  const Rgb16 shown = colour_.GetDisplayRGB16();
  MakeColorPatternForView(RectToWindowShortRect(swatch), Rgb48Color{shown.r, shown.g, shown.b}, this);
}

bool TVXColorButton::RespondToClick() {
  TColorValue chosen;
  if (!RunColorChooser(chosen, 1)) return false;
  colour_ = chosen;
  InvalidateRect(GetExtent());
  if (GuideNumber() != kGuideButtonDefaultCommand) PostGuideCommand(GuideNumber(), this);
  return true;
}

int32_t TVXColorButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kGuideButtonClickEvent) {
    RespondToClick();
    return 1;
  }
  return TPicture::DoEvent(code, source, data);
}

void TVXPreferencesColorButton::MakeMouseCommand(LongPoint, void*, int32_t) {
  if (IsDimmed()) return;
  TColorValue chosen;
  if (!RunColorChooser(chosen, 1)) return;
  // The colour is set before the event goes out, so a handler that reads it gets the new one.
  SetColor(chosen);
  InvalidateRect(GetExtent());
  HandleEvent(GetEventCode(), this, nullptr);
}
