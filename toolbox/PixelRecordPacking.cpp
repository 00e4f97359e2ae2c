/*
 * Copies byte by byte, so source and destination must not overlap; a count of zero or less writes
 * nothing.
 */
#include "toolbox/PixelRecordPacking.h"

void PackLongsTo24Reversed(const uint8_t* source, uint8_t* destination, int32_t count) {
  for (int32_t i = 0; i < count; ++i, source += 4, destination += 3) {
    destination[0] = source[3];
    destination[1] = source[2];
    destination[2] = source[1];
  }
}
