#include "imagedata/PlaneDrawingHooks.h"

#include "framework/objects/RowBuffer.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TiledPlane.h"
#include "pixels/DisplaySuite.h"
#include "toolbox/DisplayConversion.h"

void InstallPlaneDrawingHooks() {
  PlaneDrawingServices& services = ThePlaneDrawingServices();
  services.forEachTilePiece = [](const TTiledPlane* plane, const LongRect& rect,
                                 const PlaneDrawingServices::PieceVisitor& visit) {
    TTileIterator tiles;
    tiles.InitOnPlane(plane, rect, false);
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
  // Reduced views take every factor-th sample of every factor-th row.
  services.reduceSamples = [](const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride,
                              int rows, int columns, int factor) {
    disp::CopySamples::Call(source, destination, int16_t(rows), int16_t(columns), sourceStride * factor,
                            int16_t(factor), int16_t(destinationStride));
  };
}
