/*
 * Sizes, writes, reads and skips the rows of a rectangle of a tiled plane, moving them through a
 * flat buffer one band at a time so that a large plane needs little extra memory. Packed data is
 * written in two passes: AddPackedRowSizes gathers the counts for the table, then WritePlaneRows
 * packs the same rows again, so the plane must not change in between. Reading goes the other way:
 * ReadRowCounts gives the table that ReadPlaneRows or SkipPlaneRows then needs. RequireBytes runs
 * ahead of the stream reads, so short data raises a failure first.
 */
#include "formats/NativeRows.h"

#include <algorithm>

#include "formats/FormatErrors.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "pixels/FileSuite.h"
#include "toolbox/Failure.h"

namespace {

// Rows are copied in bands of about this many bytes.
constexpr int64_t kBandBytes = 1 << 20;
// Packed rows are read in groups of at most this many.
constexpr int32_t kReadGroupRows = 300;

// Rows of 3000 bytes give 1048576 / 3000 = 349 to a band; a row longer than a band still gets one
// to itself. rows must be at least 1, as std::clamp needs its low bound not above its high one;
// the callers return early on an empty rectangle.
int32_t BandRows(int32_t rowBytes, int32_t rows) {
  return int32_t(std::clamp<int64_t>(kBandBytes / std::max(rowBytes, 1), 1, rows));
}

}  // namespace

// Rounds up to whole bytes: 10 columns of depth 1 take (10 + 7) / 8 = 2. The product is 64-bit
// because columns x depth can pass the 32-bit range.
int32_t NativeRowBytes(int32_t columns, int16_t depth) { return int32_t((int64_t(columns) * depth + 7) / 8); }

int64_t NativeRawSize(const LongRect& rect, int16_t depth) {
  if (rect.IsEmpty()) return 0;
  return int64_t(NativeRowBytes(rect.right - rect.left, depth)) * (rect.bottom - rect.top);
}

int64_t NativeLeastSize(const LongRect& rect, int16_t depth) {
  if (rect.IsEmpty()) return 0;
  const int64_t rowBytes = NativeRowBytes(rect.right - rect.left, depth);
  // 100 columns of depth 8 count as 2 bytes a row, 8 columns of depth 1 as only 1, since the raw
  // row is smaller than a count.
  return (depth == 16 ? rowBytes : std::min<int64_t>(rowBytes, 2)) * (rect.bottom - rect.top);
}

int64_t BytesLeft(TStreamReader& reader) { return int64_t(reader.GetLength()) - reader.GetPosition(); }

void RequireBytes(TStreamReader& reader, int64_t count) {
  if (count < 0 || count > BytesLeft(reader)) RaiseFailure(kDamagedFileError, 0);
}

void AddPackedRowSizes(const TTiledPlane& plane, const LongRect& rect, std::vector<uint16_t>& sizes) {
  if (rect.IsEmpty()) return;
  const int32_t rowBytes = NativeRowBytes(rect.right - rect.left, plane.Depth());
  const int32_t rows = rect.bottom - rect.top;
  const int32_t band = BandRows(rowBytes, rows);
  std::vector<uint8_t> buffer(size_t(band) * size_t(rowBytes));
  std::vector<int16_t> counted(static_cast<size_t>(band));
  for (int32_t top = rect.top; top < rect.bottom; top += band) {
    const int32_t n = std::min(band, rect.bottom - top);
    CopyPlaneRowsOut(plane, {top, rect.left, top + n, rect.right}, buffer.data(), rowBytes);
    std::fill(counted.begin(), counted.end(), int16_t(0));
    file::AddPackedRowSizes::Call(buffer.data(), counted.data(), int16_t(n), int16_t(rowBytes), rowBytes);
    for (int32_t r = 0; r < n; ++r) sizes.push_back(uint16_t(counted[size_t(r)]));
  }
}

