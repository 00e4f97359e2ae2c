/*
 * Carries pixels between grey, indexed and RGB planes by two routes. Table mapping and RGB-to-grey
 * walk the tile pieces common to the planes involved, lock each piece and hand raw pointers to a
 * routine-table cell. The pass to indexed copies rows into full-width band buffers instead,
 * because error diffusion runs along whole rows and carries its errors downward. Indexed to grey
 * and indexed to RGB are the same table pass under different tables, while grey to RGB only copies
 * planes. Destination planes must exist beforehand; FillMissingPlanes can make them.
 */
#include "imagedata/ChannelConversions.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "color/ColorValue.h"
#include "framework/objects/RowBuffer.h"
#include "imagedata/BandIterator.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "pixels/ConversionSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr ErrorCode kParamErr = -50;
constexpr int32_t kInverseTableBytes = 32768;

void Require(bool condition) {
  if (!condition) RaiseFailure(kParamErr, 0);
}

// Each piece of the rectangle that lies within one tile of every plane,
// polling for cancel once per piece.
void ForEachCommonPiece(const std::vector<const TTiledPlane*>& planes, const LongRect& rect,
                        const std::function<void(const TilePiece&)>& body, size_t level = 0) {
  // Each level cuts the piece from the level above along its own plane's tile edges. With tiles
  // 128 wide in the first plane and 100 in the second, both starting at column 0, columns 0 to 128
  // reach the body as 0 to 100 and 100 to 128. The list must hold at least one plane.
  TTileIterator tiles;
  tiles.InitOnPlane(planes[level], rect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    if (level + 1 < planes.size()) {
      ForEachCommonPiece(planes, piece.rect, body, level + 1);
      continue;
    }
    // Polled only at the deepest level and before the body takes its tile locks, so a cancel
    // raised here finds none of them held.
    PollEventsAndCheckCancel(true);
    body(piece);
  }
}

int16_t Columns(const LongRect& r) { return int16_t(r.right - r.left); }

// Three source pieces at one stride for the three-plane cells: the tiles'
// own pixels when their strides agree, else copies.
struct RGBPiece {
  // These point into locked tiles or into copies, so they are good only while the locks and this
  // struct live.
  const uint8_t* pixels[3] = {};
  int32_t stride = 0;
  std::vector<uint8_t> copies;
};

}  // namespace

void MapChannelThroughTable(const PlaneRef& source, const PlaneRef& destination, const uint8_t table[256]) {
  Require(source && destination && source->Depth() == 8 && destination->Depth() == 8);
  // MapArea is given no table, so the table has to be set before the first piece.
  memo::SetLookupTable::Call(table);
  ForEachCommonPiece({source.Get(), destination.Get()}, source->Bounds(), [&](const TilePiece& piece) {
    TTileReadLock in(source.Get(), piece);
    TTileWriteLock out(destination.Get(), piece);
    memo::MapArea::Call(in.Pixels(), out.Pixels(), piece.rows, piece.columns, in.RowStride(), out.RowStride());
  });
}

void GrayMapOfColorTable(const ColorTable768& table, uint8_t map[256]) {
  // The table is planar: entry 5 has its red at 5, its green at 261 and its blue at 517.
  for (int i = 0; i < 256; ++i)
    map[i] = TColorValue::RGB8(table[size_t(i)], table[size_t(256 + i)], table[size_t(512 + i)]).GetGrayLevel();
}

void ConvertIndexedChannelToGray(const PlaneRef& index, const PlaneRef& destination, const ColorTable768& table) {
  uint8_t map[256];
  // The greys are worked out once for the 256 entries, so each pixel then costs only a lookup.
  GrayMapOfColorTable(table, map);
  MapChannelThroughTable(index, destination, map);
}

void ConvertIndexedChannelToRGB(const PlaneRef& index, const PlaneRef& red, const PlaneRef& green,
                                const PlaneRef& blue, const ColorTable768& table) {
  {
    // Each fraction is taken of what is left: 0.33 of the whole, then half of the remaining 0.67,
    // then the rest, which gives three nearly equal parts. The braces end one range before the
    // next begins.
    const TProgressRange part(0.33);
    MapChannelThroughTable(index, red, table.data());
  }
  {
    const TProgressRange part(0.5);
    MapChannelThroughTable(index, green, table.data() + 256);
  }
  const TProgressRange rest(1.0);
  MapChannelThroughTable(index, blue, table.data() + 512);
}

void ConvertGrayChannelToRGB(const PlaneRef& gray, const PlaneRef& red, const PlaneRef& green, const PlaneRef& blue) {
  Require(gray && red && green && blue);
  {
    const TProgressRange part(0.33);
    gray->CopyTo(red, gray->Bounds(), false, true);
  }
  {
    const TProgressRange part(0.5);
    // Red already holds the grey levels here, so it serves as the source for green and blue and
    // must be filled first.
    red->CopyTo(green, red->Bounds(), false, true);
  }
  const TProgressRange rest(1.0);
  red->CopyTo(blue, red->Bounds(), false, true);
}

