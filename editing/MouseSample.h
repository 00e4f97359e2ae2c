#pragma once
// One step of a drag as the trackers see it: where the pointer is on the
// screen, in the image view and in the image (in 1/32 pixel: pixel p is
// p << 5), the modifier keys, the pen pressure and when it happened.
#include <cstdint>

#include "appframe/ModifierKeys.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

class TRasterView;
struct EventRecord;
struct InputEvent;

struct MouseSample {
  ShortPoint screenPoint;
  LongPoint viewPoint;
  LongPoint imagePoint;  // 1/32 pixel
  ModifierState modifiers;
  int16_t pressure = 255;  // 0..255 after mapping; -1 for a hover sample
  // 1 when no later position is known (the newest); 0 for the first sample
  // of a drag.
  uint8_t isCurrent = 0;
  uint32_t time = 0;  // ticks
  TRasterView* view = nullptr;

  // The sample of a mouse-down (the press starts a drag: the sample ring is
  // searched from the press on) or of another button event.
  void InitFirst(TRasterView* view, const EventRecord& event);
  void InitFirst(TRasterView* view, const InputEvent& event);
  // The next sample of a drag: from the ring, smoothed, or the pointer now.
  // False once the button is up (with the ring: once nothing is left before
  // the release).
  bool InitNext(TRasterView* view, bool useRing);
  // The pointer while no button is down.
  void InitHover(TRasterView* view);

  // The image point from the view point, and back (nearest view pixel).
  void ComputeImagePoint();
  void ComputeViewPoint();
  // The image pixel nearest the image point.
  LongPoint GetImagePixel() const;
  // The image point moved onto its nearest whole pixel.
  void SnapToPixel();
  // The view point from the screen point.
  void ComputeViewPointFromScreen();
};

// |v| + |h|.
int32_t ManhattanLength(LongPoint p);
// A pen coordinate in 1/256 screen pixel to the nearest whole pixel; half a
// pixel rounds toward minus infinity.
int16_t PenToScreenPixel(int32_t x);

// A screen point in the view's local coordinates, and back.
LongPoint ScreenToViewPoint(TRasterView* view, ShortPoint screen);
ShortPoint ViewToScreenPoint(TRasterView* view, LongPoint point);
