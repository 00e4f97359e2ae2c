/*
 * Saves and restores a port's pen, colours and clip, and steps through the screen devices that a
 * rectangle touches. A loop is constructed with the rectangle, then Next is called before each
 * drawing pass until it returns false. Nothing is restored automatically, so the caller must
 * finish with State().Restore().
 */
#include "toolbox/DitherDeviceLoop.h"

#include <algorithm>

#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/StandardColorTables.h"

void TDrawingState::Construct() {
  // Old region pointers are dropped without release, so an earlier use must have been restored
  // first.
  clip_ = extra_ = nullptr;
  clipSaved_ = 0;
  SavePortPenState(pen_);
  if (ColorDrawingAvailable()) {
    GetPortForeRGB(fore_);
    GetPortBackRGB(back_);
  }
  penSaved_ = 1;
}

void TDrawingState::SaveClip() {
  clip_ = NewPortRegionOrFail();
  GetPortClip(clip_);
  clipSaved_ = 1;
}

void TDrawingState::ClipTo(const ShortRect& rect, bool intersect) {
  if (!clipSaved_) SaveClip();
  if (intersect) {
    if (extra_ == nullptr) extra_ = NewPortRegionOrFail();
    SetPortRegionToRect(extra_, rect);
    // Starts from the saved clip, not the current one, so narrowing for one device does not carry
    // over to the next.
    IntersectPortRegions(extra_, clip_, extra_);
    SetPortClip(extra_);
  } else {
    ClipPortToRect(rect);
  }
}

void TDrawingState::RestoreColors() {
  if (!ColorDrawingAvailable()) return;
  SetPortForeRGB(fore_);
  SetPortBackRGB(back_);
}

void TDrawingState::Restore() {
  if (penSaved_) {
    RestorePortPenState(pen_);
    RestoreColors();
  }
  if (clipSaved_) SetPortClip(clip_);
  clip_ = ReleasePortRegion(clip_);
  extra_ = ReleasePortRegion(extra_);
  // Clearing both flags makes a second Restore leave the port alone.
  penSaved_ = clipSaved_ = 0;
}

void TDeviceLoop::Construct(const ShortRect& rect) {
  state_.Construct();
  localRect_ = rect;
  ShortPoint topLeft{rect.top, rect.left}, bottomRight{rect.bottom, rect.right};
  LocalPointToScreen(topLeft);
  LocalPointToScreen(bottomRight);
  screenRect_ = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  started_ = false;
  clipNarrowed_ = 0;
  // Without colour drawing there is no device walk, and Next gives a single pass.
  runOnce_ = ColorDrawingAvailable() ? 0 : 1;
  device_ = nullptr;
}

namespace {
void BlackOnWhiteXor() {
  SetPortPenMode(10);
  SetPortForeRGB({0, 0, 0});
  SetPortBackRGB({0xFFFF, 0xFFFF, 0xFFFF});
}
}  // namespace

bool TDeviceLoop::Next() {
  if (ColorDrawingAvailable()) {
    device_ = started_ ? NextScreenDevice(device_) : FirstScreenDevice();
    started_ = true;
    for (; device_ != nullptr; device_ = NextScreenDevice(device_)) {
      const ShortRect& d = device_->rect;
      const ShortRect meet{std::max(d.top, screenRect_.top), std::max(d.left, screenRect_.left),
                           std::min(d.bottom, screenRect_.bottom), std::min(d.right, screenRect_.right)};
      if (meet.top >= meet.bottom || meet.left >= meet.right) continue;
      const bool whole = meet.top == screenRect_.top && meet.left == screenRect_.left &&
                         meet.bottom == screenRect_.bottom && meet.right == screenRect_.right;
      // A rectangle across two screens is clipped on the first because another device follows, and
      // on the second because clipNarrowed_ is set by then.
      if (!whole && (clipNarrowed_ || NextScreenDevice(device_) != nullptr)) {
        // Moves screen coordinates back to local ones: with local left 10 and screen left 110, dh
        // is -100 and screen 200 becomes 100.
        const int16_t dh = int16_t(localRect_.left - screenRect_.left), dv = int16_t(localRect_.top - screenRect_.top);
        state_.ClipTo({int16_t(meet.top + dv), int16_t(meet.left + dh), int16_t(meet.bottom + dv),
                       int16_t(meet.right + dh)},
                      true);
      }
      // Set anew before each pass, so changes made to the pen mode or colours during one pass do
      // not reach the next.
      BlackOnWhiteXor();
      clipNarrowed_ = 1;
      return true;
    }
  }
  if (runOnce_) {
    runOnce_ = 0;
    BlackOnWhiteXor();
    return true;
  }
  return false;
}
