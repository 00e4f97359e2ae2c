// The 'memo' routines over 1-bit areas. Bits are counted from the high-order
// bit of each byte; a bit offset may exceed 7 (it selects a byte, then a bit).
#include <algorithm>
#include <bit>
#include <cstring>

#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"

namespace {

bool Empty(int16_t rows, int16_t columns) { return rows <= 0 || columns <= 0; }

constexpr uint8_t BitMask(int32_t bit) { return uint8_t(0x80u >> (bit & 7)); }
bool GetBit(const uint8_t* p, int32_t bit) { return (p[bit >> 3] & BitMask(bit)) != 0; }
void PutBit(uint8_t* p, int32_t bit, bool set) {
  if (set) p[bit >> 3] |= BitMask(bit);
  else p[bit >> 3] &= uint8_t(~BitMask(bit));
}

// Where a span of bits [offset, offset + count) lies in the bytes of a row:
// an optional partial head byte, whole bytes, an optional partial tail byte.
struct BitSpan {
  int32_t headByte;     // byte index of the head, -1 when the span starts on a byte
  uint8_t headMask;
  int32_t wholeFirst;   // first whole byte
  int32_t wholeCount;
  int32_t tailByte;     // byte index of the tail, -1 when the span ends on a byte
  uint8_t tailMask;
};

BitSpan SpanOf(int32_t offset, int32_t count) {
  BitSpan span{-1, 0, 0, 0, -1, 0};
  const int32_t first = offset >> 3;  // floor, also for a negative offset
  const int32_t start = offset & 7;
  const int32_t end = start + count;  // in bits from the first byte
  if (end <= 8) {
    span.headByte = first;
    span.headMask = uint8_t((0xFFu >> start) & (0xFFu << (8 - end)));
    return span;
  }
  if (start != 0) {
    span.headByte = first;
    span.headMask = uint8_t(0xFFu >> start);
  }
  span.wholeFirst = first + (start != 0 ? 1 : 0);
  span.wholeCount = first + (end >> 3) - span.wholeFirst;
  if ((end & 7) != 0) {
    span.tailByte = first + (end >> 3);
    span.tailMask = uint8_t(0xFFu << (8 - (end & 7)));
  }
  return span;
}

// Copies bits [sourceBit, sourceBit + count) of the source row to
// [destinationBit, ...) of the destination row; the other destination bits
// keep their values. Only the bytes that hold bits of the source span are read.
void CopyBitRow(const uint8_t* source, int32_t sourceBit, uint8_t* destination,
                int32_t destinationBit, int32_t count) {
  source += sourceBit >> 3;
  destination += destinationBit >> 3;
  const int32_t s = sourceBit & 7, d = destinationBit & 7;
  const int32_t lastSource = (s + count - 1) >> 3;
  const int32_t endBit = d + count;
  const int32_t lastDestination = (endBit - 1) >> 3;
  const int32_t shift = s - d;  // destination bit x comes from source bit x + shift
  const int32_t byteShift = shift >> 3;  // 0 or -1
  const int32_t t = shift & 7;

  // Eight source bits lined up with destination byte j; bytes outside the
  // source span are not read (their bits fall outside the destination mask).
  auto fetch = [&](int32_t j) -> uint8_t {
    const int32_t q = j + byteShift;
    const uint32_t high = (q >= 0 && q <= lastSource) ? source[q] : 0u;
    if (t == 0) return uint8_t(high);
    const uint32_t low = (q + 1 >= 0 && q + 1 <= lastSource) ? source[q + 1] : 0u;
    return uint8_t((high << t) | (low >> (8 - t)));
  };
  auto merge = [&](int32_t j, uint8_t mask) {
    destination[j] = uint8_t((destination[j] & ~mask) | (fetch(j) & mask));
  };

  if (lastDestination == 0) {
    merge(0, uint8_t((0xFFu >> d) & (0xFFu << (8 - endBit))));
    return;
  }
  merge(0, uint8_t(0xFFu >> d));
  if (lastDestination > 1) {
    if (t == 0) {
      std::memmove(destination + 1, source + 1 + byteShift, size_t(lastDestination - 1));
    } else {
      // Both source bytes of destination byte j lie in the span up to here.
      const int32_t fastEnd = std::min(lastDestination - 1, lastSource - 1 - byteShift);
      int32_t j = 1;
      for (; j <= fastEnd; ++j) {
        const int32_t q = j + byteShift;
        destination[j] = uint8_t((uint32_t(source[q]) << t) | (uint32_t(source[q + 1]) >> (8 - t)));
      }
      for (; j < lastDestination; ++j) destination[j] = fetch(j);
    }
  }
  const int32_t tailBits = endBit - 8 * lastDestination;
  merge(lastDestination, uint8_t(0xFFu << (8 - tailBits)));
}

void CopyBitArea(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                 int16_t sourceOffset, int16_t destinationOffset, int32_t sourceStride,
                 int32_t destinationStride) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  for (int r = 0; r < rows; ++r, source += sourceStride, destination += destinationStride)
    CopyBitRow(source, sourceOffset, destination, destinationOffset, columns);
}

