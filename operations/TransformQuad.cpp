#include "operations/TransformQuad.h"

#include "pixels/PathSuite.h"
#include "imageviews/RasterView.h"

namespace {

// A solid 7 x 7 handle.
constexpr uint8_t kHandle[7] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};

// Where each corner's handle sits, inward from the corner, in 1/32 of a
// screen pixel (vertical, horizontal).
constexpr LongPoint kHandleOffsets[4] = {{64, 64}, {64, -96}, {-96, -96}, {-96, 64}};

// A screen offset in 1/32 pixel as image 1/32 pixels at the mask's scale.
int32_t OffsetAtScale(int32_t offset, ZoomFactor scale) {
  if (scale > 1) return offset / scale;
  if (scale < -1) return offset * -scale;
  return offset;
}

}  // namespace

QuadHit TTransformQuad::HitTest(const TRasterView& view, LongPoint point) const {
  return HitTestQuad(corners_, ViewPointToQuadUnits(point, view.Zoom()), QuadHitTolerance(view.Zoom()));
}

LongRect TTransformQuad::GetSubpixelBounds() const { return QuadBounds(corners_); }

void TTransformQuad::FramePolygon(MaskBuffer* bitmap, const LongRect& clip) const {
  // The right and bottom sides one 1/32 pixel in, so that a box over whole
  // pixels frames its last row and column.
  LongPoint outline[5] = {corners_[0], corners_[1], corners_[2], corners_[3], corners_[0]};
  outline[1].h -= 1;
  outline[2].h -= 1;
  outline[2].v -= 1;
  outline[3].v -= 1;
  path::StrokePolyline::Call(bitmap, &clip, outline, 5, true);
  const ZoomPair scale = path::GetMaskScale::Call(bitmap);
  if (fill_) {
    LongRect area = GetSubpixelBounds();
    area.ScaleByZoomXY(scale);
    area = SubpixelRectToLongRect(area);
    area.Inset(-1, -1);
    area = area.Intersect(clip);
    path::AndMaskPattern::Call(bitmap, &area, pattern_.data());
  }
  for (size_t i = 0; i < 4; ++i) {
    const LongPoint at{corners_[i].v + OffsetAtScale(kHandleOffsets[i].v, scale.v),
                       corners_[i].h + OffsetAtScale(kHandleOffsets[i].h, scale.h)};
    path::StampMarker::Call(bitmap, at, kHandle, kHandle);
  }
}

TransformQuadRef NewQuadShapeForRect(const LongRect& rect) {
  TransformQuadRef quad(new TTransformQuad);
  quad->SetCorners(QuadToFixed(QuadOfRect(rect)));
  return quad;
}

bool TSetQuadCornersEntry::GetChangedBounds(LongRect& rect) const {
  rect = QuadBounds(Quad().Corners()).Union(QuadBounds(corners_));
  return true;
}

bool TSetQuadFlagEntry::GetChangedBounds(LongRect& rect) const {
  if (Quad().Highlight() == on_) return false;
  rect = Quad().GetSubpixelBounds();
  return true;
}

bool TSetQuadPatternEntry::GetChangedBounds(LongRect& rect) const {
  rect = Quad().GetSubpixelBounds();
  return true;
}
