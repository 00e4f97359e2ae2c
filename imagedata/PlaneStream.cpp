// The plane stream: the bytes of a plane in stored data. The bounds (four
// signed 32-bit values) and the depth (signed 16-bit), then one band record
// per 16,384 rows: a flag byte (1 packed, 0 raw); packed, the PackBits length
// of each row (signed 16-bit) and the packed rows; raw, the rows as they are.
// A row's packed form is the packed pieces of its tiles one after the other,
// so no run crosses a tile column. A band is packed only when that saves
// bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TilePieces.h"
#include "imagedata/TiledPlane.h"
#include "pixels/CoreSuite.h"
#include "pixels/FileSuite.h"
#include "pixels/PixelServices.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/Progress.h"

namespace {

constexpr int32_t kBandRows = 16384;
constexpr int32_t kRowBufferBytes = 65536;
constexpr int32_t kReadGroupRows = 300;

class TProgressRangeScope : public TStackObject {
 public:
  explicit TProgressRangeScope(double fraction) { BeginProgressRange(fraction); }
  ~TProgressRangeScope() override { EndProgressRange(); }
};

// Budgeted memory for the scope; a passing failure gives it back.
class TBudgetedBuffer : public TStackObject {
 public:
  explicit TBudgetedBuffer(int32_t bytes) : handle_(NewBudgetedHandle(bytes)) {}
  ~TBudgetedBuffer() override { DisposeBudgetedHandle(handle_); }
  template <class T>
  T* Data() const {
    return HandleData<T>(handle_);
  }

