// Entropy decoding, dequantisation and the inverse DCT of one band.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "jpeg/CodecEngine.h"
#include "jpeg/JPEGDecoderState.h"
#include "jpeg/JPEGDCT.h"
#include "jpeg/JPEGZigzag.h"

// Codes are assigned in order of length, and the limits are kept left-aligned in 16 bits so that
// codes of different lengths compare directly. With one 2-bit and five 3-bit codes, length 2
// covers 0x0000 to 0x3FFF and length 3 covers 0x4000 to 0xDFFF.
void BuildHuffmanDecodeTable(HuffmanDecodeTable& t, bool ac) {
  constexpr int L = kHuffmanLookBits;
  t.fast.fill(0);
  int32_t code = 0;
  int k = 0;
  int32_t largest = -1;
  for (int len = 1; len <= 16; ++len) {
    int n = t.counts[size_t(len)];
    t.firstSymbol[size_t(len)] = k;
    t.firstCode[size_t(len)] = code << (16 - len);
    if (n == 0) {
      // Below every possible 16-bit value, so the search in DecodeSlow passes over a length
      // without codes.
      t.maxCode[size_t(len)] = -1;
    } else {
      t.maxCode[size_t(len)] = ((code + n) << (16 - len)) - 1;
      largest = t.maxCode[size_t(len)];
      if (len <= L) {
        for (int i = 0; i < n; ++i) {
          const uint32_t symbol = t.symbols[size_t(k + i)];
          const int size = int(symbol & 15);
          const uint32_t prefix = uint32_t(code + i) << (L - len);
          // A code whose extra bits fit too resolves to its value at once (the
          // AC end-of-block and run codes carry no extra bits).
          if ((size != 0 || !ac) && len + size <= L) {
            const int spare = L - len - size;
            for (uint32_t extra = 0; extra < (1u << size); ++extra) {
              int32_t value = int32_t(extra);
              // Extra bits with a leading 0 stand for negative values: for size 3, 010 is 2 - 7 =
              // -5, while 101 stays 5.
              if (size != 0 && extra < (1u << (size - 1))) value -= (1 << size) - 1;
              // The value sits in the upper 16 bits, the symbol in bits 8 to 15 and the bits to
              // consume in the lowest five.
              const uint32_t e = (uint32_t(value) << 16) | (symbol << 8) | kHuffmanWithValue |
                                 uint32_t(len + size);
              const uint32_t first = prefix | (extra << spare);
              // The bits after the code and its extras can be anything, so every index that starts
              // with them gets the same entry.
              for (uint32_t j = 0; j < (1u << spare); ++j) t.fast[first + j] = e;
            }
          } else {
            // Only the symbol and the code length are known here. The length is at least 1, so an
            // entry left at zero means a code longer than the look-up.
            for (uint32_t j = 0; j < (1u << (L - len)); ++j)
              t.fast[prefix + j] = (symbol << 8) | uint32_t(len);
          }
        }
      }
    }
    code = (code + n) << 1;
    k += n;
  }
  // Stops the length search at 17 at the latest.
  t.maxCode[17] = 0x7FFFFFFF;
  // A 16-bit value at or above this belongs to no code.
  t.limit = largest + 1;
}

// Joins each quantiser step with the scale factor the inverse transform expects at that position,
// in fixed point with 15 fraction bits. A step of 16 for the DC term becomes 16 * 32768 = 524288.
// The steps come in zigzag order and leave in natural order.
void BuildDequantTable(const std::array<uint16_t, 64>& quant, InverseBlockTables& tables) {
  static const std::array<uint32_t, 64> scale = [] {
    std::array<uint32_t, 64> s{};
    // The factor is 1 for k = 0 and, because the square root of 2 cancels the cosine, also for k =
    // 4.
    auto a = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16.0); };
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v)
        s[size_t(u * 8 + v)] = uint32_t(std::lround(32768.0 / (a(u) * a(v))));
    return s;
  }();
  std::array<uint32_t, 64> out;
  for (int j = 0; j < 64; ++j) {
    const size_t n = kZigzagToNatural[j];
    out[n] = uint32_t(quant[size_t(j)]) * scale[n];
  }
  SetInverseBlockTables(tables, out.data());
}

