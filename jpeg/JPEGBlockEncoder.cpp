// Block coding of the encoder: restart markers, the fixed-point AAN forward
// DCT, quantisation against the threshold and quantiser tables, and the
// Huffman codes with byte stuffing.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "jpeg/CodecEngine.h"
#include "jpeg/JPEGDCT.h"
#include "jpeg/JPEGEncoderState.h"
#include "jpeg/JPEGZigzag.h"

// The block coder is built once for each of Highway's targets, so that it
// takes single instructions for variable shifts and bit counts where the
// processor has them; the bytes are the same on every one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/JPEGBlockEncoder.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_JPEG_BLOCK_ENCODER_ONCE
#define LUMI_JPEG_BLOCK_ENCODER_ONCE

namespace {

inline void PutByte(JPEGEncoderState& e, int byte) {
  if (CodecPutByte(int16_t(byte), e.target) == -1) {
    if (e.target->eof) CodecFail("Target EOF prevents output");
    CodecFail("Target error prevents output");
  }
}

}  // namespace

namespace {

// Sends the whole bytes of the pending bits, a 0 after each 0xFF; eight at
// once straight into the target's buffer when it has room and none is 0xFF.
void SendWholeBytes(JPEGEncoderState& e) {
  const int n = e.bitCount >> 3;
  if (n == 0) return;
  const uint64_t w = e.bits << (64 - e.bitCount);  // the pending bits, left-aligned
  CodecByteStream* t = e.target;
  const uint64_t sent = n == 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * n));
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t x = ~w;  // a 0xFF byte is a zero byte here
  const uint64_t ff = ~(((x & kLow7) + kLow7) | x | kLow7);
  if (t->available >= 8 && (ff & sent) == 0) {
    const uint64_t big = __builtin_bswap64(w);
    std::memcpy(t->cursor, &big, 8);
    t->cursor += n;
    t->available = int16_t(t->available - n);
  } else {
    for (int i = 0; i < n; ++i) {
      const int byte = int(w >> (56 - 8 * i)) & 0xFF;
      PutByte(e, byte);
      if (byte == 0xFF) PutByte(e, 0);
    }
  }
  e.bitCount -= 8 * n;
}

}  // namespace

// length: 1 to 32.
void PutBits(JPEGEncoderState& e, uint32_t code, int length) {
  if (e.bitCount + length > 64) SendWholeBytes(e);
  e.bits = (e.bits << length) | (code & ((uint64_t(1) << length) - 1));
  e.bitCount += length;
}

void FlushBitsToByte(JPEGEncoderState& e) {
  if (e.bitCount & 7) PutBits(e, 0x7F, 8 - (e.bitCount & 7));
  SendWholeBytes(e);
  e.bits = 0;
  e.bitCount = 0;
}

void PutMarkerByte(JPEGEncoderState& e, int byte) { PutByte(e, byte); }

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void NoHuffmanCode() { CodecFail("Event with no Huffcode in the spec"); }

// A symbol's code << 8 | its length.
inline uint32_t HuffmanCode(const HuffmanEncodeTable& t, int symbol) {
  const uint32_t codeAndLength = t.codeAndLength[size_t(symbol)];
  if ((codeAndLength & 0xFF) == 0) [[unlikely]] NoHuffmanCode();
  return codeAndLength;
}

// The bit width of m (0 for 0) for m below 2^31; 2m + 1 is never 0, so that
// no branch for 0 comes in (a DC difference of 0 is common and unforeseeable).
inline int Category(uint32_t m) { return 31 - std::countl_zero(2 * m + 1); }

// The pending bits through the encoder's state, byte by byte into the target.
struct StateBits {
  JPEGEncoderState& e;
  void Put(uint32_t code, int length) { PutBits(e, code, length); }
};

// The pending bits in registers while one block's codes go straight into the
// target's buffer, which has room for the most they can take. Codes come
// without bits above their length. A full word of 64 bits goes out at once;
// the bits of a code that did not fit start the next word, and the bits above
// them that went out are shifted out of the word before it is sent.
struct BufferBits {
  uint64_t bits;
  int free;  // 64 less the pending bits
  uint8_t* out;

  void Put(uint64_t code, int length) {
    if (length <= free) [[likely]] {
      free -= length;
      bits = (bits << length) | code;
      return;
    }
    const int over = length - free;
    SendWord((bits << free) | (code >> over));
    free = 64 - over;
    bits = code;
  }
  void SendWord(uint64_t w) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = ~w;  // a 0xFF byte is a zero byte here
    if ((~(((x & kLow7) + kLow7) | x | kLow7)) == 0) {
      const uint64_t big = __builtin_bswap64(w);
      std::memcpy(out, &big, 8);
      out += 8;
      return;
    }
    for (int i = 0; i < 8; ++i) {
      const uint8_t byte = uint8_t(w >> (56 - 8 * i));
      *out++ = byte;
      if (byte == 0xFF) *out++ = 0;
    }
  }
};