void WritePlaneRows(TStreamWriter& writer, const TTiledPlane& plane, const LongRect& rect, bool packed) {
  if (rect.IsEmpty()) return;
  const int32_t rowBytes = NativeRowBytes(rect.right - rect.left, plane.Depth());
  const int32_t rows = rect.bottom - rect.top;
  const int32_t band = BandRows(rowBytes, rows);
  std::vector<uint8_t> buffer(size_t(band) * size_t(rowBytes));
  std::vector<uint8_t> packedRows;
  std::vector<uint8_t*> slots(static_cast<size_t>(band));
  for (int32_t top = rect.top; top < rect.bottom; top += band) {
    const int32_t n = std::min(band, rect.bottom - top);
    CopyPlaneRowsOut(plane, {top, rect.left, top + n, rect.right}, buffer.data(), rowBytes);
    if (!packed) {
      writer.WriteBytes(n * rowBytes, buffer.data());
      continue;
    }
    const int32_t worst = file::PackBitsWorstCase(rowBytes);
    // Sized for the band's worst case before any row is packed: slots holds pointers into this
    // buffer, which a resize between rows could break.
    packedRows.resize(size_t(n) * size_t(worst));
    for (int32_t r = 0; r < n; ++r) {
      // Each row packed on its own, one after the other.
      uint8_t* out = r == 0 ? packedRows.data() : slots[size_t(r - 1)];
      // Packing moves the pointer in slots[r] past the row's bytes, so it ends as the start of the
      // next row, and the last one gives the band's packed size.
      slots[size_t(r)] = out;
      file::PackBitsRows::Call(buffer.data() + size_t(r) * size_t(rowBytes), &slots[size_t(r)], 1,
                               int16_t(rowBytes), rowBytes);
    }
    writer.WriteBytes(int32_t(slots[size_t(n - 1)] - packedRows.data()), packedRows.data());
  }
}

std::vector<uint16_t> ReadRowCounts(TStreamReader& reader, int64_t count) {
  // Checked before the vector is made, so a false count fails here and does not ask for a huge
  // allocation.
  RequireBytes(reader, count * 2);
  std::vector<uint16_t> counts(static_cast<size_t>(count));
  for (uint16_t& c : counts) c = uint16_t(reader.ReadShort());
  return counts;
}

void SkipPlaneRows(TStreamReader& reader, const LongRect& rect, int16_t depth, const uint16_t* counts) {
  if (rect.IsEmpty()) return;
  int64_t bytes = 0;
  if (counts == nullptr) {
    bytes = NativeRawSize(rect, depth);
  } else {
    for (int32_t r = 0; r < rect.bottom - rect.top; ++r) bytes += counts[r];
  }
  RequireBytes(reader, bytes);
  reader.SetPosition(int32_t(reader.GetPosition() + bytes));
}

void ReadPlaneRows(TStreamReader& reader, TTiledPlane* plane, const LongRect& rect, int16_t depth,
                   const uint16_t* counts, bool& damaged) {
  if (plane == nullptr) {
    SkipPlaneRows(reader, rect, depth, counts);
    return;
  }
  if (rect.IsEmpty()) return;
  const int32_t rowBytes = NativeRowBytes(rect.right - rect.left, depth);
  const int32_t rows = rect.bottom - rect.top;
  // counts is indexed from the rectangle's top row. 700 packed rows are read in groups of 300, 300
  // and 100.
  const int32_t band = counts == nullptr ? BandRows(rowBytes, rows) : std::min(rows, kReadGroupRows);
  std::vector<uint8_t> buffer(size_t(band) * size_t(rowBytes));
  std::vector<uint8_t> packedRows;
  for (int32_t r0 = 0; r0 < rows; r0 += band) {
    const int32_t n = std::min(band, rows - r0);
    if (counts == nullptr) {
      RequireBytes(reader, int64_t(n) * rowBytes);
      reader.ReadBytes(n * rowBytes, buffer.data());
    } else {
      int64_t bytes = 0;
      for (int32_t r = 0; r < n; ++r) bytes += counts[r0 + r];
      RequireBytes(reader, bytes);
      packedRows.resize(size_t(bytes));
      if (bytes > 0) reader.ReadBytes(int32_t(bytes), packedRows.data());
      // Cleared for each group, so a row that unpacks short does not show bytes of the group
      // before.
      std::fill(buffer.begin(), buffer.end(), uint8_t(0));
      const uint8_t* start = packedRows.data();
      for (int32_t r = 0; r < n; ++r) {
        const uint16_t count = counts[r0 + r];
        // A bad row does not stop the reading. The flag is only ever set here, so the caller must
        // clear it beforehand.
        if (!file::UnpackBitsRows::Call(&start, buffer.data() + size_t(r) * size_t(rowBytes), 1, int16_t(rowBytes),
                                        rowBytes, count))
          damaged = true;
        start += count;
      }
    }
    CopyPlaneRowsIn(*plane, {rect.top + r0, rect.left, rect.top + r0 + n, rect.right}, buffer.data(), rowBytes);
  }
}
