// Block coding of the encoder: restart markers, the fixed-point AAN forward
// DCT, quantisation against the threshold and quantiser tables, and the
// Huffman codes with byte stuffing.
#include <bit>
#include <cstring>

#include "jpeg/CodecEngine.h"
#include "jpeg/JPEGEncoderState.h"
#include "jpeg/JPEGZigzag.h"

namespace {

inline void PutByte(JPEGEncoderState& e, int byte) {
  if (CodecPutByte(int16_t(byte), e.target) == -1) {
    if (e.target->eof) CodecFail("Target EOF prevents output");
    CodecFail("Target error prevents output");
  }
}

}  // namespace

void PutBits(JPEGEncoderState& e, uint32_t code, int length) {
  e.bits = (e.bits << length) | (code & ((1u << length) - 1));
  e.bitCount += length;
  while (e.bitCount >= 8) {
    int byte = int(e.bits >> (e.bitCount - 8)) & 0xFF;
    e.bitCount -= 8;
    PutByte(e, byte);
    if (byte == 0xFF) PutByte(e, 0);
  }
}

void FlushBitsToByte(JPEGEncoderState& e) {
  if (e.bitCount > 0) PutBits(e, 0x7F, 8 - e.bitCount);
  e.bits = 0;
  e.bitCount = 0;
}

void PutMarkerByte(JPEGEncoderState& e, int byte) { PutByte(e, byte); }

