#pragma once
// The popout button of a floating palette ('popo'): pops up the front
// panel's menu. The palette control is the button's look and behaviour.
#include <cstdint>

#include "framework/controls/Control.h"

class TPaletteControl : public TControl {
 public:
  TPaletteControl() = default;

  void Draw(const LongRect& area) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  virtual int16_t GetPopoutMenuId() { return 0; }

  bool IsPressed() const { return pressed_; }

 protected:
  bool shaded_ = true;
  bool pressed_ = false;
};

constexpr FourCharCode kPalettePopoutClassID = FourCC("popo");

class TPalettePopout : public TPaletteControl {
 public:
  FourCharCode GetClassID() const override { return kPalettePopoutClassID; }
  void SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) override;
  int16_t GetPopoutMenuId() override;
};
