/*
 * Carries out the byte-wise 'memo' operations: copying, swapping, filling, inverting, table
 * mapping, comparing, bounding, tiling and summing. Area routines step through rows by stride, and
 * several collapse into one run when the rows are contiguous. Where a run form exists, the area
 * form calls it through its slot, so InstallMemoryRoutines has to fill the slots first. The lookup
 * table and the two gradient ramps are shared as global pointers: the setters store them, the
 * mapping routines use the first, and the gradient routines fetch the ramps through the Current
 * functions. A table must be set before a routine that reads it runs.
 */
#include "pixels/MemorySuite.h"

#include <algorithm>
#include <cstring>

#include "pixels/ByteLookup.h"
#include "pixels/CoreSuite.h"
#include "pixels/MathRoutines.h"
#include "pixels/StridedCopy.h"

void InstallMemoryBitRoutines();
void InstallMemoryGradientRoutines();

namespace {

// Borrowed pointers: the setters keep the address and copy nothing, so the caller's table must
// stay alive and in place while routines may still read it.
const uint8_t* gLookupTable = nullptr;
// The gradient routines index both ramps from 0 to 4096 inclusive, which is why a ramp needs one
// entry more than 4,096.
const uint8_t* gRamp8 = nullptr;
const uint16_t* gRamp16 = nullptr;

// Negative dimensions count as empty too, so code past this test can multiply or widen rows and
// columns without meeting a negative count.
bool Empty(int16_t rows, int16_t columns) { return rows <= 0 || columns <= 0; }

// The area form of a run routine over one area: the run once per row, or
// once over the whole area when its rows are contiguous.
template <class Run>
void EachRow(uint8_t* p, int16_t rows, int16_t columns, int32_t stride, Run run) {
  if (Empty(rows, columns)) return;
  // Only an exact match qualifies: a wider stride leaves gap bytes that must stay untouched, and a
  // negative one walks upward. The product fits in 32 bits, since 32,767 * 32,767 is
  // 1,073,676,289.
  if (stride == columns) {
    run(p, int32_t(rows) * columns);
    return;
  }
  for (int r = 0; r < rows; ++r, p += stride) run(p, columns);
}

// The same over two areas walked side by side.
template <class A, class B, class Run>
void EachRowPair(A* a, B* b, int16_t rows, int16_t columns, int32_t strideA, int32_t strideB,
                 Run run) {
  if (Empty(rows, columns)) return;
  // Both areas must be free of gaps; if just one were, a single run would drift off the rows of
  // the other.
  if (strideA == columns && strideB == columns) {
    run(a, b, int32_t(rows) * columns);
    return;
  }
  for (int r = 0; r < rows; ++r, a += strideA, b += strideB) run(a, b, columns);
}

// A predicate over every row, stopping at the first row that fails.
template <class Test>
bool AllRows(const uint8_t* p, int16_t rows, int16_t columns, int32_t stride, Test test) {
  if (Empty(rows, columns)) return true;
  // The test sees all rows joined into one run here, so it must give the same answer for a joined
  // run as for its rows taken one by one.
  if (stride == columns) return test(p, int32_t(rows) * columns);
  for (int r = 0; r < rows; ++r, p += stride)
    if (!test(p, columns)) return false;
  return true;
}

// The 16-bit result keeps bytes 128 to 255 positive.
int16_t PeekByte(const uint8_t* p) {
  RoutineEntry();
  return *p;
}

void CopyBytes(const uint8_t* source, uint8_t* destination, int32_t count) {
  RoutineEntry();
  if (count <= 0) return;
  const size_t n = size_t(count);
  // In both cases a forward byte copy never reads a byte it has already overwritten, so memmove
  // gives the same result. At destination == source + n the two ranges only touch.
  if (destination <= source || destination >= source + n) {
    std::memmove(destination, source, n);
    return;
  }
  // The destination starts inside the source: a forward byte copy repeats the
  // source's first (destination - source) bytes; doubling copies do the same.
  size_t done = size_t(destination - source);
  std::memcpy(destination, source, done);
  while (done < n) {
    // With a distance of 3 and n = 10, done goes 3, 6, 10. It stays a multiple of the distance
    // until the last chunk, which keeps the pattern in phase, and a chunk is never longer than
    // done, so the memcpy ranges do not overlap.
    const size_t chunk = std::min(done, n - done);
    std::memcpy(destination + done, destination, chunk);
    done += chunk;
  }
}

void CopyArea(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
              int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  // Rows are copied in ascending order, so with overlapping areas a later row may read what an
  // earlier one wrote. This matches the forward order inside a run.
  EachRowPair(source, destination, rows, columns, sourceStride, destinationStride,
              [](const uint8_t* s, uint8_t* d, int32_t n) { memo::CopyBytes::Call(s, d, n); });
}

void SwapBytes(uint8_t* a, uint8_t* b, int32_t count) {
  RoutineEntry();
  // std::swap_ranges requires that the two runs do not overlap.
  if (count > 0) std::swap_ranges(a, a + count, b);
}

void SwapArea(uint8_t* a, uint8_t* b, int16_t rows, int16_t columns, int32_t strideA,
              int32_t strideB) {
  RoutineEntry();
  EachRowPair(a, b, rows, columns, strideA, strideB,
              [](uint8_t* x, uint8_t* y, int32_t n) { memo::SwapBytes::Call(x, y, n); });
}

void FillBytes(uint8_t* destination, int32_t count, uint8_t value) {
  RoutineEntry();
  // Without the test, a negative count would turn into a huge size_t.
  if (count > 0) std::memset(destination, value, size_t(count));
}

void FillArea(uint8_t* destination, int16_t rows, int16_t columns, int32_t stride, uint8_t value) {
  RoutineEntry();
  EachRow(destination, rows, columns, stride,
          [value](uint8_t* d, int32_t n) { memo::FillBytes::Call(d, n, value); });
}

void FillLongs(uint8_t* destination, int32_t count, uint8_t b0, uint8_t b1, uint8_t b2,
               uint8_t b3) {
  RoutineEntry();
  const uint8_t pattern[4] = {b0, b1, b2, b3};
  // memcpy lets the destination have any alignment, and widening i before the multiplication keeps
  // the byte offset from overflowing 32 bits.
  for (int32_t i = 0; i < count; ++i) std::memcpy(destination + 4 * size_t(i), pattern, 4);
}

void InvertBytes(uint8_t* p, int32_t count) {
  RoutineEntry();
  // The complement is taken on a promoted int, and the cast keeps its low byte: 10 becomes 245. A
  // second pass restores the original.
  for (int32_t i = 0; i < count; ++i) p[i] = uint8_t(~p[i]);
}

void InvertArea(uint8_t* p, int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  EachRow(p, rows, columns, stride, [](uint8_t* d, int32_t n) { memo::InvertBytes::Call(d, n); });
}

void FillStrided(uint8_t* destination, int16_t rows, int16_t columns, int32_t rowStride,
                 int32_t columnStep, uint8_t value) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  for (int r = 0; r < rows; ++r, destination += rowStride) {
    uint8_t* d = destination;
    // A step of 4 over 3 columns writes offsets 0, 4 and 8 and leaves the bytes between them
    // alone, as when filling one channel of interleaved pixels.
    for (int c = 0; c < columns; ++c, d += columnStep) *d = value;
  }
}

