#pragma once
// The eyedropper, which picks the paint colours from an image, and the
// black, grey and white point tools, which pick the target colours of the
// automatic levels.
#include <cstdint>

#include "editing/Tool.h"

class TEyedropperTool : public TTool {
 public:
  TEyedropperTool();

  bool WorksInDialog() override { return true; }
  // While an engine dialog is current the base rule, else Ctrl gives the
  // pointer tool's answer.
  TTool* ToolForKey(const ModifierState& modifiers) override;
  // The foreground colour; with Alt the background colour while the
  // eyedropper is the selected tool or the view is the locked scratch view.
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void Reset(bool refresh) override;
};

// How many pixels around the clicked one the eyedroppers average (0: the
// pixel alone); set by the eyedropper's options.
int16_t EyedropperSampleSize();
void SetEyedropperSampleSize(int16_t size);

// Target 0 black, 1 grey, 2 white.
class TPointTool : public TTool {
 public:
  explicit TPointTool(int16_t target);

  bool WorksInDialog() override { return true; }
  TTool* ToolForKey(const ModifierState& modifiers) override { return ControlVariantForKey(modifiers); }
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  // A click on the selected point tool's button selects the eyedropper.
  void SlotClicked() override;
  // A double click opens the colour picker for the target colour.
  void SlotDoubleClicked() override;
  int16_t Target() const { return target_; }

 private:
  int16_t target_;
};

TEyedropperTool* GetEyedropperTool();
TPointTool* GetPointTool(int16_t target);
