#pragma once
// The current port's pen: size, mode and location, lines drawn from the pen
// location, pen-filled rectangles and ovals, outlined ovals, and polygon
// recording (MovePenTo and DrawLineTo record points instead of drawing
// while a polygon is recorded). The pen pattern is set with
// SetPortPenPattern (DrawingPort.h).
#include <cstdint>

#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

struct PortRegion;

struct PenState {
  ShortPoint location;
  int16_t height = 0;
  int16_t width = 0;
  int16_t mode = 0;
  PortPattern pattern{};
};

// Pen modes: 1 and 8 copy, 9 or, 10 xor (a solid pattern becomes all ones),
// 11 not-mask; others raise 0x8001.
void SetPortPenSize(int16_t width, int16_t height);
void SetPortPenMode(int16_t mode);
void SavePortPenState(PenState& state);
void RestorePortPenState(const PenState& state);
void ResetPortPen();
void MovePenTo(int16_t h, int16_t v);
void MovePenBy(int16_t dh, int16_t dv);
void DrawLineTo(int16_t h, int16_t v);
void DrawLineBy(int16_t dh, int16_t dv);
void PaintShortRectWithPen(const ShortRect& rect);
void InvertShortRect(const ShortRect& rect);
void InvertShortRectAlt(const ShortRect& rect);
void PaintOvalWithPen(const ShortRect& rect);
void FrameOvalInRect(const ShortRect& rect);
void EraseOvalWithBackPattern(const ShortRect& rect);
void StartPolygonRecording();
// Replaces the region by the recorded polygon (winding rule) and stops recording.
void ClosePolygonRegion(PortRegion* region);
bool IsPolygonRecording();