 private:
  MemoryHandle handle_;
};

void PollForCancel() {
  const auto& services = PixelServices();
  if (services.isLongOperationOpen && services.isLongOperationOpen()) core::CheckCancelAndRaise::Call();
}

uint8_t* RowBufferOrFail(TRowBufferLock& lock) {
  if (lock.Buffer() == nullptr || RowBufferSize() < size_t(kRowBufferBytes)) RaiseFailure(kMemFullErr);
  return lock.Buffer();
}

int32_t RowBytesOf(const TTiledPlane& plane) {
  const LongRect& b = plane.Bounds();
  return int32_t((int64_t(b.right - b.left) * plane.Depth() + 7) / 8);
}

// Tile pieces can be packed on their own when each starts on a byte of the
// stored row: always at 8 and 16 bits, at 1 bit when the bounds start on a
// byte of the tiles.
bool PiecesAreByteAligned(const TTiledPlane& plane) {
  return plane.Depth() != 1 || plane.BitOffset(plane.Bounds().left) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

void TTiledPlane::Write(TStreamWriter& writer) const {
  writer.WriteLong(bounds_.top);
  writer.WriteLong(bounds_.left);
  writer.WriteLong(bounds_.bottom);
  writer.WriteLong(bounds_.right);
  writer.WriteShort(depth_);
  for (int32_t top = bounds_.top; top < bounds_.bottom; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, bounds_.bottom - top);
    TProgressRangeScope range(double(rows) / double(bounds_.bottom - top));
    WriteBand(writer, top, rows);
  }
}

void TTiledPlane::WriteBand(TStreamWriter& writer, int32_t top, int32_t rows) const {
  const int32_t rowBytes = RowBytesOf(*this);
  const LongRect band{top, bounds_.left, top + rows, bounds_.right};
  const bool byPiece = PiecesAreByteAligned(*this);
  TRowBufferLock rowBuffer;
  uint8_t* buffer = RowBufferOrFail(rowBuffer);
  TBudgetedBuffer lengthMemory(rows * int32_t(sizeof(int32_t)));
  int32_t* lengths = lengthMemory.Data<int32_t>();
  std::fill(lengths, lengths + rows, 0);

  // Rows that cannot be packed piece by piece are measured and packed whole
  // from a copy.
  const int32_t chunkRows = std::max<int32_t>(1, std::min<int32_t>(tileHeight_, kRowBufferBytes / rowBytes));
  std::vector<uint8_t> wholeRows;
  std::vector<int16_t> pieceLengths;

  {
    TProgressRangeScope measuring(0.3);
    if (byPiece) {
      TTileIterator pieces;
      pieces.InitOnPlane(this, band, true);
      TilePiece piece;
      while (pieces.Next(piece)) {
        PollForCancel();
        TTileReadLock lock(this, piece);
        pieceLengths.assign(size_t(piece.rows), 0);
        file::AddPackedRowSizes::Call(lock.Pixels(), pieceLengths.data(), piece.rows,
                                      int16_t((piece.columns * depth_ + 7) / 8), lock.RowStride());
        for (int16_t r = 0; r < piece.rows; ++r) lengths[piece.rect.top - top + r] += pieceLengths[size_t(r)];
      }
    } else {
      wholeRows.resize(size_t(chunkRows) * size_t(rowBytes));
      pieceLengths.assign(size_t(chunkRows), 0);
      for (int32_t y = top; y < top + rows; y += chunkRows) {
        PollForCancel();
        const int32_t n = std::min(chunkRows, top + rows - y);
        CopyPlaneRowsOut(*this, {y, bounds_.left, y + n, bounds_.right}, wholeRows.data(), rowBytes);
        std::fill(pieceLengths.begin(), pieceLengths.end(), int16_t(0));
        file::AddPackedRowSizes::Call(wholeRows.data(), pieceLengths.data(), int16_t(n), int16_t(rowBytes),
                                      rowBytes);
        for (int32_t r = 0; r < n; ++r) lengths[y - top + r] = pieceLengths[size_t(r)];
      }
    }
  }

  int64_t packed = 2 * int64_t(rows);
  int32_t longest = 0;
  for (int32_t r = 0; r < rows; ++r) {
    packed += lengths[r];
    longest = std::max(longest, lengths[r]);
  }
  // A row whose packed length does not fit its 16-bit field, or whose width
  // does not fit the unpacker's column count, is stored raw.
  const bool usePacking = packed < int64_t(rows) * rowBytes && longest <= 0x7FFF && rowBytes <= 0x7FFF;
  writer.WriteByte(usePacking ? 1 : 0);
  TProgressRangeScope writing(1.0);

  if (!usePacking) {
    const int32_t rawRows = std::max<int32_t>(1, std::min<int32_t>(tileHeight_, kRowBufferBytes / rowBytes));
    for (int32_t y = top; y < top + rows; y += rawRows) {
      PollForCancel();
      const int32_t n = std::min(rawRows, top + rows - y);
      CopyPlaneRowsOut(*this, {y, bounds_.left, y + n, bounds_.right}, buffer, rowBytes);
      writer.WriteBytes(n * rowBytes, buffer);
    }
    return;
  }

  {
    std::vector<int16_t> stored(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) stored[size_t(r)] = int16_t(lengths[r]);
    writer.WriteShortArray(rows, stored.data());
  }
  const int32_t packRows = std::min<int32_t>(kRowBufferBytes / (longest + 4), tileHeight_);
  if (packRows < 1) RaiseFailure(kMemFullErr);
  std::vector<uint8_t*> slots(static_cast<size_t>(packRows));
  for (int32_t y = top; y < top + rows; y += packRows) {
    const int32_t n = std::min(packRows, top + rows - y);
    int32_t total = 0;
    for (int32_t r = 0; r < n; ++r) {
      slots[size_t(r)] = buffer + total;
      total += lengths[y - top + r];
    }
    const LongRect chunk{y, bounds_.left, y + n, bounds_.right};
    if (byPiece) {
      TTileIterator pieces;
      pieces.InitOnPlane(this, chunk, false);
      TilePiece piece;
      while (pieces.Next(piece)) {
        PollForCancel();
        TTileReadLock lock(this, piece);
        file::PackBitsRows::Call(lock.Pixels(), slots.data() + (piece.rect.top - y), piece.rows,
                                 int16_t((piece.columns * depth_ + 7) / 8), lock.RowStride());
      }
    } else {
      PollForCancel();
      wholeRows.resize(size_t(n) * size_t(rowBytes));
      CopyPlaneRowsOut(*this, chunk, wholeRows.data(), rowBytes);
      file::PackBitsRows::Call(wholeRows.data(), slots.data(), int16_t(n), int16_t(rowBytes), rowBytes);
    }
    writer.WriteBytes(total, buffer);
  }
}

// ---------------------------------------------------------------------------
// Reading

void TTiledPlane::Read(TStreamReader& reader) {
  NoteChanged();
  LongRect stored;
  stored.top = reader.ReadLong();
  stored.left = reader.ReadLong();
  stored.bottom = reader.ReadLong();
  stored.right = reader.ReadLong();
  const int16_t depth = reader.ReadShort();
  if (stored != bounds_ || depth != depth_) RaiseFailure(kPlaneMismatchError);
  for (int32_t top = bounds_.top; top < bounds_.bottom; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, bounds_.bottom - top);
    TProgressRangeScope range(double(rows) / double(bounds_.bottom - top));
    ReadBand(reader, top, rows);
  }
}