namespace {

// --- Bits -----------------------------------------------------------------

[[noreturn]] void FailShortOfBits(JPEGDecoderState& d) {
  // A negative stop marker means that the source ended; otherwise it is the marker that cut the
  // data short, and 0xD0 to 0xD7 are the restart markers.
  if (d.stopMarker < 0) CodecFail("Source EOF in 8x8 block no. %ld", d.blocksDecoded);
  if (d.stopMarker >= 0xD0 && d.stopMarker <= 0xD7)
    CodecFail("Unexpected JPEG RST%d marker in MCU", d.stopMarker - 0xD0);
  CodecFail("Illegal JPEG marker 0x%2X in MCU", unsigned(d.stopMarker));
}

// Tops the accumulator up to at least 57 bits; past a marker or the source's
// end zero bits are supplied (and counted as missing).
void FillBits(JPEGDecoderState& d) {
  // After a stop nothing more is loaded. The accumulator's empty low bits are zero, so looking
  // ahead still works, and only Consume fails when bits that never came are used up.
  if (d.bitsStopped) return;
  while (d.bitCount <= 56) {
    int b = DecoderNextByte(d);
    // In entropy-coded data FF 00 stands for one 0xFF data byte, and repeated 0xFF bytes are fill.
    // FF followed by another value is a marker: it stays in look, flagged as pending, and loading
    // stops in front of it.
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
    // The byte goes right below the bits already held: with 12 held it is shifted by 44.
    d.bitAccumulator |= uint64_t(b) << (56 - d.bitCount);
    d.bitCount += 8;
  }
}

// The accumulator and its count in registers while a block is decoded; the
// decoder's state holds them between blocks and around the slower paths.
struct BlockBits {
  JPEGDecoderState& d;
  uint64_t acc;
  int count;

  explicit BlockBits(JPEGDecoderState& state) : d(state), acc(state.bitAccumulator), count(state.bitCount) {}
  void Save() {
    d.bitAccumulator = acc;
    d.bitCount = count;
  }

  // At least 32 bits in the accumulator, unless the data stopped.
  void Fill() {
    // 32 bits cover one AC term: a code of up to 16 bits and up to 15 extra bits.
    if (count >= 32) return;
    // While the source's buffer holds 8 bytes and none of the bytes taken is
    // 0xFF, they go in with one load: `look` first, then the buffer's.
    CodecByteStream* s = d.source;
    if (!d.bitsStopped && d.look >= 0 && s->available >= 8) {
      // Whole bytes that fit, from 4 to 8: with 20 bits held, n is 5 and the count becomes 60.
      const int n = (64 - count) >> 3;
      uint64_t w;
      std::memcpy(&w, s->cursor, 8);
      w = __builtin_bswap64(w);
      const uint64_t bytes = (uint64_t(uint8_t(d.look)) << 56) | (w >> 8);
      // Masks the top n bytes. A shift by 64 is undefined, hence the separate case for n = 8.
      const uint64_t taken = n == 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * n));
      constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
      const uint64_t x = ~bytes;  // a 0xFF byte is a zero byte here
      // Sets the top bit of each byte of x that is zero. 0x7F + 0x7F is 0xFE, so no sum carries
      // into its neighbour and the test is exact. A hit among the taken bytes leaves stuffing and
      // markers to FillBits.
      const uint64_t ff = ~(((x & kLow7) + kLow7) | x | kLow7);
      if ((ff & taken) == 0) {
        acc |= (bytes & taken) >> count;
        count += 8 * n;
        // The bytes used were look and the first n - 1 of the buffer, so the nth becomes the new
        // look.
        d.look = s->cursor[n - 1];
        s->cursor += n;
        s->available = int16_t(s->available - n);
        return;
      }
    }
    // FillBits works on the decoder's state, so the local copies are written out before it and
    // read back after.
    Save();
    FillBits(d);
    acc = d.bitAccumulator;
    count = d.bitCount;
  }

  void Consume(int n) {
    acc <<= n;
    count -= n;
    if (count < 0) {
      Save();
      FailShortOfBits(d);
    }
  }

  int32_t ReceiveExtend(int s) {
    // Must return early: a shift by 64 - 0 would be undefined.
    if (s == 0) return 0;
    uint32_t v = uint32_t(acc >> (64 - s));
    Consume(s);
    if (v < (1u << (s - 1))) return int32_t(v) - int32_t((1u << s) - 1);
    return int32_t(v);
  }

  // A code longer than the look-up's width.
  int DecodeSlow(const HuffmanDecodeTable& t, int fromLength) {
    int32_t v = int32_t(acc >> 48);
    if (v >= t.limit) {
      Save();
      CodecFail("Bad Huffcodes in 8x8 block no. %ld", d.blocksDecoded);
    }
    int len = fromLength;
    while (t.maxCode[size_t(len)] < v) ++len;
    // With the limits of the example at BuildHuffmanDecodeTable, 0xA5FF falls under length 3:
    // (0xA5FF - 0x4000) >> 13 is 3, so it is the fourth symbol of that length.
    int index = t.firstSymbol[size_t(len)] + ((v - t.firstCode[size_t(len)]) >> (16 - len));
    Consume(len);
    return t.symbols[size_t(index)];
  }
};

