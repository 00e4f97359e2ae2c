// Entropy decoding, dequantisation and the inverse DCT of one band.
#include <cmath>
#include <cstring>

#include "jpeg/CodecEngine.h"
#include "jpeg/JPEGDecoderState.h"
#include "jpeg/JPEGZigzag.h"

void BuildHuffmanDecodeTable(HuffmanDecodeTable& t, bool ac) {
  (void)ac;
  t.fast.fill(0);
  int32_t code = 0;
  int k = 0;
  int32_t largest = -1;
  for (int len = 1; len <= 16; ++len) {
    int n = t.counts[len];
    t.firstSymbol[len] = k;
    t.firstCode[len] = code << (16 - len);
    if (n == 0) {
      t.maxCode[len] = -1;
    } else {
      t.maxCode[len] = ((code + n) << (16 - len)) - 1;
      largest = t.maxCode[len];
      if (len <= 9) {
        for (int i = 0; i < n; ++i) {
          int c = (code + i) << (9 - len);
          for (int j = 0; j < (1 << (9 - len)); ++j)
            t.fast[size_t(c + j)] = uint16_t((len << 8) | t.symbols[size_t(k + i)]);
        }
      }
    }
    code = (code + n) << 1;
    k += n;
  }
  t.maxCode[17] = 0x7FFFFFFF;
  t.limit = largest + 1;
}

void BuildDequantTable(const std::array<uint16_t, 64>& quant, std::array<uint32_t, 64>& out) {
  static const std::array<uint32_t, 64> scale = [] {
    std::array<uint32_t, 64> s{};
    auto a = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16.0); };
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v)
        s[size_t(u * 8 + v)] = uint32_t(std::lround(32768.0 / (a(u) * a(v))));
    return s;
  }();
  for (int j = 0; j < 64; ++j) out[size_t(j)] = uint32_t(quant[size_t(j)]) * scale[kZigzagToNatural[j]];
}

