/*
 * Fills the 256-entry chrominance tables the pixel conversions look up.
 */
#include "jpeg/JPEGColorTables.h"

void BuildDecoderColourTables(DecoderColourTables& t, int transform) {
  const bool inks = transform == kTransformYCCK;
  // The 255 goes into one green offset only, since green adds both words: -45632128 + 255 * 2^20 =
  // 221754752.
  const uint32_t cbHigh = inks ? 221754752u : kCbGreenOffset;
  const uint32_t cbLow = inks ? uint32_t(-31543552) : kCbBlueOffset;
  const uint32_t crHigh = kCrGreenOffset;
  const uint32_t crLow = inks ? uint32_t(-28439680) : kCrRedOffset;
  for (uint32_t i = 0; i < 256; ++i) {
    t.cb[i] = ((kCbGreenFactor * i + cbHigh) & 0xFFFF0000u) + ((kCbBlueFactor * i + cbLow) >> 16);
    t.cr[i] = ((kCrGreenFactor * i + crHigh) & 0xFFFF0000u) + ((kCrRedFactor * i + crLow) >> 16);
  }
}
