#pragma once
// The rulers along the top and left of an image window and the box in their
// corner. Each ruler keeps the zoom it was laid out for and a mouse mark.
#include <climits>
#include <cstdint>

#include "framework/views/View.h"

class TRasterView;

constexpr int32_t kNoMouseMark = INT32_MIN;

class TRuler : public TView {
 public:
  // Direction 0 vertical (the left ruler), 1 horizontal (the top ruler).
  void Init(TView* superview, LongPoint size, TRasterView* view, int direction);
  void Draw(const LongRect& rect) override;
  // The zoom it was laid out for is forgotten: its ticks are laid out again.
  void ResetLayout() { layoutZoom_ = 0; }
  int16_t LayoutZoom() const { return layoutZoom_; }
  void SetMouseMark(int32_t coordinate) { mouseMark_ = coordinate; }
  int32_t MouseMark() const { return mouseMark_; }
  int Direction() const { return direction_; }
  // The ruler's length follows the image view's.
  void AdjustFrame();

 private:
  TRasterView* view_ = nullptr;
  int direction_ = 0;
  int16_t layoutZoom_ = 0;
  int32_t mouseMark_ = kNoMouseMark;
};

class TRulerOriginBox : public TView {
 public:
  void Init(TView* superview, TRasterView* view);
  void Draw(const LongRect& rect) override;

 private:
  TRasterView* view_ = nullptr;
};