namespace {

// --- Bits -----------------------------------------------------------------

[[noreturn]] void FailShortOfBits(JPEGDecoderState& d) {
  if (d.stopMarker < 0) CodecFail("Source EOF in 8x8 block no. %ld", d.blocksDecoded);
  if (d.stopMarker >= 0xD0 && d.stopMarker <= 0xD7)
    CodecFail("Unexpected JPEG RST%d marker in MCU", d.stopMarker - 0xD0);
  CodecFail("Illegal JPEG marker 0x%2X in MCU", unsigned(d.stopMarker));
}

// Tops the accumulator up to at least 57 bits; past a marker or the source's
// end zero bits are supplied (and counted as missing).
void FillBits(JPEGDecoderState& d) {
  if (d.bitsStopped) return;
  while (d.bitCount <= 56) {
    int b = DecoderNextByte(d);
    if (b == 0xFF) {
      while (d.look == 0xFF) DecoderNextByte(d);
      if (d.look == 0) {
        DecoderNextByte(d);
      } else {
        d.bitsStopped = true;
        if (d.look < 0) {
          d.stopMarker = -1;
        } else {
          d.stopMarker = d.look;
          d.markerPending = true;
        }
        return;
      }
    } else if (b < 0) {
      d.bitsStopped = true;
      d.stopMarker = -1;
      return;
    }
    d.bitAccumulator |= uint64_t(b) << (56 - d.bitCount);
    d.bitCount += 8;
  }
}

inline void Consume(JPEGDecoderState& d, int n) {
  d.bitAccumulator <<= n;
  d.bitCount -= n;
  if (d.bitCount < 0) FailShortOfBits(d);
}

inline int32_t ReceiveExtend(JPEGDecoderState& d, int s) {
  if (s == 0) return 0;
  uint32_t v = uint32_t(d.bitAccumulator >> (64 - s));
  Consume(d, s);
  if (v < (1u << (s - 1))) return int32_t(v) - int32_t((1u << s) - 1);
  return int32_t(v);
}

int DecodeSlow(JPEGDecoderState& d, const HuffmanDecodeTable& t, int fromLength) {
  int32_t v = int32_t(d.bitAccumulator >> 48);
  if (v >= t.limit) CodecFail("Bad Huffcodes in 8x8 block no. %ld", d.blocksDecoded);
  int len = fromLength;
  while (t.maxCode[size_t(len)] < v) ++len;
  int index = t.firstSymbol[size_t(len)] + ((v - t.firstCode[size_t(len)]) >> (16 - len));
  Consume(d, len);
  return t.symbols[size_t(index)];
}

inline int DecodeSymbol(JPEGDecoderState& d, const HuffmanDecodeTable& t) {
  uint16_t e = t.fast[size_t(d.bitAccumulator >> 55)];
  if (e != 0) {
    Consume(d, e >> 8);
    return e & 0xFF;
  }
  return DecodeSlow(d, t, 10);
}

// --- Inverse DCT ------------------------------------------------------------
// 32-bit two's-complement arithmetic throughout (unsigned adds and products,
// arithmetic shifts), so crafted coefficients wrap instead of overflowing.

inline uint32_t Sar(uint32_t x, int k) { return uint32_t(int32_t(x) >> k); }

inline void IdctPass(uint32_t F0, uint32_t F1, uint32_t F2, uint32_t F3, uint32_t F4, uint32_t F5,
                     uint32_t F6, uint32_t F7, uint32_t* out) {
  uint32_t m = Sar(F1 + F7 - F3 - F5, 8) * 181u;
  uint32_t o = Sar(F2 - F6, 8) * 181u;
  uint32_t h1 = Sar(F1 + F5 - F7 - F3, 13) * 3135u;
  uint32_t t = Sar(F1 - F7, 13) * 10703u - h1;
  uint32_t h2 = h1 - Sar(F3 - F5, 13) * 4433u;
  uint32_t dd = F0 - F4, s = F0 + F4, e = F2 + F6 + o;
  uint32_t odd = F1 + F3 + F5 + F7;
  out[0] = odd + t + e + s;
  out[1] = t + m + dd + o;
  out[2] = m + h2 + dd - o;
  out[3] = s + h2 - e;
  out[4] = s - e - h2;
  out[5] = dd - o - m - h2;
  out[6] = dd + o - t - m;
  out[7] = e + s - odd - t;
}

inline uint8_t ToSample(uint32_t v) {
  int32_t x = int32_t(v);
  if (x < 0) return 0;
  if (x >= (1 << 26)) return 255;
  return uint8_t(x >> 18);
}

// coef: natural order; lastRow/lastCol: largest indices that may be non-zero.
void InverseDCT(uint32_t* coef, int lastRow, int lastCol, uint8_t* out, size_t stride) {
  coef[0] += 33685504u;
  if (lastRow == 0 && lastCol == 0) {
    uint8_t v = ToSample(coef[0]);
    for (int r = 0; r < 8; ++r) std::memset(out + r * stride, v, 8);
    return;
  }
  uint32_t ws[64];
  // Columns.
  for (int c = 0; c < 8; ++c) {
    if (c > lastCol) {
      for (int r = 0; r < 8; ++r) ws[r * 8 + c] = 0;
      continue;
    }
    const uint32_t* f = coef + c;
    if (lastRow == 0 || (f[8] | f[16] | f[24] | f[32] | f[40] | f[48] | f[56]) == 0) {
      for (int r = 0; r < 8; ++r) ws[r * 8 + c] = f[0];
      continue;
    }
    uint32_t o[8];
    IdctPass(f[0], f[8], f[16], f[24], f[32], f[40], f[48], f[56], o);
    for (int r = 0; r < 8; ++r) ws[r * 8 + c] = o[r];
  }
  // Rows.
  for (int r = 0; r < 8; ++r) {
    const uint32_t* f = ws + r * 8;
    uint8_t* dst = out + r * stride;
    if ((f[1] | f[2] | f[3] | f[4] | f[5] | f[6] | f[7]) == 0) {
      std::memset(dst, ToSample(f[0]), 8);
      continue;
    }
    uint32_t o[8];
    IdctPass(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], o);
    for (int i = 0; i < 8; ++i) dst[i] = ToSample(o[i]);
  }
}