// --- Blocks and bands ------------------------------------------------------

// The block's coefficients into coef (all zero before); answers whether any
// AC term came.
bool DecodeBlock(JPEGDecoderState& d, ScanComponent& c, uint32_t* coef) {
  const HuffmanDecodeTable& dc = d.dcTables[size_t(c.dcTable)];
  const HuffmanDecodeTable& ac = d.acTables[size_t(c.acTable)];
  constexpr int kShift = 64 - kHuffmanLookBits;
  // Works on copies of the accumulator and count; without the Save at the end the next block would
  // read the same bits again.
  BlockBits bits(d);

  bits.Fill();
  // The top bits pick one of three cases: a finished value, a symbol whose extra bits are still to
  // be read, or zero for a longer code.
  uint32_t e = dc.fast[size_t(bits.acc >> kShift)];
  if (e & kHuffmanWithValue) {
    bits.Consume(int(e & 31));
    // The stored DC value is only the difference from the component's previous block. The signed
    // shift restores its sign, and the unsigned sum wraps without undefined behaviour.
    c.predictor += uint32_t(int32_t(e) >> 16);
  } else {
    int s;
    if (e != 0) {
      bits.Consume(int(e & 31));
      s = int((e >> 8) & 0xFF);
    } else {
      s = bits.DecodeSlow(dc, kHuffmanLookBits + 1);
    }
    c.predictor += uint32_t(bits.ReceiveExtend(s));
  }
  coef[0] = c.predictor;

  bool onlyDC = true;
  for (int k = 1; k <= 63;) {
    bits.Fill();
    e = ac.fast[size_t(bits.acc >> kShift)];
    int32_t v;
    if (e & kHuffmanWithValue) {
      bits.Consume(int(e & 31));
      k += int((e >> 12) & 15);
      v = int32_t(e) >> 16;
    } else {
      int sym;
      if (e != 0) {
        bits.Consume(int(e & 31));
        sym = int((e >> 8) & 0xFF);
      } else {
        sym = bits.DecodeSlow(ac, kHuffmanLookBits + 1);
      }
      int run = sym >> 4, size = sym & 15;
      if (size == 0) {
        // Without extra bits, run 15 skips sixteen zero coefficients; the other symbols of size 0
        // end the block.
        if (run != 15) break;
        k += 16;
        continue;
      }
      k += run;
      v = bits.ReceiveExtend(size);
    }
    onlyDC = false;
    // A run can carry k past the block, for example 60 + 5 = 65. Its bits are already consumed,
    // and stopping here keeps the store within the 64 coefficients.
    if (k > 63) break;  // the coefficient falls into the spare slot
    coef[kZigzagToNatural[k]] = uint32_t(v);
    ++k;
  }
  bits.Save();
  ++d.blocksDecoded;
  return !onlyDC;
}

