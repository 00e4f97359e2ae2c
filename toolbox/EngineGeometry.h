#pragma once
// Coordinate arithmetic shared by the engine: zoom factors, the parts of one
// rectangle outside another, pinning, grids and ratios.
#include <cstdint>

#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

void SwapPointAxes(LongPoint& out, const LongPoint& in);
void SwapRectAxes(LongRect& out, const LongRect& in);

// Factor n > 0 divides by n (a reduction 1:n), -n multiplies by n; the ceiling
// flag rounds the division up, else down.
void DividePointRounded(LongPoint& out, const LongPoint& in, int16_t factor, bool ceiling);
void ScaleRectOutward(LongRect& out, const LongRect& in, int16_t factor);
// Factor n > 0 multiplies by n, -n divides by n (rounded as the flag says).
void MultiplyPointRounded(LongPoint& out, const LongPoint& in, int16_t factor, bool ceiling);
void ScaleLongRect(LongRect& out, const LongRect& in, int16_t factor);

// The parts of an outer rectangle that lie outside an inner one: at most four
// bands (left, right, top, bottom), or the outer rectangle once when the two
// do not meet.
class TRectDifference {
 public:
  void Construct(const LongRect& inner, const LongRect& outer);
  bool Next(LongRect& out);

 private:
  LongRect intersection_;
  LongRect outer_;
  int16_t state_ = 0;
};

// Moves the rectangle down/right to reach the top-left limit, then up/left to
// stay within the bottom-right limit (that move wins). True when it moved.
bool PinRectInside(ShortRect& rect, ShortPoint topLeftLimit, ShortPoint bottomRightLimit);

int32_t RoundDownToGrid(int32_t value, int32_t origin, int32_t step);
int32_t RoundUpToGrid(int32_t value, int32_t origin, int32_t step);
// Divides both by their greatest common divisor; callers pass positive values.
void ReduceRatio(int16_t& a, int16_t& b);
