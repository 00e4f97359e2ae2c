#pragma once
// Selection shapes as the views see them. A shape reports its bounds (in
// 1/32 pixel, in whole pixels or at a view's zoom), frames its outline into
// a 1-bit mask buffer and renders itself as an 8-bit mask into a plane. The
// selection tools make the concrete shapes; the outline caches of the image
// views show them and record themselves in the shape they show.
#include "framework/objects/RefCounted.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

struct MaskBuffer;
class TOutlineCache;

class TShape : public TRefCounted {
 public:
  // The subpixel bounds scaled by the zoom factor, rounded outward to whole
  // units.
  virtual LongRect GetZoomedBounds(ZoomFactor zoom) const;
  // The subpixel bounds rounded outward to pixels.
  virtual LongRect GetBounds() const;
  // GetZoomedBounds grown by what the outline needs around it.
  virtual LongRect GetZoomedUpdateBounds(ZoomFactor zoom) const;
  // Grows the rectangle by one unit on every side.
  virtual void OutsetForOutline(LongRect& rect) const;
  // Draws the outline into the mask buffer (its scale is the zoom), clipped
  // to the rectangle. Nothing in the base.
  virtual void FrameOutline(MaskBuffer* bitmap, const LongRect& clip) const;
  // Renders the shape into an 8-bit plane. Nothing in the base.
  virtual void RenderMask(const PlaneRef& plane, bool antiAlias) const;
  // Bounds in 1/32 pixel; the empty rectangle in the base.
  virtual LongRect GetSubpixelBounds() const;

  // The outline cache that shows the shape (none).
  void SetCache(TOutlineCache* cache) { cache_ = cache; }
  TOutlineCache* Cache() const { return cache_; }

 private:
  TOutlineCache* cache_ = nullptr;
};
using ShapeRef = TRef<TShape>;