template <class Bits>
inline void PutSymbol(Bits& bits, const HuffmanEncodeTable& t, int symbol) {
  const uint32_t code = HuffmanCode(t, symbol);
  bits.Put(code >> 8, int(code & 0xFF));
}

// A symbol's code and the value's extra bits in one go.
template <class Bits>
inline void PutSymbolAndValue(Bits& bits, const HuffmanEncodeTable& t, int symbol, int32_t v, int size) {
  const uint32_t code = HuffmanCode(t, symbol);
  const uint32_t extra = uint32_t(v < 0 ? v - 1 : v) & ((1u << size) - 1);
  bits.Put(((code >> 8) << size) | extra, int(code & 0xFF) + size);
}

// Bits of natural positions 8i to 8i+7 moved to their zigzag positions.
using ZigzagTable = std::array<std::array<uint64_t, 256>, 8>;
const ZigzagTable& ZigzagBits() {
  static const auto table = [] {
    std::array<std::array<uint64_t, 256>, 8> t{};
    uint8_t zigzagOf[64];
    for (int k = 0; k < 64; ++k) zigzagOf[kZigzagToNatural[k]] = uint8_t(k);
    for (int i = 0; i < 8; ++i)
      for (int v = 0; v < 256; ++v)
        for (int b = 0; b < 8; ++b)
          if (v & (1 << b)) t[size_t(i)][size_t(v)] |= uint64_t(1) << zigzagOf[8 * i + b];
    return t;
  }();
  return table;
}

// The codes of one block, into either kind of bit sink. Inlined into each of
// the two coders below, so that each is compiled for its own processors.
template <class Bits>
[[gnu::always_inline]] inline void CodeBlockWith(Bits& bits, const HuffmanEncodeTable& dc,
                                                 const HuffmanEncodeTable& ac, EncoderComponent& c,
                                                 const CodedBlock& block, uint64_t nonzero) {
  const uint32_t* coded = block.coded;
  // The DC value from its size and extra bits.
  const int dcSize = int(coded[0] & 0xFF);
  const int32_t dcExtra = int32_t(coded[0] >> 8);
  // The top extra bit is clear for a negative value (none for 0); without a
  // branch, the sign of a DC value being anyone's guess.
  const uint32_t positive = ((uint32_t(dcExtra) << 1 | 1) >> dcSize) & 1;
  const int32_t value = dcExtra - int32_t((positive - 1) & ((1u << dcSize) - 1));
  int32_t diff = int32_t(uint32_t(value) - c.predictor);
  c.predictor = uint32_t(value);
  int size = Category(uint32_t(diff < 0 ? -diff : diff));
  PutSymbolAndValue(bits, dc, size, diff, size);
  const uint64_t* codes = ac.withExtraRoom.data();
  // Whether the block ends with its last coefficient, without an end code.
  const bool full = (nonzero >> 63) != 0;
  uint32_t after = 1;  // the zigzag position after the last one coded
  while (nonzero != 0) {
    const uint32_t k = uint32_t(std::countr_zero(nonzero));
    nonzero &= nonzero - 1;
    uint32_t run = k - after;
    after = k + 1;
    const uint32_t v = coded[kZigzagToNatural[k]];
    if (run > 15) [[unlikely]] {
      do {
        PutSymbol(bits, ac, 0xF0);
        run -= 16;
      } while (run > 15);
    }
    const uint64_t code = codes[(run << 4) | (v & 0xFF)];
    if ((code & 0xFF) == 0) [[unlikely]] NoHuffmanCode();
    // The code and the extra bits are both a byte up, above their lengths.
    bits.Put((code | v) >> 8, int(code & 0xFF));
  }
  if (!full) PutSymbol(bits, ac, 0x00);
}

// The AC coefficients past their thresholds, one bit each in zigzag order.
[[gnu::always_inline]] inline uint64_t NonzeroInZigzagOrder(const ZigzagTable& zigzag, const CodedBlock& block) {
  uint64_t nonzero = 0;
  for (int i = 0; i < 8; ++i) nonzero |= zigzag[size_t(i)][(block.reached >> (8 * i)) & 0xFF];
  return nonzero & ~uint64_t(1);
}

