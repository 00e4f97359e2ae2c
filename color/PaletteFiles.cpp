/*
 * Converts between the planar table in memory and two interleaved file layouts, raw triples and
 * RIFF quads. The raw functions move one fixed block of 768 bytes, while the RIFF ones switch the
 * stream to little-endian for their duration and go entry by entry.
 */
#include "color/PaletteFiles.h"

#include <algorithm>
#include <cstring>

#include "color/ColorErrors.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"

namespace {

// Puts the stream's byte order back however the reading ends.
template <typename Stream>
class ByteOrderScope {
 public:
  ByteOrderScope(Stream& stream, uint8_t order) : stream_(stream), old_(stream.SetByteOrder(order)) {}
  ~ByteOrderScope() { stream_.SetByteOrder(old_); }
  // A copy would put the old byte order back a second time, at the wrong moment.
  ByteOrderScope(const ByteOrderScope&) = delete;
  ByteOrderScope& operator=(const ByteOrderScope&) = delete;

 private:
  Stream& stream_;
  uint8_t old_;
};

// Exactly four bytes are compared, without a terminator, so the space in "PAL " counts.
bool Matches(const char (&bytes)[4], const char* text) { return std::memcmp(bytes, text, 4) == 0; }

}  // namespace

void ReadRawColorTable(TStreamReader& reader, PlanarColorTable& table) {
  uint8_t entries[768];
  reader.ReadBytes(768, entries);
  // Entry 5's green, for example, moves from byte 16 (5 * 3 + 1) to table position 261 (256 + 5).
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) table[size_t(c * 256 + i)] = entries[i * 3 + c];
}

void WriteRawColorTable(TStreamWriter& writer, const PlanarColorTable& table) {
  uint8_t entries[768];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) entries[i * 3 + c] = table[size_t(c * 256 + i)];
  writer.WriteBytes(768, entries);
}

void ReadRIFFPalette(TStreamReader& reader, PlanarColorTable& table) {
  ByteOrderScope order(reader, kLittleEndian);
  char riff[4], form[4];
  reader.ReadBytes(4, riff);
  reader.ReadLong();
  reader.ReadBytes(4, form);
  if (!Matches(riff, "RIFF") || !Matches(form, "PAL ")) RaiseFailure(kNotAPaletteFileError, 0);
  uint8_t skipped[10];  // the chunk's id and length, the version
  reader.ReadBytes(10, skipped);
  // The count is taken as unsigned before clamping: 0xFFFF becomes 65535 and then 256, where a
  // signed -1 would have given 0.
  const int count = std::clamp(int(uint16_t(reader.ReadShort())), 0, 256);
  // Starts out black and replaces the caller's table only at the end, so a file that breaks off
  // leaves that table alone.
  PlanarColorTable read{};
  for (int i = 0; i < count; ++i) {
    uint8_t quad[4];
    reader.ReadBytes(4, quad);
    for (int c = 0; c < 3; ++c) read[size_t(c * 256 + i)] = quad[c];
  }
  table = read;
}

void WriteRIFFPalette(TStreamWriter& writer, const PlanarColorTable& table) {
  ByteOrderScope order(writer, kLittleEndian);
  writer.WriteBytes(4, "RIFF");
  // A RIFF size leaves out the id and the size field itself: 1048 - 8 = 1040.
  writer.WriteLong(kRIFFPaletteFileSize - 8);
  writer.WriteBytes(8, "PAL data");
  // Version and count take 2 bytes each and the quads 256 * 4, which makes 1028.
  writer.WriteLong(1028);
  writer.WriteShort(0x0300);
  writer.WriteShort(256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t quad[4] = {table[size_t(i)], table[size_t(256 + i)], table[size_t(512 + i)], 0};
    writer.WriteBytes(4, quad);
  }
}