void TTiledPlane::ReadBand(TStreamReader& reader, int32_t top, int32_t rows) {
  const int32_t rowBytes = RowBytesOf(*this);
  const uint8_t flag = reader.ReadByte();
  if (flag > 1) RaiseFailure(kDamagedPackedRowError);
  const int32_t chunkRows = std::max<int32_t>(1, std::min<int32_t>(tileHeight_, kRowBufferBytes / rowBytes));
  std::vector<uint8_t> unpacked(size_t(chunkRows) * size_t(rowBytes));

  if (flag == 0) {
    for (int32_t y = top; y < top + rows; y += chunkRows) {
      PollForCancel();
      const int32_t n = std::min(chunkRows, top + rows - y);
      reader.ReadBytes(n * rowBytes, unpacked.data());
      CopyPlaneRowsIn(*this, {y, bounds_.left, y + n, bounds_.right}, unpacked.data(), rowBytes);
    }
    return;
  }

  if (rowBytes > 0x7FFF) RaiseFailure(kDamagedPackedRowError);
  TBudgetedBuffer lengthMemory(rows * int32_t(sizeof(int16_t)));
  int16_t* lengths = lengthMemory.Data<int16_t>();
  reader.ReadShortArray(rows, lengths);
  // A stored length can only be what the packer gives a row of this width.
  const int32_t worst = file::PackBitsWorstCase(rowBytes);
  for (int32_t r = 0; r < rows; ++r)
    if (lengths[r] < 0 || lengths[r] > worst) RaiseFailure(kDamagedPackedRowError);

  TRowBufferLock rowBuffer;
  uint8_t* buffer = RowBufferOrFail(rowBuffer);
  for (int32_t y = top; y < top + rows; y += chunkRows) {
    PollForCancel();
    const int32_t n = std::min(chunkRows, top + rows - y);
    // Groups of packed rows that fit the row buffer.
    for (int32_t r = 0; r < n;) {
      int32_t count = 0, total = 0;
      while (r + count < n && count < kReadGroupRows &&
             (count == 0 || total + lengths[y - top + r + count] <= kRowBufferBytes))
        total += lengths[y - top + r + count++];
      reader.ReadBytes(total, buffer);
      const uint8_t* start = buffer;
      for (int32_t k = 0; k < count; ++k) {
        const int32_t length = lengths[y - top + r + k];
        if (!file::UnpackBitsRows::Call(&start, unpacked.data() + size_t(r + k) * size_t(rowBytes), 1,
                                        int16_t(rowBytes), rowBytes, length))
          RaiseFailure(kDamagedPackedRowError);
        start += length;
      }
      r += count;
    }
    CopyPlaneRowsIn(*this, {y, bounds_.left, y + n, bounds_.right}, unpacked.data(), rowBytes);
  }
}