// Applies an operation to the partial edge bytes of every row through their
// masks; the whole bytes in the middle go to an area routine at once.
template <class EdgeOp, class WholeOp>
void EachBitSpan(uint8_t* p, int16_t rows, int16_t columns, int16_t offset, int32_t stride,
                 EdgeOp edge, WholeOp whole) {
  if (Empty(rows, columns)) return;
  const BitSpan span = SpanOf(offset, columns);
  if (span.wholeCount > 0) whole(p + span.wholeFirst, span.wholeCount);
  for (int r = 0; r < rows; ++r, p += stride) {
    if (span.headMask != 0) edge(p[span.headByte], span.headMask);
    if (span.tailMask != 0) edge(p[span.tailByte], span.tailMask);
  }
}

void ClearBitArea(uint8_t* destination, int16_t rows, int16_t columns, int16_t offset,
                  int32_t stride) {
  RoutineEntry();
  EachBitSpan(
      destination, rows, columns, offset, stride,
      [](uint8_t& byte, uint8_t mask) { byte = uint8_t(byte & ~mask); },
      [&](uint8_t* first, int32_t count) {
        memo::FillArea::Call(first, rows, int16_t(count), stride, 0);
      });
}

void InvertBitArea(uint8_t* p, int16_t rows, int16_t columns, int16_t offset, int32_t stride) {
  RoutineEntry();
  EachBitSpan(
      p, rows, columns, offset, stride, [](uint8_t& byte, uint8_t mask) { byte ^= mask; },
      [&](uint8_t* first, int32_t count) {
        memo::InvertArea::Call(first, rows, int16_t(count), stride);
      });
}

void TransposeBits(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                   int16_t sourceOffset, int16_t destinationOffset, int32_t sourceStride,
                   int32_t destinationStride) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  memo::ClearBitArea::Call(destination, rows, columns, destinationOffset, destinationStride);
  // Destination row i, column j comes from source row j, bit (offset + i).
  const uint8_t* sourceRow = source;
  for (int j = 0; j < columns; ++j, sourceRow += sourceStride) {
    uint8_t* destinationRow = destination;
    for (int i = 0; i < rows; ++i, destinationRow += destinationStride)
      if (GetBit(sourceRow, sourceOffset + i)) PutBit(destinationRow, destinationOffset + j, true);
  }
}

void BitsToBytes(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                 int16_t sourceOffset, int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  for (int r = 0; r < rows; ++r, source += sourceStride, destination += destinationStride)
    for (int c = 0; c < columns; ++c)
      destination[c] = GetBit(source, sourceOffset + c) ? 0 : 255;
}

void BytesToBits(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                 int16_t destinationOffset, int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  for (int r = 0; r < rows; ++r, source += sourceStride, destination += destinationStride)
    for (int c = 0; c < columns; ++c) PutBit(destination, destinationOffset + c, source[c] < 128);
}

void MirrorBitRows(uint8_t* p, int16_t rows, int16_t columns, int16_t offset, int32_t stride) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  for (int r = 0; r < rows; ++r, p += stride)
    for (int32_t a = offset, b = offset + columns - 1; a < b; ++a, --b) {
      const bool bitA = GetBit(p, a), bitB = GetBit(p, b);
      if (bitA != bitB) {
        PutBit(p, a, bitB);
        PutBit(p, b, bitA);
      }
    }
}