// --- Blocks and bands ------------------------------------------------------

void DecodeBlock(JPEGDecoderState& d, ScanComponent& c, uint8_t* out) {
  // The block stays all zero between blocks: only the positions written are
  // cleared again afterwards.
  uint32_t* coef = d.coefficients.data();
  uint8_t written[64];
  int writtenCount = 0;
  const HuffmanDecodeTable& dc = d.dcTables[size_t(c.dcTable)];
  const HuffmanDecodeTable& ac = d.acTables[size_t(c.acTable)];
  const uint32_t* q = d.dequant[size_t(c.quantTable)].data();

  if (d.bitCount < 32) FillBits(d);
  int s = DecodeSlow(d, dc, 1);
  c.predictor += uint32_t(ReceiveExtend(d, s));
  coef[0] = c.predictor * q[0];

  int lastRow = 0, lastCol = 0;
  for (int k = 1; k <= 63;) {
    if (d.bitCount < 32) FillBits(d);
    int sym = DecodeSymbol(d, ac);
    int run = sym >> 4, size = sym & 15;
    if (size == 0) {
      if (run != 15) break;
      k += 16;
      continue;
    }
    k += run;
    int32_t v = ReceiveExtend(d, size);
    if (k > 63) {
      lastRow = lastCol = 7;  // the coefficient falls into the spare slot
      break;
    }
    int n = kZigzagToNatural[k];
    coef[n] = uint32_t(v) * q[k];
    written[writtenCount++] = uint8_t(n);
    if ((n >> 3) > lastRow) lastRow = n >> 3;
    if ((n & 7) > lastCol) lastCol = n & 7;
    ++k;
  }
  ++d.blocksDecoded;
  InverseDCT(coef, lastRow, lastCol, out, c.stride);
  coef[0] = 0;
  for (int i = 0; i < writtenCount; ++i) coef[written[i]] = 0;
}

void RestartCheck(JPEGDecoderState& d) {
  if (d.restartInterval == 0) return;
  if (d.restartCountdown-- > 1) return;
  d.restartCountdown = d.restartInterval;
  for (int i = 0; i < d.scanCount; ++i) d.scan[size_t(i)].predictor = 0;
  d.bitAccumulator = 0;
  d.bitCount = 0;
  d.bitsStopped = false;
  d.stopMarker = -1;
  // Whatever marker stands here, decoding goes on.
  (void)ReadNextMarker(d);
  d.restartNumber = (d.restartNumber + 1) & 7;
}

}  // namespace

void DecodeBand(JPEGDecoderState& d) {
  if (d.scanCount == 1) {
    ScanComponent& c = d.scan[0];
    for (int b = 0; b < c.v; ++b) {
      size_t blockRow = size_t(d.bandIndex) * size_t(c.v) + size_t(b);
      if (blockRow >= c.blockRows) break;
      uint8_t* row = c.band.data() + size_t(b) * 8 * c.stride;
      for (int m = 0; m < d.mcusPerRow; ++m) {
        RestartCheck(d);
        DecodeBlock(d, c, row + size_t(m) * 8);
      }
    }
    return;
  }
  for (int m = 0; m < d.mcusPerRow; ++m) {
    RestartCheck(d);
    for (int i = 0; i < d.scanCount; ++i) {
      ScanComponent& c = d.scan[size_t(i)];
      for (int v = 0; v < c.v; ++v) {
        uint8_t* row = c.band.data() + size_t(v) * 8 * c.stride + size_t(m) * size_t(c.h) * 8;
        for (int h = 0; h < c.h; ++h) DecodeBlock(d, c, row + size_t(h) * 8);
      }
    }
  }
}
