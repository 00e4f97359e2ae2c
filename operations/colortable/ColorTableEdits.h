#pragma once
// The edits of the colour-table editor on a planar table (256 red levels,
// then 256 green, then 256 blue), and where its 16 x 16 grid of swatches
// puts each entry.
#include <array>
#include <cstdint>

#include "toolbox/LongRect.h"

using PlanarTable = std::array<uint8_t, 768>;

// Entry i is drawn as a 14 x 14 swatch whose top-left corner is one pixel in
// from its 16 x 16 cell; the cell is its selection frame.
LongRect TableSwatchRect(int16_t entry);
LongRect TableCellRect(int16_t entry);
// The entry of the cell under a view point, clamped into the grid.
int16_t TableEntryAt(LongPoint point);

// Entries first..last run from the first colour to the second, each channel
// rounded to the nearest level.
void SpreadTableColors(PlanarTable& table, int16_t first, int16_t last, const uint8_t from[3], const uint8_t to[3]);
// Removes the entry: the ones after it move down and entry 255 becomes black.
void DeleteTableEntry(PlanarTable& table, int16_t entry);
