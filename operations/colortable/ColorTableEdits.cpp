/*
 * Does the arithmetic of the 16 x 16 grid and of edits that treat the three channels alike.
 */
#include "operations/colortable/ColorTableEdits.h"

#include <algorithm>

LongRect TableCellRect(int16_t entry) {
  const int32_t top = 16 * (entry / 16) + 1, left = 16 * (entry % 16) + 1;
  return {top, left, top + 16, left + 16};
}

LongRect TableSwatchRect(int16_t entry) {
  const LongRect cell = TableCellRect(entry);
  return {cell.top + 1, cell.left + 1, cell.top + 15, cell.left + 15};
}

int16_t TableEntryAt(LongPoint point) {
  // Inverts the cell layout: 1 to 16 give place 0, 17 gives 1, and anything outside goes to the
  // nearest edge.
  const auto place = [](int32_t x) { return x < 1 ? 0 : std::min<int32_t>((x - 1) / 16, 15); };
  return int16_t(place(point.v) * 16 + place(point.h));
}

void SpreadTableColors(PlanarTable& table, int16_t first, int16_t last, const uint8_t from[3], const uint8_t to[3]) {
  if (first > last) std::swap(first, last);
  first = std::clamp<int16_t>(first, 0, 255);
  last = std::clamp<int16_t>(last, 0, 255);
  const int span = last - first;
  for (int f = first; f <= last; ++f)
    for (int c = 0; c < 3; ++c) {
      // Adding span / 2 rounds to nearest: from 0 to 255 over entries 0 to 2, entry 1 gets (255 +
      // 1) / 2 = 128. A span of 0 would divide by zero, so it takes the second colour.
      const int level = span == 0 ? to[c] : (from[c] * (last - f) + to[c] * (f - first) + span / 2) / span;
      table[size_t(c * 256 + f)] = uint8_t(level);
    }
}

void DeleteTableEntry(PlanarTable& table, int16_t entry) {
  if (entry < 0 || entry > 255) return;
  for (int c = 0; c < 3; ++c) {
    uint8_t* channel = table.data() + c * 256;
    std::copy(channel + entry + 1, channel + 256, channel + entry);
    channel[255] = 0;
  }
}
