#pragma once
// The rulers along the top and left of an image window and the box in their
// corner. A ruler counts in the ruler unit from the document's ruler origin,
// keeps the tick layout for the zoom it was laid out for and marks the
// pointer's position. The box moves the origin by a drag and puts it back at
// the image's top-left by a double click.
#include <array>
#include <climits>
#include <cstdint>

#include "framework/views/View.h"
#include "toolbox/Fixed.h"

class TImageDocument;
class TRasterView;

constexpr int32_t kNoMouseMark = INT32_MIN;

// Where the ticks of a ruler fall: the pitch of the finest tick drawn, the
// value of one label step and the tick divisors ([0] ticks per label;
// [1]..[4] ticks per subdivision drawn 9, 7, 5 and 3 long; 0: no such level).
struct RulerTickLayout {
  double tickPitch = 0;
  int32_t labelMultiplier = 1;
  std::array<int32_t, 6> divisors{};
};

// The layout for a ruler unit (0 pixels, 1 inches, 2 centimetres, 3 points,
// 4 picas), a view zoom and a resolution (16.16 pixels per inch).
RulerTickLayout ComputeRulerTicks(int16_t unit, int16_t zoom, Fixed resolution, double pointsPerInch);
// The length of the tick with index n; 14 for a labelled one.
int16_t RulerTickLength(const RulerTickLayout& layout, int32_t n);

class TRuler : public TView {
 public:
  // Direction 0 vertical (the left ruler), 1 horizontal (the top ruler).
  void Init(TView* superview, LongPoint size, TRasterView* view, int direction);
  void Draw(const LongRect& rect) override;
  // The zoom it was laid out for is forgotten: its ticks are laid out again.
  void ResetLayout() { layoutZoom_ = 0; }
  int16_t LayoutZoom() const { return layoutZoom_; }
  // Moves the pointer mark (kNoMouseMark: none), drawing it when shown.
  void SetMouseMark(int32_t coordinate);
  int32_t MouseMark() const { return mouseMark_; }
  int Direction() const { return direction_; }
  const RulerTickLayout& Layout() const { return layout_; }
  int32_t OriginPosition() const { return originPos_; }
  // The ruler's length follows the content view's.
  void AdjustFrame();
  // Brings the origin position and (when the zoom changed) the tick layout
  // up to date.
  void UpdateLayout();

 private:
  // Inverts the mark at its place (drawing it twice takes it away).
  void InvertMark();
  int32_t AxisOffset() const;

  TRasterView* view_ = nullptr;
  int direction_ = 0;
  int16_t layoutZoom_ = 0;
  int32_t mouseMark_ = kNoMouseMark;
  int32_t originPos_ = 0;
  RulerTickLayout layout_;
};

class TRulerOriginBox : public TView {
 public:
  void Init(TView* superview, TRasterView* view);
  void Draw(const LongRect& rect) override;
  // A double click puts the origin back at (0, 0); any other press drags it.
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;

 private:
  TRasterView* view_ = nullptr;
};

// The font of the rulers and the size box: "Geneva" (font 3 when missing).
int16_t RulerFontNumber();
