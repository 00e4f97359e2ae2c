#pragma once
// Mask sources of the selection tools: a selection shape with an
// anti-alias flag and an optional feather radius, and the base of sources
// whose content is drawn with the drawing layer into a 1-bit port at a
// supersampling factor (the type tool's text).
#include <cstdint>
#include <functional>

#include "imagedata/commands/MaskSource.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/Fixed.h"
#include "imageviews/Shape.h"

// The feather pass of the area filters: the margin a radius (16.16 pixels)
// reaches, and the blurred mask of a plane written into another over the
// destination's bounds. Both empty until the filters register them; a
// feathered request is refused while they are.
struct FeatherService {
  std::function<int32_t(Fixed radius)> kernelMargin;
  std::function<void(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, Fixed radius)> blur;
};
FeatherService& GetFeatherService();

class TShapeMaskSource final : public TMaskSource {
 public:
  TShapeMaskSource(const ShapeRef& shape, bool antiAlias, Fixed radius)
      : shape_(shape), antiAlias_(antiAlias), radius_(radius) {}
  // The shape's pixel bounds, grown by the feather margin.
  void GetMaskBounds(LongRect& rect) const override;
  void RenderMaskInto(const PlaneRef& plane) const override;
  const ShapeRef& Shape() const { return shape_; }

 private:
  int32_t Margin() const;

  ShapeRef shape_;
  bool antiAlias_;
  Fixed radius_;
};

// Raises 0x8001 (not available) for a feather radius while no feather pass
// is registered.
MaskSourceRef NewShapeMaskSource(const ShapeRef& shape, bool antiAlias, Fixed radius);

// An offscreen 1-bit port made current for a scope, black on white; the
// port that was current comes back and the offscreen port goes.
class TBitPort final : public TStackObject {
 public:
  TBitPort(int16_t width, int16_t height);
  ~TBitPort() override;
  DrawingPort* Port() const { return port_; }

 private:
  DrawingPort* saved_;
  DrawingPort* port_ = nullptr;
};

class TDrawnMaskSource : public TMaskSource {
 public:
  // Draws the plane tile by tile into a 1-bit port of one tile times the
  // factor; each factor x factor block becomes one byte of coverage.
  void RenderMaskInto(const PlaneRef& plane) const override;
  // At least 1 in every source that draws (0 here).
  virtual int16_t SupersampleFactor() const { return 0; }
  // Draws the content of one plane piece into the current port, scaled by
  // the factor, the piece's top-left at the port's origin.
  virtual void DrawPiece(const LongRect& piece) const { (void)piece; }
};
