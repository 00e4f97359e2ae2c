#pragma once
// The paint colours' selector: the foreground colour's square over the
// background colour's, offset down and to the right. A click on either
// opens the colour picker for it.
#include "framework/controls/Control.h"

class TFBSelector : public TControl {
 public:
  void Draw(const LongRect& area) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;

  // The squares in the view's coordinates.
  LongRect ForegroundRect() const;
  LongRect BackgroundRect() const;
};

// Registers the class by name.
void RegisterFBSelector();