void CopyStrided(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                 int32_t sourceRowStride, int32_t destinationRowStride, int32_t sourceStep,
                 int32_t destinationStep) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  for (int r = 0; r < rows; ++r, source += sourceRowStride, destination += destinationRowStride)
    CopyStridedRow(source, destination, size_t(columns), sourceStep, destinationStep);
}

void SetLookupTable(const uint8_t* table) { gLookupTable = table; }

void MapBytes(const uint8_t* source, uint8_t* destination, int32_t count) {
  RoutineEntry();
  if (count > 0) LookUpBytes(gLookupTable, source, destination, size_t(count));
}

void MapArea(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
             int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  EachRowPair(source, destination, rows, columns, sourceStride, destinationStride,
              [](const uint8_t* s, uint8_t* d, int32_t n) { memo::MapBytes::Call(s, d, n); });
}

bool BytesAllEqual(const uint8_t* p, int32_t count, uint8_t value) {
  RoutineEntry();
  constexpr int32_t kBlock = 64;
  int32_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    uint8_t differs = 0;
    // Differences are ORed together so the inner loop has no branch; one mismatch anywhere in the
    // block leaves a nonzero bit. The exit is taken between blocks.
    for (int32_t j = 0; j < kBlock; ++j) differs |= uint8_t(p[i + j] ^ value);
    if (differs != 0) return false;
  }
  for (; i < count; ++i)
    if (p[i] != value) return false;
  return true;
}

bool AreaAllEqual(const uint8_t* p, int16_t rows, int16_t columns, int32_t stride, uint8_t value) {
  RoutineEntry();
  return AllRows(p, rows, columns, stride, [value](const uint8_t* row, int32_t n) {
    return memo::BytesAllEqual::Call(row, n, value);
  });
}