namespace {

inline void PutSymbol(JPEGEncoderState& e, const HuffmanEncodeTable& t, int symbol) {
  int n = t.length[size_t(symbol)];
  if (n == 0) CodecFail("Event with no Huffcode in the spec");
  PutBits(e, t.code[size_t(symbol)], n);
}

inline int Category(uint32_t m) { return int(std::bit_width(m)); }

inline void PutValue(JPEGEncoderState& e, int32_t v, int size) {
  if (size) PutBits(e, uint32_t(v < 0 ? v - 1 : v), size);
}

// Forward DCT: the row pass in 16.16 with integer products, the column pass
// with shift-and-add multiplications. The DC output carries the level shift.
void ForwardDCT(const uint8_t* src, size_t stride, int32_t* out) {
  int32_t ws[64];
  for (int r = 0; r < 8; ++r) {
    const uint8_t* d = src + size_t(r) * stride;
    int32_t tmp0 = d[0] + d[7], tmp7 = d[0] - d[7];
    int32_t tmp1 = d[1] + d[6], tmp6 = d[1] - d[6];
    int32_t tmp2 = d[2] + d[5], tmp5 = d[2] - d[5];
    int32_t tmp3 = d[3] + d[4], tmp4 = d[3] - d[4];
    int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    int32_t* o = ws + r * 8;
    o[0] = (tmp10 + tmp11) * 65536;
    o[4] = (tmp10 - tmp11) * 65536;
    int32_t z1 = (tmp12 + tmp13) * 46336;
    o[2] = tmp13 * 65536 + z1;
    o[6] = tmp13 * 65536 - z1;
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    int32_t z5 = (tmp12 - tmp10) * 25080;
    int32_t z2 = tmp10 * 35464 - z5;
    int32_t z4 = tmp12 * 85632 - z5;
    int32_t z3 = tmp11 * 46336;
    int32_t z11 = tmp7 * 65536 + z3, z13 = tmp7 * 65536 - z3;
    o[5] = z13 + z2;
    o[3] = z13 - z2;
    o[1] = z11 + z4;
    o[7] = z11 - z4;
  }
  for (int c = 0; c < 8; ++c) {
    const int32_t* d = ws + c;
    int32_t tmp0 = d[0] + d[56], tmp7 = d[0] - d[56];
    int32_t tmp1 = d[8] + d[48], tmp6 = d[8] - d[48];
    int32_t tmp2 = d[16] + d[40], tmp5 = d[16] - d[40];
    int32_t tmp3 = d[24] + d[32], tmp4 = d[24] - d[32];
    int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    int32_t* o = out + c;
    o[0] = tmp10 + tmp11;
    o[32] = tmp10 - tmp11;
    int32_t t = tmp12 + tmp13;
    int32_t z1 = (t + (t >> 2) + ((t + (t >> 2) + (t >> 4)) >> 3)) >> 1;
    o[16] = tmp13 + z1;
    o[48] = tmp13 - z1;
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    int32_t z = tmp12 - tmp10;
    int32_t z5 = ((z - (z >> 6)) >> 7) + ((z - (z >> 2)) >> 1);
    int32_t x = tmp10;
    int32_t z2 = ((x + (x >> 4) + ((x + ((x + (x >> 4)) >> 2)) >> 6)) >> 1) - z5;
    int32_t h = tmp12;
    int32_t z4 = h + (h >> 4) + (h >> 2) - ((h - (h >> 2)) >> 7) - z5;
    int32_t s = tmp11;
    int32_t u = s + (s >> 2);
    int32_t z3 = (u + ((u + (s >> 4)) >> 3)) >> 1;
    int32_t z11 = tmp7 + z3, z13 = tmp7 - z3;
    o[40] = z13 + z2;
    o[24] = z13 - z2;
    o[8] = z11 + z4;
    o[56] = z11 - z4;
  }
  out[0] -= 1 << 29;
}

inline int32_t Quantise(int32_t c, int32_t q) {
  return c >= 0 ? (c + q) / (2 * q) : (c - q) / (2 * q);
}

void CodeBlock(JPEGEncoderState& e, EncoderComponent& c, const uint8_t* src, bool beyondEdge) {
  const HuffmanEncodeTable& dc = e.dc[size_t(c.huffTable)];
  const HuffmanEncodeTable& ac = e.ac[size_t(c.huffTable)];
  ++e.blocksCoded;
  if (beyondEdge) {
    PutSymbol(e, dc, 0);
    PutSymbol(e, ac, 0x00);
    return;
  }
  int32_t coef[64];
  ForwardDCT(src, c.stride, coef);
  const int32_t* Q = e.quantiser[size_t(c.quantTable)].data();
  const int32_t* R = e.threshold[size_t(c.quantTable)].data();

  int32_t value = Quantise(coef[0], Q[0]);
  int32_t diff = int32_t(uint32_t(value) - c.predictor);
  c.predictor = uint32_t(value);
  int size = Category(uint32_t(diff < 0 ? -diff : diff));
  PutSymbol(e, dc, size);
  PutValue(e, diff, size);

  int last = 0;
  for (int k = 63; k >= 1; --k) {
    int32_t cv = coef[kZigzagToNatural[k]];
    uint32_t r = uint32_t(R[k]);
    if (uint32_t(cv) + r >= 2 * r) {
      last = k;
      break;
    }
  }
  int run = 0;
  for (int k = 1; k <= last; ++k) {
    int32_t cv = coef[kZigzagToNatural[k]];
    int32_t r = R[k];
    if (cv >= -r && cv < r) {
      ++run;
      continue;
    }
    int32_t v = Quantise(cv, Q[k]);
    while (run > 15) {
      PutSymbol(e, ac, 0xF0);
      run -= 16;
    }
    int s = Category(uint32_t(v < 0 ? -v : v));
    PutSymbol(e, ac, (run << 4) | s);
    PutValue(e, v, s);
    run = 0;
  }
  if (last != 63) PutSymbol(e, ac, 0x00);
}

void RestartCheck(JPEGEncoderState& e) {
  if (e.restartInterval == 0) return;
  if (e.restartCountdown-- > 1) return;
  e.restartCountdown = e.restartInterval;
  for (auto& c : e.comp) c.predictor = 0;
  FlushBitsToByte(e);
  PutByte(e, 0xFF);
  PutByte(e, 0xD0 + e.restartNumber);
  e.restartNumber = (e.restartNumber + 1) & 7;
}

}  // namespace

void CodeBand(JPEGEncoderState& e) {
  if (e.colours == 1) {
    EncoderComponent& c = e.comp[0];
    for (int b = 0; b < c.v; ++b) {
      if (e.bandFirstRow + 8 * b >= e.rows) break;
      const uint8_t* row = c.band.data() + size_t(b) * 8 * c.stride;
      for (int m = 0; m < e.mcusPerRow; ++m) {
        RestartCheck(e);
        CodeBlock(e, c, row + size_t(m) * 8, m * 8 > c.lastBlockStart);
      }
    }
    return;
  }
  for (int m = 0; m < e.mcusPerRow; ++m) {
    RestartCheck(e);
    for (int i = 0; i < e.colours; ++i) {
      EncoderComponent& c = e.comp[size_t(i)];
      for (int v = 0; v < c.v; ++v) {
        const uint8_t* row = c.band.data() + size_t(v) * 8 * c.stride;
        for (int h = 0; h < c.h; ++h) {
          int x = (m * c.h + h) * 8;
          CodeBlock(e, c, row + x, x > c.lastBlockStart);
        }
      }
    }
  }
}
