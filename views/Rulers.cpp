/*
 * Paints the plain face of an image window's rulers and of the box in their corner, with a black
 * line on the side toward the image. It also keeps a ruler as long as the view it runs along,
 * resizing only when the length has changed.
 */
#include "views/Rulers.h"

#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "views/RasterView.h"

namespace {

void PaintFace(const TView& view, const LongRect& rect, int direction) {
  const LongPoint offset = view.GetLongOffset();
  Rgb48Color saved;
  GetPortForeRGB(saved);
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(rect.OffsetBackCopy(offset).ToShortRect());
  // The edge toward the image.
  const LongRect extent = view.GetExtent();
  LongRect edge = extent;
  // The line is the last pixel column or row inside the extent: a vertical ruler 20 wide gets the
  // column from 19 to 20.
  if (direction == 0)
    edge.left = edge.right - 1;
  else
    edge.top = edge.bottom - 1;
  SetPortForeRGB({0, 0, 0});
  PaintRectWithForeColor(edge.Intersect(rect).OffsetBackCopy(offset).ToShortRect());
  SetPortForeRGB(saved);
}

}  // namespace

void TRuler::Init(TView* superview, LongPoint size, TRasterView* view, int direction) {
  InitView(superview->GetDocument(), superview, {0, 0}, size, kSizeFixed, kSizeFixed);
  view_ = view;
  direction_ = direction;
}

void TRuler::Draw(const LongRect& rect) {
  if (view_ != nullptr) layoutZoom_ = view_->Zoom();
  PaintFace(*this, rect, direction_);
}

void TRuler::AdjustFrame() {
  if (view_ == nullptr) return;
  const TView* content = view_->GetSuperview();
  const LongPoint length = content != nullptr ? content->GetSize() : view_->GetSize();
  // Only the dimension along the ruler comes from the image side; the ruler's own thickness is
  // kept.
  const LongPoint size = direction_ == 0 ? LongPoint{length.v, GetSize().h} : LongPoint{GetSize().v, length.h};
  if (size != GetSize()) ResizeTo(size, true);
}

void TRulerOriginBox::Init(TView* superview, TRasterView* view) {
  InitView(superview->GetDocument(), superview, {0, 0}, {16, 16}, kSizeFixed, kSizeFixed);
  view_ = view;
  SetShown(false, false);
}

void TRulerOriginBox::Draw(const LongRect& rect) { PaintFace(*this, rect, 0); }
