/*
 * Gives modules access to the pixels of 8-bit planes through a set of plain functions placed in
 * the engine's routine slots. Each port function takes the plane from the reference it is handed
 * and answers an empty port at once. Reads and writes then check the module's buffer, and the
 * copy, fill or tile walk runs under RunGuarded, so that a raised failure comes back as a 16-bit
 * answer. Nothing is kept here between calls.
 */
#include "plugins/host/ChannelPortSuite.h"

#include <algorithm>

#include "imagedata/PixelMap.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "pixels/MemorySuite.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"

namespace {

// Largest int16_t value. The fill's rows and columns are clamped to it and a larger column step is
// refused, so the casts to int16_t further down cannot wrap to a negative number.
constexpr int32_t kLongestSide = 0x7FFF;

const TTiledPlane* PlaneOf(const PlaneRef* port) { return port != nullptr ? port->Get() : nullptr; }

uint8_t PortIsEmpty(const PlaneRef* port) { return PlaneOf(port) == nullptr ? 1 : 0; }

void PortBounds(const PlaneRef* port, LongRect* bounds) {
  if (bounds == nullptr) return;
  const TTiledPlane* plane = PlaneOf(port);
  *bounds = plane != nullptr ? plane->Bounds() : LongRect{};
}

// The buffer a module hands in: its rows must not run into each other, and
// the copy steps through it in 16 bits.
bool BufferFits(const uint8_t* buffer, const LongRect& area, int32_t rowBytes, int32_t columnBytes) {
  if (buffer == nullptr || columnBytes < 1 || columnBytes > kLongestSide) return false;
  const int64_t columns = int64_t(area.right) - area.left;
  // Only the first byte of the last column has to fit: 10 columns 3 bytes apart need 9 * 3 + 1 =
  // 28 row bytes. Callers have already turned away empty areas, so the sum is at least 1 and a
  // zero or negative row step fails here.
  return int64_t(rowBytes) >= (columns - 1) * columnBytes + 1;
}

// The cast drops const because one buffer type serves both directions; in a write the buffer is
// only the source of the copy. The column step is not part of the buffer and travels beside it.
PixelBuffer BufferOf(const uint8_t* buffer, const LongRect& area, int32_t rowBytes) {
  PixelBuffer b;
  b.bounds = area;
  b.base = const_cast<uint8_t*>(buffer);
  b.rowBytes = rowBytes;
  b.depth = 8;
  return b;
}

int16_t ReadPort(uint8_t* buffer, const LongRect* area, int32_t rowBytes, int32_t columnBytes, const PlaneRef* port,
                 int16_t fill, uint8_t transposed, uint8_t poll) {
  if (area == nullptr || area->IsEmpty()) return 0;
  // The buffer is judged before the port, so unfit memory answers kParamErr even when the port is
  // empty and nothing would be copied.
  if (!BufferFits(buffer, *area, rowBytes, columnBytes)) return kParamErr;
  const TTiledPlane* plane = PlaneOf(port);
  if (plane == nullptr) {
    if (fill < 0) return 0;
    const int32_t rows = std::clamp(area->bottom - area->top, 0, kLongestSide);
    const int32_t columns = std::clamp(area->right - area->left, 0, kLongestSide);
    return RunGuarded([&] {
      memo::FillStrided::Call(buffer, int16_t(rows), int16_t(columns), rowBytes, columnBytes, uint8_t(fill));
    });
  }
  if (plane->Depth() != 8) return kWrongDepthPort;
  return RunGuarded([&] {
    CopyPlaneToBuffer(*plane, BufferOf(buffer, *area, rowBytes), int16_t(columnBytes), kMarginLeave, transposed != 0,
                      poll != 0);
  });
}

int16_t WritePort(const uint8_t* buffer, const LongRect* area, int32_t rowBytes, int32_t columnBytes,
                  const PlaneRef* port, uint8_t transposed, uint8_t poll) {
  TTiledPlane* plane = port != nullptr ? port->Get() : nullptr;
  // Unlike a read, an empty port ends the call before the buffer is looked at, so it answers 0
  // whatever the buffer is.
  if (plane == nullptr || area == nullptr || area->IsEmpty()) return 0;
  if (!BufferFits(buffer, *area, rowBytes, columnBytes)) return kParamErr;
  if (plane->Depth() != 8) return kWrongDepthPort;
  return RunGuarded([&] {
    CopyBufferToPlane(BufferOf(buffer, *area, rowBytes), *plane, int16_t(columnBytes), transposed != 0, poll != 0);
  });
}

int16_t ForEachTile(const PlaneRef* port, const LongRect* area, PortTileProcedure procedure, void* userData,
                    uint8_t write) {
  TTiledPlane* plane = port != nullptr ? port->Get() : nullptr;
  if (plane == nullptr || area == nullptr) return 0;
  const LongRect inside = area->Intersect(plane->Bounds());
  if (inside.IsEmpty()) return 0;
  // A missing procedure is an error only when there is a piece to visit; an area wholly outside
  // the plane has already answered 0.
  if (procedure == nullptr) return kParamErr;
  return RunGuarded([&] {
    TTileIterator pieces;
    pieces.InitOnPlane(plane, inside, false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      // Declared outside the branches so that it outlives the lock: the piece is unlocked at the
      // closing brace, and a non-zero answer is raised with no tile held.
      int16_t answer = 0;
      if (write != 0) {
        TTileWriteLock lock(plane, piece);
        answer = procedure(&piece.rect, lock.Pixels(), lock.RowStride(), userData);
      } else {
        TTileReadLock lock(plane, piece);
        answer = procedure(&piece.rect, lock.Pixels(), lock.RowStride(), userData);
      }
      if (answer != 0) RaiseFailure(answer, 0);
    }
  });
}

int16_t PortProgress(int32_t done, int32_t total) {
  return RunGuarded([&] { UpdateProgress(done, total); });
}

void PortOrigin(const PlaneRef* port, LongPoint* origin, int32_t* tileWidth, int32_t* tileHeight) {
  const TTiledPlane* plane = PlaneOf(port);
  // Each output is optional and a null one is skipped. An empty port gives a zero point and zero
  // tile sizes, so a caller must not divide by them unchecked.
  if (origin != nullptr) *origin = plane != nullptr ? plane->AllocationRect().Corner(0) : LongPoint{};
  if (tileWidth != nullptr) *tileWidth = plane != nullptr ? plane->TileWidth() : 0;
  if (tileHeight != nullptr) *tileHeight = plane != nullptr ? plane->TileHeight() : 0;
}

}  // namespace

void InstallChannelPortCells() {
  hilv::PortIsEmpty::Install(&PortIsEmpty);
  hilv::PortBounds::Install(&PortBounds);
  hilv::ReadPort::Install(&ReadPort);
  hilv::WritePort::Install(&WritePort);
  hilv::ForEachTile::Install(&ForEachTile);
  hilv::PortProgress::Install(&PortProgress);
  hilv::PortOrigin::Install(&PortOrigin);
}