// The most a block's codes take: the pending bits, the DC code, at most 26
// bits a coefficient up to the last one, three run extensions and the end of
// the block, every byte stuffed, and the 8 bytes a store writes.
[[gnu::always_inline]] inline int MostBytes(uint64_t nonzero) {
  const int last = nonzero == 0 ? 0 : 63 - std::countl_zero(nonzero);
  return 2 * ((64 + 27 + 26 * last + 4 * 16) / 8 + 1) + 8;
}

// A block past the picture's right edge: a DC difference of 0 and no AC
// coefficients, the predictor kept.
template <class Bits>
inline void CodeBlockBeyondEdge(Bits& bits, const BlockToCode& job) {
  PutSymbol(bits, *job.dc, 0);
  PutSymbol(bits, *job.ac, 0x00);
}

// A block whose codes go through the encoder's state byte by byte.
void CodeBlockSlowly(JPEGEncoderState& e, const BlockToCode& job, uint64_t nonzero) {
  StateBits bits{e};
  if (job.beyondEdge) {
    CodeBlockBeyondEdge(bits, job);
    return;
  }
  CodeBlockWith(bits, *job.dc, *job.ac, *job.component, *job.block, nonzero);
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

#endif  // LUMI_JPEG_BLOCK_ENCODER_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_huffman {
namespace HWY_NAMESPACE {

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
// The reached bits put into zigzag order by word permutes: each bit widened
// to a 16-bit lane, the lanes of zigzag positions 0-31 and 32-63 picked from
// the 64 natural ones, and their top bits taken back.
struct ZigzagPermute {
  __m512i low, high;  // natural positions of zigzag 0-31 and 32-63
  ZigzagPermute() {
    alignas(64) int16_t index[64];
    for (int k = 0; k < 64; ++k) index[k] = int16_t(kZigzagToNatural[k]);
    low = _mm512_load_si512(index);
    high = _mm512_load_si512(index + 32);
  }
  HWY_INLINE uint64_t operator()(const CodedBlock& block) const {
    const uint64_t reached = block.reached;
    const __m512i first = _mm512_movm_epi16(__mmask32(uint32_t(reached)));
    const __m512i second = _mm512_movm_epi16(__mmask32(uint32_t(reached >> 32)));
    const uint64_t low32 = _mm512_movepi16_mask(_mm512_permutex2var_epi16(first, low, second));
    const uint64_t high32 = _mm512_movepi16_mask(_mm512_permutex2var_epi16(first, high, second));
    return (low32 | high32 << 32) & ~uint64_t(1);
  }
};
#else
struct ZigzagPermute {
  const ZigzagTable& table = ZigzagBits();
  HWY_INLINE uint64_t operator()(const CodedBlock& block) const { return NonzeroInZigzagOrder(table, block); }
};
#endif

// The blocks of `mcus` MCUs, the first of which starts with the first job,
// their codes straight into the target's buffer while it has room for the
// most a block can take. The pending bits and the buffer's cursor stay in
// registers; they go back to the encoder's state only around a restart
// marker and a block coded the slow way. Restart markers fall at the starts
// of MCU rows, where groups start: one is looked for before the first MCU,
// and before each of the others only when the interval ends within the group.
void CodeBlocks(JPEGEncoderState& e, const BlockToCode* jobs, size_t count, int mcus) {
  if (count == 0) return;
  e.blocksCoded += long(count);
  CodecByteStream* t = e.target;
  bool restartsWithin = false;
  if (e.restartInterval != 0) {
    RestartCheck(e);
    restartsWithin = e.restartCountdown <= mcus - 1;
    if (!restartsWithin) e.restartCountdown -= mcus - 1;
  }
  const ZigzagPermute zigzag;
  BufferBits bits{};
  uint8_t* start = nullptr;
  int available = 0;
  auto load = [&]() __attribute__((always_inline)) {
    bits = BufferBits{e.bits, 64 - e.bitCount, t->cursor};
    start = t->cursor;
    available = t->available;
  };
  auto store = [&]() __attribute__((always_inline)) {
    t->available = int16_t(available - int(bits.out - start));
    t->cursor = bits.out;
    e.bits = bits.bits;
    e.bitCount = 64 - bits.free;
  };
  load();
  // Each block's coefficients are put in zigzag order two blocks ahead: the
  // loop over them ends where the processor cannot foresee, and it finds out
  // sooner when their bits are there before the block's turn.
  uint64_t next = zigzag(*jobs[0].block);
  uint64_t after = count > 1 ? zigzag(*jobs[1].block) : 0;
  for (size_t i = 0; i < count; ++i) {
    const BlockToCode& job = jobs[i];
    const uint64_t nonzero = next;
    next = after;
    if (i + 2 < count) after = zigzag(*jobs[i + 2].block);
    if (restartsWithin && job.startsMCU && i != 0) {
      if (e.restartCountdown > 1) {
        --e.restartCountdown;
      } else {
        store();
        RestartCheck(e);
        load();
      }
    }
    if (job.beyondEdge || available - int(bits.out - start) < MostBytes(nonzero)) {
      store();
      CodeBlockSlowly(e, job, nonzero);
      load();
      continue;
    }
    CodeBlockWith(bits, *job.dc, *job.ac, *job.component, *job.block, nonzero);
  }
  store();
}

}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_huffman
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_jpeg_huffman {
HWY_EXPORT(CodeBlocks);
}  // namespace lumi_jpeg_huffman

namespace {

void CodeBlocks(JPEGEncoderState& e, const BlockToCode* jobs, size_t count, int mcus) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_huffman::CodeBlocks)(e, jobs, count, mcus);
}

}  // namespace

