#pragma once
// The block eraser: 16 x 16 view pixels around the pointer, stepped one view
// pixel at a time; each block hands only its newly covered strips to the
// applier.
#include "painting/Painter.h"

class TBlockEraserPainter : public TPainter {
 public:
  void PrepareStroke() override;
  int32_t UndoFlushArea() override;
  int32_t DisplayFlushArea() override;
  void LayDabInMask(const PlaneRef& coverage, const LongRect& piece) override;
  void BeginAt(LongPoint point, uint8_t pressure, bool scatter) override;
  void LineTo(LongPoint point, uint8_t pressure) override;

  // The block around a 1/32-pixel image point, in image pixels.
  LongRect BlockAt(LongPoint point) const;
  const LongRect& LastBlock() const { return lastBlock_; }

 private:
  // The view pixel of a 1/32-pixel image point.
  LongPoint ViewPixel(LongPoint point) const;
  LongRect BlockAtViewPixel(LongPoint pixel) const;
  void LayBlock(const LongRect& block);

  int16_t zoom_ = 1;
  LongPoint lastPoint_;
  LongRect lastBlock_;
};

// The parts of a rectangle outside another: up to four strips.
int RectMinus(const LongRect& rect, const LongRect& cut, LongRect strips[4]);
