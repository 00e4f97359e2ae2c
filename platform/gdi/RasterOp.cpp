/*
 * Combines a row of 24-bit pixels with a source and a pattern under an 8-bit raster operation
 * code, which is a truth table over the three inputs. The two span functions wrap their pattern, a
 * row or one colour, in a callable and hand it to Run, which picks a dedicated loop for some codes
 * and Evaluate for the rest. RopFromBinary widens a two-input pen mode to such a code, so that
 * both kinds can share these loops.
 */
#include "platform/gdi/RasterOp.h"

#include <algorithm>

namespace {

constexpr uint32_t kMask = 0xFFFFFFu;

// Bit number p*4 + s*2 + d of the code holds the result for those input bits. Each set bit adds
// one term, worked on all pixel bits at once: 0x88 has bits 3 and 7, the two cases where s and d
// are both 1, so it yields s & d.
inline uint32_t Evaluate(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(rop & (1 << bit))) continue;
    r |= ((bit & 4) ? p : ~p) & ((bit & 2) ? s : ~s) & ((bit & 1) ? d : ~d);
  }
  return r & kMask;
}

// A null source reads as 0. Pixels go from left to right, so a source overlapping further left in
// the same row would be read after it was overwritten.
template <class PatternAt, class Op>
inline void Loop(uint32_t* d, const uint32_t* s, PatternAt pat, int n, Op op) {
  for (int i = 0; i < n; ++i) d[i] = op(pat(i), s ? s[i] : 0u, d[i]) & kMask;
}

template <class PatternAt>
void Run(uint32_t* d, const uint32_t* s, PatternAt pat, int n, uint8_t rop) {
  // Each case must equal what Evaluate gives for its code; the cases only save the per-bit loop.
  switch (rop) {
    case 0x00: std::fill(d, d + n, 0u); return;
    case 0xFF: std::fill(d, d + n, kMask); return;
    case 0xAA: return;
    case 0xCC:
      if (s) std::copy(s, s + n, d); else std::fill(d, d + n, 0u);
      return;
    case 0xF0: Loop(d, s, pat, n, [](uint32_t p, uint32_t, uint32_t) { return p; }); return;
    case 0x0F: Loop(d, s, pat, n, [](uint32_t p, uint32_t, uint32_t) { return ~p; }); return;
    case 0x33: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t) { return ~x; }); return;
    case 0x55: Loop(d, s, pat, n, [](uint32_t, uint32_t, uint32_t y) { return ~y; }); return;
    case 0x5A: Loop(d, s, pat, n, [](uint32_t p, uint32_t, uint32_t y) { return p ^ y; }); return;
    case 0x66: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t y) { return x ^ y; }); return;
    case 0x88: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t y) { return x & y; }); return;
    case 0xEE: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t y) { return x | y; }); return;
    case 0x44: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t y) { return x & ~y; }); return;
    case 0x22: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t y) { return ~x & y; }); return;
    case 0x11: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t y) { return ~(x | y); }); return;
    case 0xBB: Loop(d, s, pat, n, [](uint32_t, uint32_t x, uint32_t y) { return ~x | y; }); return;
    case 0xC0: Loop(d, s, pat, n, [](uint32_t p, uint32_t x, uint32_t) { return p & x; }); return;
    case 0xA0: Loop(d, s, pat, n, [](uint32_t p, uint32_t, uint32_t y) { return p & y; }); return;
    case 0xFA: Loop(d, s, pat, n, [](uint32_t p, uint32_t, uint32_t y) { return p | y; }); return;
    case 0x0A: Loop(d, s, pat, n, [](uint32_t p, uint32_t, uint32_t y) { return ~p & y; }); return;
    case 0xB8:  // where the source is set the destination, else the pattern
      Loop(d, s, pat, n, [](uint32_t p, uint32_t x, uint32_t y) { return (y & x) | (p & ~x); });
      return;
    case 0xE2:  // where the source is set the pattern, else the destination
      Loop(d, s, pat, n, [](uint32_t p, uint32_t x, uint32_t y) { return (p & x) | (y & ~x); });
      return;
    default:
      Loop(d, s, pat, n, [rop](uint32_t p, uint32_t x, uint32_t y) { return Evaluate(rop, p, x, y); });
      return;
  }
}

}  // namespace

// Modes run from 1 to 16, and mode - 1 is a truth table indexed by p*2 + d. Each entry is copied
// to both values of the source bit, so the source has no effect. Mode 7 gives table 6, which sets
// bits 1, 3, 4 and 6: 0x5A, pattern xor destination.
uint8_t RopFromBinary(int rop2) {
  const int table = (rop2 - 1) & 15;
  uint8_t rop = 0;
  for (int i = 0; i < 8; ++i) {
    const int p = (i >> 2) & 1, d = i & 1;
    if (table & (1 << (p * 2 + d))) rop |= uint8_t(1 << i);
  }
  return rop;
}

void RasterOpSpan(uint32_t* dst, const uint32_t* source, const uint32_t* pattern, int n,
                  uint8_t rop) {
  // Must come before Run, whose fills and copies would get a reversed range from a negative count.
  if (n <= 0) return;
  Run(dst, source, [pattern](int i) { return pattern ? pattern[i] : 0u; }, n, rop);
}

// One colour serves every pixel, so no pattern row has to be built.
void RasterOpSpanSolid(uint32_t* dst, const uint32_t* source, uint32_t pattern, int n,
                       uint8_t rop) {
  if (n <= 0) return;
  Run(dst, source, [pattern](int) { return pattern; }, n, rop);
}
