#pragma once
// Fixed-point colour tables between RGB (or CMYK) and the YCbCr (or YCCK)
// samples of a scan. Every conversion is table look-ups and additions; the
// two chrominance terms of a pixel come from one sum of packed 32-bit words.
#include <array>
#include <cstdint>

// Colour transform codes as in the colour-transform marker.
constexpr int kTransformNone = 0;
constexpr int kTransformYCbCr = 1;
constexpr int kTransformYCCK = 2;

struct DecoderColourTables {
  // High 16 bits: the green term (read as a signed sum shifted by 20);
  // low 16 bits: the blue (Cb) or red (Cr) term as a signed number.
  std::array<uint32_t, 256> cb{};
  std::array<uint32_t, 256> cr{};
};
// Transform 1 gives R, G, B; transform 2 folds in the 255 so that the same
// sums give the inks C, M, Ye directly.
void BuildDecoderColourTables(DecoderColourTables& t, int transform);

// The tables' words of transform 1, straight from the sample (the SIMD rows
// compute them instead of looking them up).
constexpr uint32_t kCbGreenFactor = 360853u, kCbBlueFactor = 116130u;
constexpr uint32_t kCrGreenFactor = 748826u, kCrRedFactor = 91881u;
constexpr uint32_t kCbGreenOffset = uint32_t(-45632128), kCbBlueOffset = uint32_t(-14831872);
constexpr uint32_t kCrGreenOffset = uint32_t(-95849728), kCrRedOffset = uint32_t(-11728000);
constexpr uint32_t CbWord(uint32_t cb) {
  return ((kCbGreenFactor * cb + kCbGreenOffset) & 0xFFFF0000u) + ((kCbBlueFactor * cb + kCbBlueOffset) >> 16);
}
constexpr uint32_t CrWord(uint32_t cr) {
  return ((kCrGreenFactor * cr + kCrGreenOffset) & 0xFFFF0000u) + ((kCrRedFactor * cr + kCrRedOffset) >> 16);
}

inline uint8_t ClampSample(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v); }

// One pixel of transform 1 from the packed words of its Cb and Cr.
inline void YCbCrToRGB(uint32_t wb, uint32_t wr, int y, uint8_t* out) {
  out[0] = ClampSample(y + int16_t(uint16_t(wr)));
  out[1] = ClampSample(y - (int32_t(wb + wr) >> 20));
  out[2] = ClampSample(y + int16_t(uint16_t(wb)));
}

// One pixel of transform 1: y, cb, cr to r, g, b.
inline void YCbCrToRGB(const DecoderColourTables& t, int y, int cb, int cr, uint8_t* out) {
  YCbCrToRGB(t.cb[cb], t.cr[cr], y, out);
}

// One pixel of transform 2: y, cb, cr to the inks c, m, ye (k passes apart).
inline void YCCToInks(const DecoderColourTables& t, int y, int cb, int cr, uint8_t* out) {
  uint32_t wb = t.cb[cb], wr = t.cr[cr];
  out[0] = ClampSample(-(y + int16_t(uint16_t(wr))));
  out[1] = ClampSample((int32_t(wb + wr) >> 20) - y);
  out[2] = ClampSample(-(y + int16_t(uint16_t(wb))));
}