void FlipBitArea(uint8_t* p, int16_t rows, int16_t columns, int16_t offset, int32_t stride) {
  RoutineEntry();
  if (Empty(rows, columns)) return;
  const BitSpan span = SpanOf(offset, columns);
  auto exchange = [](uint8_t& a, uint8_t& b, uint8_t mask) {
    const uint8_t differ = uint8_t((a ^ b) & mask);
    a ^= differ;
    b ^= differ;
  };
  for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = p + top * stride;
    uint8_t* b = p + bottom * stride;
    if (span.headMask != 0) exchange(a[span.headByte], b[span.headByte], span.headMask);
    if (span.wholeCount > 0)
      memo::SwapBytes::Call(a + span.wholeFirst, b + span.wholeFirst, span.wholeCount);
    if (span.tailMask != 0) exchange(a[span.tailByte], b[span.tailByte], span.tailMask);
  }
}

bool TestAndClearBit(uint8_t* p, int16_t bit) {
  const bool was = GetBit(p, bit);
  PutBit(p, bit, false);
  return was;
}

int16_t FindSetBit(const uint8_t* p, int16_t offset, int16_t count) {
  RoutineEntry();
  for (int32_t k = 0; k < count;) {
    const int32_t bit = offset + k;
    // Skip whole clear bytes.
    if ((bit & 7) == 0 && count - k >= 8 && p[bit >> 3] == 0) {
      k += 8;
      continue;
    }
    if (GetBit(p, bit)) return int16_t(k);
    ++k;
  }
  return -1;
}

int16_t SetBitRunLength(const uint8_t* p, int16_t offset, int16_t count) {
  RoutineEntry();
  if (count <= 0) return -1;
  int32_t k = 0;
  while (k < count && GetBit(p, offset + k)) ++k;
  return k == count ? -1 : int16_t(k);
}

void ReplicateBitTile(uint8_t* p, int16_t offset, int16_t rows, int16_t columns, int16_t tileRows,
                      int16_t tileColumns, int16_t stride) {
  if (Empty(rows, columns) || tileRows <= 0 || tileColumns <= 0) return;
  const int16_t bandRows = std::min(tileRows, rows);
  for (int32_t w = tileColumns; w < columns;) {
    const int32_t n = std::min(w, columns - w);
    memo::CopyBitArea::Call(p, p, bandRows, int16_t(n), offset, int16_t(offset + w), stride, stride);
    w += n;
  }
  for (int32_t h = bandRows; h < rows;) {
    const int32_t n = std::min(h, rows - h);
    memo::CopyBitArea::Call(p, p + h * stride, int16_t(n), columns, offset, offset, stride, stride);
    h += n;
  }
}

uint32_t SumBitArea(const uint8_t* p, int16_t rows, int16_t columns, int16_t stride,
                    int16_t offset) {
  if (Empty(rows, columns)) return 0;
  const BitSpan span = SpanOf(offset, columns);
  uint32_t clear = 0;
  for (int r = 0; r < rows; ++r, p += stride) {
    uint32_t set = 0;
    if (span.headMask != 0) set += uint32_t(std::popcount(uint8_t(p[span.headByte] & span.headMask)));
    for (int32_t i = 0; i < span.wholeCount; ++i) set += uint32_t(std::popcount(p[span.wholeFirst + i]));
    if (span.tailMask != 0) set += uint32_t(std::popcount(uint8_t(p[span.tailByte] & span.tailMask)));
    clear += uint32_t(columns) - set;
  }
  return clear * 255u;
}

}  // namespace

void InstallMemoryBitRoutines() {
  memo::CopyBitArea::Install(&CopyBitArea);
  memo::ClearBitArea::Install(&ClearBitArea);
  memo::InvertBitArea::Install(&InvertBitArea);
  memo::TransposeBits::Install(&TransposeBits);
  memo::BitsToBytes::Install(&BitsToBytes);
  memo::BytesToBits::Install(&BytesToBits);
  memo::MirrorBitRows::Install(&MirrorBitRows);
  memo::FlipBitArea::Install(&FlipBitArea);
  memo::TestAndClearBit::Install(&TestAndClearBit);
  memo::FindSetBit::Install(&FindSetBit);
  memo::SetBitRunLength::Install(&SetBitRunLength);
  memo::ReplicateBitTile::Install(&ReplicateBitTile);
  memo::SumBitArea::Install(&SumBitArea);
}
