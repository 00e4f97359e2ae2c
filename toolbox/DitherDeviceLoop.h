#pragma once
// Saving and restoring the current port's drawing state (pen, colours and
// clip), and walking the screen devices that meet a rectangle so that each
// is drawn with what suits its depth.
#include <cstdint>

#include "toolbox/DrawingPort.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/ShortRect.h"

struct PortRegion;

class TDrawingState {
 public:
  // Saves the pen state and (with colour drawing) both colours.
  void Construct();
  // Raises -108 when no region can be made.
  void SaveClip();
  void ClipTo(const ShortRect& rect, bool intersect);
  void RestoreColors();
  void Restore();

 private:
  PortRegion* clip_ = nullptr;
  PortRegion* extra_ = nullptr;
  uint8_t penSaved_ = 0;
  uint8_t clipSaved_ = 0;
  PenState pen_;
  Rgb48Color fore_;
  Rgb48Color back_;
};

class TDeviceLoop {
 public:
  // rect in local coordinates.
  void Construct(const ShortRect& rect);
  // True for each device that meets the rectangle (pen mode 10, black on
  // white, clipped to the device when needed).
  bool Next();
  TDrawingState& State() { return state_; }

 private:
  TDrawingState state_;
  ScreenDevice* device_ = nullptr;
  bool started_ = false;
  uint8_t runOnce_ = 0;
  uint8_t clipNarrowed_ = 0;
  ShortRect screenRect_;
  ShortRect localRect_;
};
