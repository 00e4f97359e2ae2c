/*
 * Renders selection masks into 8-bit planes, either from a shape or from content drawn in black on
 * a 1-bit port. A shape without a radius renders straight into the plane; with one it goes into a
 * temporary plane first, and the registered feather service blurs that into the target. Drawn
 * content goes tile by tile through one reused TBitPort, larger than a tile by the supersampling
 * factor, and is reduced to coverage bytes. The feather functions must be registered before a
 * source with a radius is made or used.
 */
#include "editing/MaskSources.h"

#include "imagedata/Reserve.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "pixels/ConversionSuite.h"
#include "toolbox/ColorTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PortColors.h"
#include "toolbox/Failure.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/OffscreenBuffer.h"

// One shared instance, created on the first call; registering means assigning its two members.
FeatherService& GetFeatherService() {
  static FeatherService service;
  return service;
}

// ---- Shapes ----

int32_t TShapeMaskSource::Margin() const {
  if (radius_ == 0) return 0;
  const FeatherService& feather = GetFeatherService();
  if (!feather.kernelMargin || !feather.blur) RaiseFailure(kUnimplemented, 0);
  return feather.kernelMargin(radius_);
}

void TShapeMaskSource::GetMaskBounds(LongRect& rect) const {
  rect = shape_->GetBounds();
  // An empty shape stays empty: growing its bounds by the margin would give it an area.
  if (radius_ != 0 && !rect.IsEmpty()) {
    const int32_t m = Margin();
    rect.Inset(-m, -m);
  }
}

void TShapeMaskSource::RenderMaskInto(const PlaneRef& plane) const {
  const LongRect bounds = shape_->GetBounds();
  plane->FillAll(0);
  if (bounds.IsEmpty()) return;
  if (radius_ == 0) {
    shape_->RenderMask(plane, antiAlias_);
    return;
  }
  // Only the part of the shape the feather can carry into the plane.
  const int32_t m = Margin();
  // With a plane over columns 0 to 256, a margin of 10 and a shape over 100 to 500, only columns
  // 100 to 266 are rendered sharp. Pixels further out cannot reach the plane.
  LongRect reach = plane->Bounds();
  reach.Inset(-m, -m);
  const LongRect area = reach.Intersect(bounds);
  if (area.IsEmpty()) return;
  PlaneRef sharp = NewTiledPlane(area, 8);
  {
    TProgressRange range(0.01);
    sharp->FillAll(0);
  }
  {
    TProgressRange range(0.5);
    shape_->RenderMask(sharp, antiAlias_);
  }
  GetFeatherService().blur(sharp, plane, plane->Bounds(), radius_);
}

MaskSourceRef NewShapeMaskSource(const ShapeRef& shape, bool antiAlias, Fixed radius) {
  const FeatherService& feather = GetFeatherService();
  // Checked here as well as in Margin, so that the request fails when the source is made and not
  // later during rendering.
  if (radius != 0 && (!feather.kernelMargin || !feather.blur)) RaiseFailure(kUnimplemented, 0);
  return MaskSourceRef(new TShapeMaskSource(shape, antiAlias, radius));
}

// ---- Drawn content ----

TBitPort::TBitPort(int16_t width, int16_t height) : saved_(GetCurrentPort()) {
  const int16_t error = OpenOffscreenWorld(port_, 1, ShortRect{0, 0, height, width}, nullptr, 0);
  if (error != 0 || port_ == nullptr) RaiseFailure(error != 0 ? error : kMemFullErr, 0);
  if (port_->pixels->baseAddress == nullptr) AllocateOffscreenPixels(port_);
  SetCurrentPort(port_);
  SetPortForeIndexed(kBlackColorNumber);
  SetPortBackIndexed(kWhiteColorNumber);
}

TBitPort::~TBitPort() {
  // The saved port comes back first, so that the current port is never one that has been disposed
  // of.
  SetCurrentPort(saved_);
  if (port_ != nullptr) DisposeOffscreenPort(port_);
}

void TDrawnMaskSource::RenderMaskInto(const PlaneRef& plane) const {
  const int16_t factor = SupersampleFactor();
  if (factor < 1) RaiseFailure(kUnimplemented, 0);
  const int32_t width = int32_t(plane->TileWidth()) * factor, height = int32_t(plane->TileHeight()) * factor;
  // Port rectangles hold 16-bit coordinates, so a larger product would be cut off by the casts
  // below.
  if (width > 32767 || height > 32767) RaiseFailure(kMemFullErr, 0);
  // Bytes of the 1-bit port: each row is rounded up to an even byte count, plus 4 spare. A width
  // of 1024 gives 128 + 4 = 132 bytes per row.
  TVMReserve reserve(((((width + 15) / 8) & ~1) + 4) * height);
  TBitPort port{int16_t(width), int16_t(height)};
  const ShortRect all{0, 0, int16_t(height), int16_t(width)};
  TTileIterator pieces;
  pieces.InitOnPlane(plane.Get(), plane->Bounds(), false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    PollEventsAndCheckCancel(true);
    TTileWriteLock lock(plane.Get(), piece);
    // The port still holds the previous piece, so it is painted white before the foreground goes
    // back to black for DrawPiece.
    SetPortForeIndexed(kWhiteColorNumber);
    PaintRectWithForeColor(all);
    SetPortForeIndexed(kBlackColorNumber);
    DrawPiece(piece.rect);
    // Has to follow the drawing and precede the reduction, which reads the port's pixel memory
    // directly.
    ReadPortBitmapBits(port.Port());
    const PortPixelRecord* bits = port.Port()->pixels;
    conv::BitmapToGrayReduce::Call(static_cast<const uint8_t*>(bits->baseAddress), lock.Pixels(), piece.rows,
                                   piece.columns, 0, bits->rowBytes & kRowBytesMask, lock.RowStride(), factor);
  }
}