// Called before each MCU. After a reset to an interval of 4, three calls return early and the
// fourth acts, so four MCUs lie between restarts.
void RestartCheck(JPEGDecoderState& d) {
  if (d.restartInterval == 0) return;
  if (d.restartCountdown-- > 1) return;
  d.restartCountdown = d.restartInterval;
  // DC differences start again from zero after a restart. The bits left over belong to the old
  // interval and are dropped, and the stop is lifted so that FillBits loads again.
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

void KeepBandInPlanes(JPEGDecoderState& d) {
  for (int i = 0; i < d.scanCount; ++i) {
    const ScanComponent& c = d.scan[size_t(i)];
    const size_t component = size_t(c.frameIndex);
    std::vector<uint8_t>& plane = d.planes[component];
    const size_t rows = 8 * size_t(c.v);
    // The band's first pixel row in the plane: band 3 of a component with v = 2 starts at row 48.
    const size_t first = size_t(d.bandIndex) * rows;
    // The plane grows as the scan's rows come, never ahead of the data.
    d.planeStride[component] = c.stride;
    if (plane.size() < (first + rows) * c.stride) plane.resize((first + rows) * c.stride);
    std::memcpy(plane.data() + first * c.stride, c.band.data(), rows * c.stride);
  }
}

void TakeBandFromPlanes(JPEGDecoderState& d) {
  for (int i = 0; i < d.scanCount; ++i) {
    ScanComponent& c = d.scan[size_t(i)];
    const size_t component = size_t(c.frameIndex);
    const std::vector<uint8_t>& plane = d.planes[component];
    const size_t stride = d.planeStride[component];
    // The plane keeps the stride of the scan that filled it, which may differ from this one's, so
    // only the narrower width is copied.
    const size_t width = std::min(stride, c.stride);
    const size_t rows = 8 * size_t(c.v);
    const size_t first = size_t(d.bandIndex) * rows;
    for (size_t r = 0; r < rows; ++r) {
      const size_t at = (first + r) * stride;
      // Rows the plane never received are left as they are in the band.
      if (at + width > plane.size()) break;
      std::memcpy(c.band.data() + r * c.stride, plane.data() + at, width);
    }
  }
}

void DecodeBand(JPEGDecoderState& d) {
  // With separate scans, a scan set covering all of the frame's components means that the samples
  // are already in the planes, and no bits are read.
  if (d.separateScans && d.scanCount == d.frameCount) {
    TakeBandFromPlanes(d);
    return;
  }
  // The blocks of up to kMCUsDecodedTogether MCUs are decoded, then go
  // through the transform together, row of blocks by row of blocks.
  uint32_t* coef = d.coefficients.data();
  uint8_t* withAC = d.withAC.data();
  // In a scan of one component each MCU is a single block, whatever its sampling factors, so a
  // band is c.v rows of blocks read one after the other.
  if (d.scanCount == 1) {
    ScanComponent& c = d.scan[0];
    const InverseBlockTables& t = d.dequant[size_t(c.quantTable)];
    for (int b = 0; b < c.v; ++b) {
      size_t blockRow = size_t(d.bandIndex) * size_t(c.v) + size_t(b);
      // The last band can have fewer block rows than c.v, and the data holds no blocks for the
      // others.
      if (blockRow >= c.blockRows) break;
      uint8_t* row = c.band.data() + size_t(b) * 8 * c.stride;
      for (int first = 0; first < d.mcusPerRow; first += kMCUsDecodedTogether) {
        const int count = std::min(kMCUsDecodedTogether, d.mcusPerRow - first);
        for (int m = 0; m < count; ++m) {
          RestartCheck(d);
          withAC[m] = DecodeBlock(d, c, coef + 64 * size_t(m));
        }
        InverseBlocks(coef, withAC, size_t(count), t, row + size_t(first) * 8, c.stride);
      }
    }
    return;
  }
  for (int first = 0; first < d.mcusPerRow; first += kMCUsDecodedTogether) {
    const int count = std::min(kMCUsDecodedTogether, d.mcusPerRow - first);
    for (int m = 0; m < count; ++m) {
      RestartCheck(d);
      // Component by component and block row by block row, each row's blocks together.
      size_t rowStart = 0;
      // The stream brings blocks MCU by MCU, but the transform wants each block row contiguous.
      // With h = v = 2 and four MCUs, the first component's rows start at 0 and 8, so MCU 1 stores
      // its lower left block at 8 + 2 = 10, and the next component starts at 16.
      for (int i = 0; i < d.scanCount; ++i) {
        ScanComponent& c = d.scan[size_t(i)];
        for (int v = 0; v < c.v; ++v) {
          for (int h = 0; h < c.h; ++h) {
            const size_t at = rowStart + size_t(m * c.h + h);
            withAC[at] = DecodeBlock(d, c, coef + 64 * at);
          }
          rowStart += size_t(count * c.h);
        }
      }
    }
    size_t rowStart = 0;
    // Walks the components and rows in the same order as the decoding loop, so that rowStart finds
    // the same blocks again.
    for (int i = 0; i < d.scanCount; ++i) {
      ScanComponent& c = d.scan[size_t(i)];
      for (int v = 0; v < c.v; ++v) {
        // Each block is 8 pixels wide and 8 rows high, so v moves down by 8 strides and the MCUs
        // already done move right by first * h * 8 pixels.
        uint8_t* row = c.band.data() + size_t(v) * 8 * c.stride + size_t(first * c.h) * 8;
        InverseBlocks(coef + 64 * rowStart, withAC + rowStart, size_t(count * c.h), d.dequant[size_t(c.quantTable)],
                      row, c.stride);
        rowStart += size_t(count * c.h);
      }
    }
  }
}
