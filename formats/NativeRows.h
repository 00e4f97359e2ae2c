#pragma once
// The rows of a plane's rectangle as the native format stores them: raw rows
// of (columns x depth + 7) / 8 bytes, or each row packed on its own with
// PackBits, its byte count in a table of 16-bit counts ahead of the data.
#include <cstdint>
#include <vector>

#include "toolbox/LongRect.h"

class TStreamReader;
class TStreamWriter;
class TTiledPlane;

int32_t NativeRowBytes(int32_t columns, int16_t depth);
int64_t NativeRawSize(const LongRect& rect, int16_t depth);
// The fewest bytes that can hold the rectangle's rows: raw, or packed with at
// least a 16-bit count a row (16-bit planes are never packed). A file that
// has fewer left cannot hold the image, whatever its header claims.
int64_t NativeLeastSize(const LongRect& rect, int16_t depth);

// Appends the packed byte count of every row of the rectangle (8-bit and
// 1-bit planes).
void AddPackedRowSizes(const TTiledPlane& plane, const LongRect& rect, std::vector<uint16_t>& sizes);
// Writes the rectangle's rows, packed or raw.
void WritePlaneRows(TStreamWriter& writer, const TTiledPlane& plane, const LongRect& rect, bool packed);

// Reads the rows of a rectangle at the depth into the plane (none: the data
// is skipped). counts holds the packed byte count of each row, or is null for
// raw data. Data running past the end of the stream fails with 40486; a
// packed row that does not unpack to its length sets `damaged`.
void ReadPlaneRows(TStreamReader& reader, TTiledPlane* plane, const LongRect& rect, int16_t depth,
                   const uint16_t* counts, bool& damaged);
// Reads `count` 16-bit row counts; the table must lie inside the stream.
std::vector<uint16_t> ReadRowCounts(TStreamReader& reader, int64_t count);
// Skips the data of a rectangle's rows.
void SkipPlaneRows(TStreamReader& reader, const LongRect& rect, int16_t depth, const uint16_t* counts);
// Bytes left in the stream.
int64_t BytesLeft(TStreamReader& reader);
// Fails with 40486 unless that many bytes are left.
void RequireBytes(TStreamReader& reader, int64_t count);
