#include "guided/GuidedButton.h"

#include <cstdio>
#include <cstdlib>

#include "framework/commands/TrackingCommand.h"
#include "framework/views/ViewTemplate.h"
#include "guided/GuideCommand.h"
#include "toolbox/Picture.h"
#include "toolbox/ResourceManager.h"

int32_t TVXButton::CommandFromPictureName(const std::string& name) {
  if (name.empty()) return kGuideButtonDefaultCommand;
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
      before_ = state_;
      SetState(PressedLook(before_), true);
      UpdateNow();
      break;
    case kTrackContinue: {
      if (!moved) break;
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
      if (inside) HandleEvent(kGuideButtonClickEvent, this, nullptr);
      break;
    }
    default: break;
  }
}

int32_t TVXButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kGuideButtonClickEvent && GuidedBusyCount() == 0) {
    PostGuideCommand(guideNumber_, this);
    return 1;
  }
  return TPicture::DoEvent(code, source, data);
}
