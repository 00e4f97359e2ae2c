#pragma once
// Colour tables on disk. The table in memory is planar: 256 red levels, then
// 256 green, then 256 blue. A raw table file holds the 256 entries as red,
// green, blue triples and nothing else; a Windows palette is a little-endian
// RIFF file of form 'PAL ' whose 'data' chunk holds a version, a count and
// red, green, blue, flags quads.
#include <array>
#include <cstdint>

class TStreamReader;
class TStreamWriter;

using PlanarColorTable = std::array<uint8_t, 768>;

// A RIFF palette file is this long: 256 entries.
constexpr int32_t kRIFFPaletteFileSize = 1048;

void ReadRawColorTable(TStreamReader& reader, PlanarColorTable& table);
void WriteRawColorTable(TStreamWriter& writer, const PlanarColorTable& table);
// Raises kNotAPaletteFileError without the "RIFF" ... "PAL " header; the
// first min(count, 256) entries are read, the rest of the table is black.
void ReadRIFFPalette(TStreamReader& reader, PlanarColorTable& table);
// All 256 entries, flags 0.
void WriteRIFFPalette(TStreamWriter& writer, const PlanarColorTable& table);