namespace {

// The blocks of each group of MCUs in the order of the scan, the transform
// having put them component by component, block row by block row.
void ScanOrder(JPEGEncoderState& e) {
  const CodedBlock* blocks = e.codedBlocks.data();
  for (int first = 0; first < e.mcusPerRow; first += kMCUsCodedTogether) {
    const int count = std::min(kMCUsCodedTogether, e.mcusPerRow - first);
    e.groupStarts.push_back(e.scanOrder.size());
    for (int m = first; m < first + count; ++m) {
      size_t rowStart = 0;
      bool startsMCU = true;
      for (int i = 0; i < e.colours; ++i) {
        EncoderComponent& c = e.comp[size_t(i)];
        for (int v = 0; v < c.v; ++v) {
          for (int h = 0; h < c.h; ++h) {
            const int x = (m * c.h + h) * 8;
            e.scanOrder.push_back(BlockToCode{blocks + rowStart + size_t((m - first) * c.h + h), &c,
                                              &e.dc[size_t(c.huffTable)], &e.ac[size_t(c.huffTable)],
                                              x > c.lastBlockStart, startsMCU});
            startsMCU = false;
          }
          rowStart += size_t(count * c.h);
        }
      }
    }
  }
  e.groupStarts.push_back(e.scanOrder.size());
}

}  // namespace

void CodeBand(JPEGEncoderState& e) {
  // The blocks of up to kMCUsCodedTogether MCUs go through the transform
  // together, then their codes are sent in MCU order.
  CodedBlock* blocks = e.codedBlocks.data();
  if (e.colours == 1) {
    std::array<BlockToCode, kMCUsCodedTogether> jobs;
    EncoderComponent& c = e.comp[0];
    const ForwardBlockTables& t = e.forward[size_t(c.quantTable)];
    for (int b = 0; b < c.v; ++b) {
      if (e.bandFirstRow + 8 * b >= e.rows) break;
      const uint8_t* row = c.band.data() + size_t(b) * 8 * c.stride;
      for (int first = 0; first < e.mcusPerRow; first += kMCUsCodedTogether) {
        const int count = std::min(kMCUsCodedTogether, e.mcusPerRow - first);
        ForwardBlocks(row + size_t(first) * 8, c.stride, size_t(count), t, blocks);
        for (int m = first; m < first + count; ++m)
          jobs[size_t(m - first)] = BlockToCode{blocks + (m - first), &c, &e.dc[size_t(c.huffTable)],
                                                &e.ac[size_t(c.huffTable)], m * 8 > c.lastBlockStart, true};
        CodeBlocks(e, jobs.data(), size_t(count), count);
      }
    }
    return;
  }
  if (e.groupStarts.empty()) ScanOrder(e);
  for (int first = 0, group = 0; first < e.mcusPerRow; first += kMCUsCodedTogether, ++group) {
    const int count = std::min(kMCUsCodedTogether, e.mcusPerRow - first);
    // Component by component, block row by block row.
    size_t at = 0;
    for (int i = 0; i < e.colours; ++i) {
      EncoderComponent& c = e.comp[size_t(i)];
      for (int v = 0; v < c.v; ++v) {
        const uint8_t* row = c.band.data() + size_t(v) * 8 * c.stride + size_t(first * c.h) * 8;
        ForwardBlocks(row, c.stride, size_t(count * c.h), e.forward[size_t(c.quantTable)], blocks + at);
        at += size_t(count * c.h);
      }
    }
    const size_t from = e.groupStarts[size_t(group)];
    CodeBlocks(e, e.scanOrder.data() + from, e.groupStarts[size_t(group) + 1] - from, count);
  }
}
#endif  // HWY_ONCE
