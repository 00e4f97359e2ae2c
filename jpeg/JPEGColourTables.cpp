/*
 * Fills two 256-entry tables, each word packing two fixed-point terms as 16-bit halves.
 */
#include "jpeg/JPEGColourTables.h"

void BuildDecoderColourTables(DecoderColourTables& t, int transform) {
  const bool inks = transform == kTransformYCCK;
  const uint32_t cbHigh = inks ? 221754752u : uint32_t(-45632128);
  const uint32_t cbLow = inks ? uint32_t(-31543552) : uint32_t(-14831872);
  const uint32_t crHigh = uint32_t(-95849728);
  const uint32_t crLow = inks ? uint32_t(-28439680) : uint32_t(-11728000);
  for (uint32_t i = 0; i < 256; ++i) {
    // The unsigned shift keeps a negative low term out of the high half: without inks, i = 0 gives
    // 0xFF1D (-227).
    t.cb[i] = ((360853u * i + cbHigh) & 0xFFFF0000u) + ((116130u * i + cbLow) >> 16);
    t.cr[i] = ((748826u * i + crHigh) & 0xFFFF0000u) + ((91881u * i + crLow) >> 16);
  }
}