// The result is wider than a byte so that 255, a valid common value, stays distinct from -1.
int16_t UniformByte(const uint8_t* p, int32_t count) {
  RoutineEntry();
  if (count <= 0) return 0;
  const uint8_t first = p[0];
  // A block of bytes at a time, without a branch inside it; the first block
  // that differs ends the look (most areas differ within their first bytes).
  constexpr int32_t kBlock = 256;
  // Byte 0 is the reference, so comparing starts at 1. For 600 bytes the blocks cover 1 to 256 and
  // 257 to 512, and the tail loop takes 513 to 599.
  int32_t i = 1;
  for (; i + kBlock <= count; i += kBlock) {
    uint8_t differs = 0;
    for (int32_t j = 0; j < kBlock; ++j) differs |= uint8_t(p[i + j] ^ first);
    if (differs != 0) return -1;
  }
  uint8_t differs = 0;
  for (; i < count; ++i) differs |= uint8_t(p[i] ^ first);
  return differs == 0 ? first : -1;
}

int16_t UniformArea(const uint8_t* p, int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  if (Empty(rows, columns)) return 0;
  if (stride == columns) return memo::UniformByte::Call(p, int32_t(rows) * columns);
  const int16_t value = memo::UniformByte::Call(p, columns);
  if (value < 0) return -1;
  // A mixed row answers -1, which cannot equal the first row's value of 0 or more, so one
  // comparison catches both a mixed row and a row of another value.
  for (int r = 1; r < rows; ++r)
    if (memo::UniformByte::Call(p + r * stride, columns) != value) return -1;
  return value;
}

bool AreasEqual(const uint8_t* a, const uint8_t* b, int16_t rows, int16_t columns, int32_t strideA,
                int32_t strideB) {
  RoutineEntry();
  if (Empty(rows, columns)) return true;
  const auto equal = MathRoutines().bytesEqual;
  if (strideA == columns && strideB == columns) return equal(a, b, int32_t(rows) * columns);
  for (int r = 0; r < rows; ++r, a += strideA, b += strideB)
    if (!equal(a, b, columns)) return false;
  return true;
}

// Bounds of the bytes that differ from the background value (which may lie
// outside 0..255, so that every byte differs).
void DifferingBounds(const uint8_t* source, int16_t rows, int16_t columns, int16_t stride,
                     int32_t background, ShortRect* bounds) {
  // Starts inside out, with top and left at their maximum and bottom and right at 0, so the first
  // differing row sets all four. If nothing differs, the caller receives exactly this rectangle.
  ShortRect r{rows, columns, 0, 0};
  for (int y = 0; y < rows && columns > 0; ++y, source += stride) {
    int first = 0;
    while (first < columns && source[first] == background) ++first;
    if (first == columns) continue;
    if (r.top == rows) r.top = int16_t(y);
    r.bottom = int16_t(y + 1);
    r.left = std::min<int16_t>(r.left, int16_t(first));
    // Right is exclusive, so only columns from r.right onward can extend it. With 10 columns and
    // right at 6, the scan looks at 9 down to 6, and a hit at 8 makes right 9. Nothing before
    // first needs a look, as those bytes are background.
    for (int x = columns - 1; x >= std::max<int>(r.right, first); --x)
      if (source[x] != background) {
        r.right = int16_t(x + 1);
        break;
      }
  }
  *bounds = r;
}

void FindAreaBounds(const uint8_t* source, int16_t rows, int16_t columns, int16_t stride,
                    bool whiteBackground, ShortRect* bounds) {
  RoutineEntry();
  DifferingBounds(source, rows, columns, stride, whiteBackground ? 255 : 0, bounds);
}

// The value is compared as a number, not cut to a byte: -1 or 300 matches no byte, and the bounds
// then cover the whole non-empty area.
void FindValueBounds(const uint8_t* source, int16_t rows, int16_t columns, int16_t stride,
                     int16_t value, ShortRect* bounds) {
  DifferingBounds(source, rows, columns, stride, value, bounds);
}

void ReplicateTile(uint8_t* p, int16_t rows, int16_t columns, int16_t tileRows,
                   int16_t tileColumns, int16_t stride) {
  if (Empty(rows, columns) || tileRows <= 0 || tileColumns <= 0) return;
  const int bandRows = std::min(tileRows, rows);
  // Widens the tile across the top band through the overlapping forward copy of CopyBytes. With a
  // tile of 3 columns and 10 columns in all, 7 bytes go from offset 0 to offset 3, so columns 3 to
  // 9 repeat columns 0 to 2.
  if (columns > tileColumns)
    for (int r = 0; r < bandRows; ++r)
      memo::CopyBytes::Call(p + r * stride, p + r * stride + tileColumns, columns - tileColumns);
  // The band goes down in blocks of whole strides; the area's last row is
  // copied only as far as its last column, so nothing past the area is written.
  for (int done = bandRows; done < rows; done += bandRows) {
    const int blockRows = std::min(bandRows, rows - done);
    // For 7 rows, a band of 3, 10 columns and a stride of 16, the block at row 3 takes 2 * 16 + 10
    // + 6 = 48 bytes and the one at row 6 takes 10. Gap bytes between rows are copied along with
    // the band.
    const int32_t bytes = (blockRows - 1) * int32_t(stride) + columns +
                          (done + blockRows < rows ? stride - columns : 0);
    memo::CopyBytes::Call(p, p + done * stride, bytes);
  }
}

