// PackBits packing and unpacking of the 'file' suite: rows of bytes, rows
// of 16-bit units, rows of one repeated byte, and the checked strip decoder.
#include <algorithm>
#include <cstring>

#include "pixels/CoreSuite.h"
#include "pixels/FilePackBitsParts.h"
#include "pixels/FileSuite.h"

namespace {

// The packets of one row of bytes, by the packer's rules; `emit` gets each
// as (header, first item, item count).
template <class Emit>
void PackRow(const uint8_t* row, int32_t n, Emit&& emit) {
  int32_t i = 0;
  while (i < n) {
    const int32_t remaining = n - i;
    // A packet holds at most 128 items, so its header fits a signed byte: count - 1 for a literal,
    // 1 - count for a run.
    const int32_t most = remaining < 128 ? remaining : 128;
    if (remaining == 1) {
      emit(0, i, 1);
      ++i;
      continue;
    }
    if (remaining == 2) {
      // As a run, an equal pair at the end takes two bytes, as a literal three.
      if (row[i] == row[i + 1]) emit(-1, i, 2);
      else emit(1, i, 2);
      i += 2;
      continue;
    }
    if (row[i] == row[i + 1] && row[i] == row[i + 2]) {
      int32_t length = 3;
      while (length < most && row[i + length] == row[i]) ++length;
      // Five equal bytes give header -4.
      emit(1 - length, i, length);
      i += length;
      continue;
    }
    // A literal: it ends before three equal bytes, and before a pair whose
    // second byte would be its last allowed item.
    int32_t length = 1;
    while (length < most) {
      const int32_t j = i + length;
      if (j + 2 < n && row[j] == row[j + 1] && row[j] == row[j + 2]) break;
      // For a, b, c, c the literal stops after b, and the pair is then packed as a run of two.
      if (j + 1 < n && row[j] == row[j + 1] && length + 2 == most) break;
      ++length;
    }
    emit(length - 1, i, length);
    i += length;
  }
}

// Adds to the sizes instead of setting them, so the caller provides the starting values. Sharing
// PackRow with PackBitsRows makes the sizes agree with the bytes that one writes.
void AddPackedRowSizes(const uint8_t* rows, int16_t* sizes, int16_t count, int16_t columns, int32_t stride) {
  RoutineEntry();
  if (columns <= 0) return;
  for (int16_t r = 0; r < count; ++r, rows += stride) {
    int32_t bytes = 0;
    PackRow(rows, columns, [&](int header, int32_t, int32_t items) { bytes += header < 0 ? 2 : 1 + items; });
    sizes[r] = int16_t(sizes[r] + bytes);
  }
}

void PackBitsRows(const uint8_t* rows, uint8_t** out, int16_t count, int16_t columns, int32_t stride) {
  RoutineEntry();
  if (columns <= 0) return;
  for (int16_t r = 0; r < count; ++r, rows += stride) {
    uint8_t* o = out[r];
    PackRow(rows, columns, [&](int header, int32_t first, int32_t items) {
      *o++ = uint8_t(header);
      if (header < 0) {
        *o++ = rows[first];
      } else {
        std::memcpy(o, rows + first, size_t(items));
        o += items;
      }
    });
    // Each row's pointer moves past its packets, so a later call can append to the same row.
    out[r] = o;
  }
}

// Unpacks one row of `columns` bytes from [p, end); false when a packet
// would overrun the row or read past the end.
bool UnpackRow(const uint8_t*& p, const uint8_t* end, uint8_t* destination, int32_t columns) {
  int32_t produced = 0;
  while (produced < columns) {
    if (p >= end) return false;
    const int header = int8_t(*p++);
    if (header == -128) continue;  // no data, no output
    if (header < 0) {
      const int32_t count = 1 - header;
      // Both limits are tested before anything is written, so a bad packet leaves the rest of the
      // row untouched.
      if (count > columns - produced || p >= end) return false;
      std::memset(destination + produced, *p++, size_t(count));
      produced += count;
    } else {
      const int32_t count = header + 1;
      if (count > columns - produced || end - p < count) return false;
      std::memcpy(destination + produced, p, size_t(count));
      p += count;
      produced += count;
    }
  }
  return true;
}

bool UnpackBitsRows(const uint8_t* const* starts, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t stride, int32_t sourceBytes) {
  RoutineEntry();
  if (rows <= 0 || columns <= 0) return true;
  // The source size counts from the first row's start, and every other start must lie within that
  // same range.
  const uint8_t* base = starts[0];
  const uint8_t* end = base + (sourceBytes > 0 ? sourceBytes : 0);
  for (int16_t r = 0; r < rows; ++r, destination += stride) {
    // Each row begins at its own start, not where the previous one ended. Rows unpacked before a
    // failure stay written.
    const uint8_t* p = starts[r];
    if (p < base || p > end) return false;
    if (!UnpackRow(p, end, destination, columns)) return false;
  }
  return true;
}

bool UnpackBitsChecked(const uint8_t* source, uint8_t* destination, int32_t sourceBytes, int32_t outputBytes) {
  RoutineEntry();
  // No output wanted is a success without reading the source, while a negative size fails.
  if (outputBytes <= 0) return outputBytes == 0;
  const uint8_t* p = source;
  return UnpackRow(p, source + (sourceBytes > 0 ? sourceBytes : 0), destination, outputBytes);
}

inline bool SameUnit(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1]; }

