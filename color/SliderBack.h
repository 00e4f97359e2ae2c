#pragma once
// The strip behind a slider and its band ramp (views beside it in the same
// superview, inside its bounds): a press on the strip, or on the ramp, goes
// to the slider set at or below it, so a click on the ramp moves the thumb
// there.
#include "framework/views/View.h"

class TSliderBack : public TView {
 public:
  void Draw(const LongRect& area) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void SetShown(bool shown, bool redraw) override;
  // The press at a point of the strip (its own coordinates) goes on to the
  // nearest enabled view inside the strip at or below it, other than the
  // band ramp; false when none takes it.
  bool PassPress(LongPoint point, void* event, int32_t extra);

 private:
  bool eraseNext_ = false;
};