// The sum is kept modulo 2^32. Up to 16,843,009 bytes fit whatever their values, since that many
// times 255 is 4,294,967,295.
uint32_t SumArea(const uint8_t* source, int16_t rows, int16_t columns, int16_t stride) {
  RoutineEntry();
  uint32_t sum = 0;
  if (Empty(rows, columns)) return 0;
  for (int r = 0; r < rows; ++r, source += stride)
    for (int c = 0; c < columns; ++c) sum += source[c];
  return sum;
}

// Uses the table passed in, not the one installed by SetLookupTable.
uint32_t SumMappedArea(const uint8_t* source, int16_t rows, int16_t columns, int16_t stride,
                       const uint8_t* table) {
  RoutineEntry();
  uint32_t sum = 0;
  if (Empty(rows, columns)) return 0;
  for (int r = 0; r < rows; ++r, source += stride)
    for (int c = 0; c < columns; ++c) sum += table[source[c]];
  return sum;
}

void MapArea16(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
               int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  // Strides count bytes even though the samples are 16-bit, and rows are handed over one at a time
  // even when contiguous.
  const auto interpolate = MathRoutines().interpolateLut16;
  for (int r = 0; r < rows; ++r, source += sourceStride, destination += destinationStride)
    interpolate(source, destination, columns);
}

// The column step comes before the row stride here, the reverse of FillStrided; both are int32_t,
// so swapped arguments compile without complaint.
uint32_t SumStrided(const uint8_t* source, int16_t rows, int16_t columns, int32_t columnStep,
                    int32_t rowStride) {
  RoutineEntry();
  uint32_t sum = 0;
  if (Empty(rows, columns)) return 0;
  for (int r = 0; r < rows; ++r, source += rowStride) {
    const uint8_t* s = source;
    for (int c = 0; c < columns; ++c, s += columnStep) sum += *s;
  }
  return sum;
}

void SetGradientRamp8(const uint8_t* ramp) { gRamp8 = ramp; }
void SetGradientRamp16(const uint16_t* ramp) { gRamp16 = ramp; }

}  // namespace

const uint8_t* CurrentLookupTable() { return gLookupTable; }
const uint8_t* CurrentGradientRamp8() { return gRamp8; }
const uint16_t* CurrentGradientRamp16() { return gRamp16; }

// The signature in each slot's declaration must match the function installed. The two calls at the
// end add the bit and gradient routines, so callers need only this one entry point.
void InstallMemoryRoutines() {
  memo::PeekByte::Install(&PeekByte);
  memo::CopyBytes::Install(&CopyBytes);
  memo::CopyArea::Install(&CopyArea);
  memo::SwapBytes::Install(&SwapBytes);
  memo::SwapArea::Install(&SwapArea);
  memo::FillBytes::Install(&FillBytes);
  memo::FillArea::Install(&FillArea);
  memo::FillLongs::Install(&FillLongs);
  memo::InvertBytes::Install(&InvertBytes);
  memo::InvertArea::Install(&InvertArea);
  memo::FillStrided::Install(&FillStrided);
  memo::CopyStrided::Install(&CopyStrided);
  memo::SetLookupTable::Install(&SetLookupTable);
  memo::MapBytes::Install(&MapBytes);
  memo::MapArea::Install(&MapArea);
  memo::BytesAllEqual::Install(&BytesAllEqual);
  memo::AreaAllEqual::Install(&AreaAllEqual);
  memo::UniformByte::Install(&UniformByte);
  memo::UniformArea::Install(&UniformArea);
  memo::AreasEqual::Install(&AreasEqual);
  memo::SetGradientRamp8::Install(&SetGradientRamp8);
  memo::FindAreaBounds::Install(&FindAreaBounds);
  memo::ReplicateTile::Install(&ReplicateTile);
  memo::SumArea::Install(&SumArea);
  memo::SumMappedArea::Install(&SumMappedArea);
  memo::MapArea16::Install(&MapArea16);
  memo::SumStrided::Install(&SumStrided);
  memo::FindValueBounds::Install(&FindValueBounds);
  memo::SetGradientRamp16::Install(&SetGradientRamp16);
  InstallMemoryBitRoutines();
  InstallMemoryGradientRoutines();
}