void PackBits16(const uint8_t** source, uint8_t** destination, int16_t units) {
  RoutineEntry();
  const uint8_t* s = *source;
  uint8_t* d = *destination;
  int32_t remaining = units;
  while (remaining > 0) {
    int32_t i = 0;
    // Scans for the first unit that begins three equal ones; everything before it becomes a
    // literal. Headers count units, not bytes.
    while (i < remaining - 1 && i < 128) {
      if (i + 2 < remaining && SameUnit(s + 2 * i, s + 2 * i + 2) && SameUnit(s + 2 * i, s + 2 * i + 4)) break;
      ++i;
    }
    // No repeat was found, so the last unit, which the scan does not reach, joins the literal.
    // With five differing units i stops at 4 and becomes 5.
    if (i >= remaining - 1) i = remaining < 128 ? remaining : 128;
    if (i >= 1) {
      *d++ = uint8_t(i - 1);
      std::memcpy(d, s, size_t(2 * i));
      d += 2 * i;
      s += 2 * i;
      remaining -= i;
      continue;
    }
    // Reached only when i is 0, that is when at least three equal units start here.
    int32_t j = 1;
    while (j < remaining && j < 128 && SameUnit(s, s + 2 * j)) ++j;
    *d++ = uint8_t(1 - j);
    *d++ = s[0];
    *d++ = s[1];
    s += 2 * j;
    remaining -= j;
  }
  *source = s;
  *destination = d;
}

bool UnpackBits16(const uint8_t** source, uint8_t** destination, int16_t units, int32_t sourceBytes) {
  RoutineEntry();
  const uint8_t* s = *source;
  const uint8_t* end = s + (sourceBytes > 0 ? sourceBytes : 0);
  uint8_t* d = *destination;
  int32_t wanted = units;
  bool complete = true;
  while (wanted > 0) {
    if (s >= end) {
      complete = false;
      break;
    }
    const int header = int8_t(*s++);
    if (header == -128) continue;
    if (header < 0) {
      if (end - s < 2) {
        complete = false;
        break;
      }
      // Unlike UnpackRow, a packet longer than what is still wanted is cut to fit and not refused.
      const int32_t count = std::min<int32_t>(1 - header, wanted);
      for (int32_t k = 0; k < count; ++k, d += 2) {
        d[0] = s[0];
        d[1] = s[1];
      }
      s += 2;
      wanted -= count;
    } else {
      const int32_t count = std::min<int32_t>(header + 1, wanted);
      // Only the units that will be used need to be present in the source.
      if (end - s < 2 * count) {
        complete = false;
        break;
      }
      std::memcpy(d, s, size_t(2 * count));
      d += 2 * count;
      s += 2 * count;
      wanted -= count;
    }
  }
  *source = s;
  *destination = d;
  // False means the source ran out. Both pointers have still moved on, past what was read and
  // written.
  return complete;
}

void AddConstantRowSizes(int16_t* sizes, int16_t rows, int16_t columns) {
  RoutineEntry();
  if (columns <= 0) return;
  // One two-byte packet for every 128 columns or part of them: 300 columns need 3 packets, 6
  // bytes. This has to match what PackConstantRows writes.
  for (int16_t r = 0; r < rows; ++r) sizes[r] = int16_t(sizes[r] + 2 * ((columns + 127) / 128));
}

void PackConstantRows(uint8_t value, uint8_t** out, int16_t rows, int16_t columns) {
  RoutineEntry();
  if (columns <= 0) return;
  for (int16_t r = 0; r < rows; ++r) {
    uint8_t* o = out[r];
    int32_t remaining = columns;
    // Stopping at 128 or fewer leaves at least one byte for the closing packet. For 300 that is 44
    // with header -43; a remainder of 1 gives header 0, a literal of one byte, which also takes
    // two bytes.
    while (remaining > 128) {
      *o++ = uint8_t(-127);
      *o++ = value;
      remaining -= 128;
    }
    *o++ = uint8_t(1 - remaining);
    *o++ = value;
    out[r] = o;
  }
}

}  // namespace

void InstallFilePackBitsRoutines() {
  file::AddPackedRowSizes::Install(&AddPackedRowSizes);
  file::PackBitsRows::Install(&PackBitsRows);
  file::UnpackBitsRows::Install(&UnpackBitsRows);
  file::PackBits16::Install(&PackBits16);
  file::UnpackBits16::Install(&UnpackBits16);
  file::UnpackBitsChecked::Install(&UnpackBitsChecked);
  file::AddConstantRowSizes::Install(&AddConstantRowSizes);
  file::PackConstantRows::Install(&PackConstantRows);
}
