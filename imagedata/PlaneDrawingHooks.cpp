#include "imagedata/PlaneDrawingHooks.h"

#include "framework/objects/RowBuffer.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TiledPlane.h"
#include "pixels/DisplaySuite.h"
#include "pixels/SelectionSuite.h"
#include "toolbox/DisplayConversion.h"
#include "toolbox/DrawingPort.h"

void InstallPlaneDrawingHooks() {
  PlaneDrawingServices& services = ThePlaneDrawingServices();
  services.forEachTilePiece = [](const TTiledPlane* plane, const LongRect& rect,
                                 const PlaneDrawingServices::PieceVisitor& visit) {
    // Only the plane's tiles can be read: a rectangle reaching past them (a
    // mask drawn while its float moves) is cut to them.
    const LongRect within = plane != nullptr ? rect.Intersect(plane->AllocationRect()) : rect;
    if (within.IsEmpty()) return;
    TTileIterator tiles;
    tiles.InitOnPlane(plane, within, false);
    TilePiece piece;
    while (tiles.Next(piece)) {
      TTileReadLock lock(plane, piece.rect.top, piece.rect.left);
      visit(piece.rect, lock.Pixels(), lock.RowStride());
    }
    tiles.Finish();
  };
  services.takeRowBuffer = [](int32_t& size) -> uint8_t* {
    if (RowBufferSize() == 0 || IsRowBufferBusy()) return nullptr;
    size = int32_t(RowBufferSize());
    return TakeRowBuffer();
  };
  services.releaseRowBuffer = [] { ReleaseRowBuffer(); };
  // 1:1 and magnified views replicate each sample factor times both ways.
  services.magnifySamples = [](const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride,
                               int rows, int columns, int magnitude, int phaseV, int phaseH) {
    sele::ReplicatePixels::Call(source, destination, int16_t(rows), int16_t(columns), int16_t(phaseV), int16_t(phaseH),
                                int16_t(sourceStride), int16_t(destinationStride), int16_t(magnitude));
  };
  // Reduced views take every factor-th sample of every factor-th row.
  services.reduceSamples = [](const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride,
                              int rows, int columns, int factor) {
    disp::CopySamples::Call(source, destination, int16_t(rows), int16_t(columns), sourceStride * factor,
                            int16_t(factor), int16_t(destinationStride));
  };
  // The strip becomes the outline bits of its rows in the 1-bit record; the
  // mode picks the outline (0 selected samples, 1 any non-zero sample). The
  // strip's border of one sample is the margin the outline reads.
  services.convertStrip = [](const uint8_t* strip, int stripStride, int rows, int width, PortPixelRecord* record,
                             int recordRow, int16_t mode) {
    const int rowBytes = record->rowBytes & kRowBytesMask;
    sele::MaskOutline::Call(strip + stripStride + 1, static_cast<uint8_t*>(record->baseAddress) + recordRow * rowBytes,
                            int16_t(rows), int16_t(width), int16_t(stripStride), int16_t(rowBytes), uint8_t(mode));
  };
}