void ConvertRGBPlanesToGray(const PlaneRef& red, const PlaneRef& green, const PlaneRef& blue,
                            const PlaneRef& destination) {
  Require(red && green && blue && destination && destination->Depth() == 8);
  ForEachCommonPiece({red.Get(), green.Get(), blue.Get(), destination.Get()}, red->Bounds(),
                     [&](const TilePiece& piece) {
                       TTileReadLock r(red.Get(), piece), g(green.Get(), piece), b(blue.Get(), piece);
                       TTileWriteLock out(destination.Get(), piece);
                       RGBPiece in;
                       TTileReadLock* locks[3] = {&r, &g, &b};
                       // The grey cell takes a single stride for its three sources, so the tiles
                       // can be used in place only when their strides agree.
                       if (r.RowStride() == g.RowStride() && r.RowStride() == b.RowStride()) {
                         for (int c = 0; c < 3; ++c) in.pixels[c] = locks[c]->Pixels();
                         in.stride = r.RowStride();
                       } else {
                         // The copies are packed without row padding, one plane after another. A
                         // piece of 10 rows by 20 columns gives a size of 200, 600 bytes in all,
                         // and planes starting at 0, 200 and 400. The buffer gets its full size
                         // before pointers into it are taken, since a later resize could move it.
                         in.stride = piece.columns;
                         const size_t size = size_t(piece.rows) * size_t(piece.columns);
                         in.copies.resize(size * 3);
                         for (int c = 0; c < 3; ++c) {
                           uint8_t* copy = in.copies.data() + size * size_t(c);
                           memo::CopyArea::Call(locks[c]->Pixels(), copy, piece.rows, piece.columns,
                                                locks[c]->RowStride(), in.stride);
                           in.pixels[c] = copy;
                         }
                       }
                       conv::PlanarRGBToGrayGamma::Call(in.pixels[0], in.pixels[1], in.pixels[2], out.Pixels(),
                                                        piece.rows, piece.columns, in.stride, out.RowStride());
                     });
}

void ConvertRGBPlanesToIndexed(const PlaneRef& red, const PlaneRef& green, const PlaneRef& blue,
                               const PlaneRef& destination, const ColorTable768& table) {
  Require(red && green && blue && destination && destination->Depth() == 8);
  const LongRect rect = red->Bounds();
  const int32_t columns = Columns(rect);
  if (rect.IsEmpty()) return;
  // Errors carry from band to band: two rows of (columns + 2) x 3.
  std::vector<int16_t> errors(size_t(columns + 2) * 6, 0);
  std::vector<uint8_t> inverse(kInverseTableBytes);
  {
    // The shared row buffer is the work space when it is free and large
    // enough.
    std::vector<uint8_t> own;
    uint8_t* work = nullptr;
    // Held through a pointer because the lock is taken only on one path; it is released at the end
    // of this block, before the band loop starts.
    std::unique_ptr<TRowBufferLock> shared;
    if (!IsRowBufferBusy() && RowBufferSize() >= size_t(kInverseTableBytes)) {
      shared = std::make_unique<TRowBufferLock>();
      work = shared->Buffer();
    }
    // Reached when the shared buffer was busy, too small or gave no address.
    if (work == nullptr) {
      own.resize(kInverseTableBytes);
      work = own.data();
    }
    conv::BuildInverseColorTable::Call(table.data(), inverse.data(), work);
  }
  // At least one row, so that the buffers and the bands can't have zero height.
  const int16_t bandRows = std::max<int16_t>(1, destination->TileHeight());
  const size_t bandBytes = size_t(columns) * size_t(bandRows);
  // Sized once for a full band and reused; 1000 columns by 128 rows takes 128000 bytes for each
  // buffer.
  std::vector<uint8_t> r(bandBytes), g(bandBytes), b(bandBytes), out(bandBytes);
  TBandIterator bands(destination, rect, bandRows);
  TilePiece band;
  while (bands.Next(band)) {
    PollEventsAndCheckCancel(true);
    {
      // Reading takes 0.375 of the band's progress, diffusion 0.8 of the remaining 0.625, which is
      // 0.5, and writing the last 0.125.
      const TProgressRange read(0.375);
      {
        const TProgressRange part(0.33);
        CopyPlaneRowsOut(*red, band.rect, r.data(), columns);
      }
      {
        const TProgressRange part(0.5);
        CopyPlaneRowsOut(*green, band.rect, g.data(), columns);
      }
      CopyPlaneRowsOut(*blue, band.rect, b.data(), columns);
    }
    {
      const TProgressRange diffuse(0.8);
      // The row offset counts from the top of the whole rectangle and the error rows are the same
      // for each band, so the bands have to be diffused in order. With 64-row bands the second one
      // passes 64.
      conv::DiffuseToPalette::Call(r.data(), g.data(), b.data(), out.data(), band.rows, band.columns,
                                   int16_t(band.rect.top - rect.top), columns, columns, table.data(),
                                   inverse.data(), errors.data());
    }
    const TProgressRange write(1.0);
    CopyPlaneRowsIn(*destination, band.rect, out.data(), columns);
  }
}


void FillMissingPlanes(ChannelPlanes& planes, const LongRect& rect, int16_t n) {
  // A plane already in its slot is kept whatever its bounds, and an n above the slot count is cut
  // to it.
  for (int16_t i = 0; i < n && i < kChannelSlotCount; ++i)
    if (!planes[i]) planes[i] = NewTiledPlane(rect, 8);
}
