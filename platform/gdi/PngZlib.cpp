// zlib streams for PNG files: deflate with fixed codes and a hash-chain
// match finder; inflate of stored, fixed and dynamic blocks.
#include <array>
#include <cstring>

#include "platform/gdi/Png.h"

namespace {

// Smallest match length of each length symbol from 257 on; kLengthExtra says how many extra bits
// are added to it. Length 20 falls under base 19 at index 12, so it is symbol 269 followed by the
// value 1 in 2 bits.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                  15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: 100 falls under base 97 at index 13 and is followed by the value 3
// in 5 bits.
constexpr std::array<uint16_t, 30> kDistBase = {1,    2,    3,    4,    5,    7,     9,     13,
                                                17,   25,   33,   49,   65,   97,    129,   193,
                                                257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                                4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Packs bits into bytes from the least significant end and keeps up to 7 unfinished bits between
// calls. Flush must run before whole bytes are appended to the same vector, or they would land
// ahead of the pending bits.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // The value is ORed in unmasked, so it must have no bits set at or above count.
  void Bits(uint32_t value, int count) {
    buffer_ |= uint64_t(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(uint8_t(buffer_));
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  // Huffman codes go most significant bit first.
  void Code(uint32_t code, int length) {
    // The code 110 of length 3 becomes 011, so that its top bit is the first one written.
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Bits(reversed, length);
  }
  // The unused high bits of the last byte stay zero.
  void Flush() {
    if (filled_ > 0) out_.push_back(uint8_t(buffer_));
    buffer_ = 0;
    filled_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

// The fixed literal code of deflate, with code lengths of 8, 9, 7 and 8 bits over the four ranges.
// The end symbol 256 comes out as seven zero bits.
void FixedLiteral(BitWriter& w, int symbol) {
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

// Both searches run down from the largest base and stop at the first that fits, so length 258
// takes index 28 with no extra bits and not index 27 with 31. The length must be at least 3 and
// the distance at least 1, or the index would drop below 0.
void FixedMatch(BitWriter& w, int length, int distance) {
  int code = 28;
  while (kLengthBase[size_t(code)] > length) --code;
  FixedLiteral(w, 257 + code);
  w.Bits(uint32_t(length - kLengthBase[size_t(code)]), kLengthExtra[size_t(code)]);
  int dcode = 29;
  while (kDistBase[size_t(dcode)] > distance) --dcode;
  w.Code(uint32_t(dcode), 5);
  w.Bits(uint32_t(distance - kDistBase[size_t(dcode)]), kDistExtra[size_t(dcode)]);
}

// Reads bits in the order BitWriter stores them; position_ counts bits, not bytes.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // False once the input runs out. A count of 0 succeeds and gives 0, which InflateBlock relies on
  // for symbols without extra bits.
  bool Bits(int count, uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (position_ >= size_ * 8) return false;
      value |= uint32_t((data_[position_ >> 3] >> (position_ & 7)) & 1) << i;
      ++position_;
    }
    return true;
  }
  // Rounds up to a byte boundary: bit 11 becomes 16, and 16 stays.
  void AlignToByte() { position_ = (position_ + 7) & ~size_t(7); }
  size_t BytePosition() const { return position_ >> 3; }
  void SkipBytes(size_t n) { position_ += n * 8; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A canonical Huffman code kept as the number of codes of each length and the symbols sorted by
// length, then by value. This is enough to decode without storing the codes themselves.
struct Huffman {
  std::array<uint16_t, 16> counts{};
  std::array<uint16_t, 320> symbols{};
  // False when the lengths claim more codes than there are. An incomplete set is accepted, and
  // Decode then fails on a code that was not given out. Each length must be below 16.
  bool Build(const uint8_t* lengths, int n) {
    counts.fill(0);
    for (int i = 0; i < n; ++i) ++counts[lengths[i]];
    // Length 0 marks an unused symbol, which takes no code.
    counts[0] = 0;
    int left = 1;
    for (int len = 1; len < 16; ++len) {
      // left is the number of codes still free at this length: two codes of length 1 bring it to
      // 0, and one more of whatever length makes it negative.
      left = left * 2 - counts[size_t(len)];
      if (left < 0) return false;
    }
    // The place in symbols where each length's group begins.
    std::array<uint16_t, 16> offsets{};
    for (int len = 1; len < 15; ++len) offsets[size_t(len + 1)] = uint16_t(offsets[size_t(len)] + counts[size_t(len)]);
    for (int i = 0; i < n; ++i)
      if (lengths[i] != 0) symbols[offsets[lengths[i]]++] = uint16_t(i);
    return true;
  }
  // Compares the bits read so far with the range of codes of that length. With one code of length
  // 1 and two of length 2, the bits 1 and 0 give code 2, first 2 and index 1, so symbols[1] is the
  // answer. Returns -1 when the input ends or no code matches.
  int Decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      uint32_t bit;
      if (!in.Bits(1, bit)) return -1;
      code |= int(bit);
      const int count = counts[size_t(len)];
      if (code - count < first) return symbols[size_t(index + (code - first))];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
};

bool InflateBlock(BitReader& in, const Huffman& lit, const Huffman& dist, size_t limit,
                  std::vector<uint8_t>& out) {
  for (;;) {
    const int symbol = lit.Decode(in);
    if (symbol < 0) return false;
    if (symbol < 256) {
      if (out.size() >= limit) return false;
      out.push_back(uint8_t(symbol));
    } else if (symbol == 256) {
      return true;
    } else {
      const int code = symbol - 257;
      // Symbols 286 and 287 have codes in the fixed table but stand for no length.
      if (code >= 29) return false;
      uint32_t extra;
      if (!in.Bits(kLengthExtra[size_t(code)], extra)) return false;
      const size_t length = kLengthBase[size_t(code)] + extra;
      const int dcode = dist.Decode(in);
      if (dcode < 0 || dcode >= 30) return false;
      if (!in.Bits(kDistExtra[size_t(dcode)], extra)) return false;
      const size_t distance = kDistBase[size_t(dcode)] + extra;
      // A match may not reach back before the start of the output, and the limit is checked before
      // anything is copied.
      if (distance > out.size() || out.size() + length > limit) return false;
      const size_t from = out.size() - distance;
      // The source may overlap the bytes being added, so the copy goes one byte at a time:
      // distance 1 with length 5 repeats the last byte five times.
      for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
    }
  }
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverted on the way in and out, so a result can be passed back as crc to go on with the next
  // piece of data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < size; ++i) {
    // Reducing at each byte keeps both sums far below 32 bits, whatever the size.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter w(out);
  w.Bits(1, 1);  // last block
  w.Bits(1, 2);  // fixed codes
  constexpr int kHashBits = 15, kWindow = 32768, kMaxChain = 48;
  // head holds the newest position for each hash and previous links a position to the one before
  // it with the same hash; -1 ends a chain.
  std::vector<int32_t> head(size_t(1) << kHashBits, -1), previous(data.size(), -1);
  auto hash = [&](size_t i) {
    return (uint32_t(data[i]) << 10 ^ uint32_t(data[i + 1]) << 5 ^ data[i + 2]) &
           ((1u << kHashBits) - 1);
  };
  auto insert = [&](size_t i) {
    // A hash takes three bytes, so the last two positions are not entered.
    if (i + 2 >= data.size()) return;
    const uint32_t h = hash(i);
    previous[i] = head[h];
    head[h] = int32_t(i);
  };
  size_t i = 0;
  while (i < data.size()) {
    int bestLength = 0, bestDistance = 0;
    if (i + 2 < data.size()) {
      // Different bytes can share a hash, so each candidate is compared byte by byte below. That
      // comparison may run on past i, giving an overlapping match that the inflater's copy
      // reproduces.
      int32_t candidate = head[hash(i)];
      const size_t maxLength = std::min<size_t>(258, data.size() - i);
      for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        const size_t distance = i - size_t(candidate);
        // Chains run from newest to oldest, so every later candidate would be farther away still.
        if (distance > size_t(kWindow)) break;
        size_t length = 0;
        while (length < maxLength && data[size_t(candidate) + length] == data[i + length]) ++length;
        // Only a strictly longer match replaces the best one, so among equals the nearest is kept.
        if (int(length) > bestLength) {
          bestLength = int(length);
          bestDistance = int(distance);
          if (length == maxLength) break;
        }
        candidate = previous[size_t(candidate)];
      }
    }
    if (bestLength >= 3) {
      FixedMatch(w, bestLength, bestDistance);
      // Positions inside the match are entered too, so that later matches can start there.
      for (int k = 0; k < bestLength; ++k) insert(i + size_t(k));
      i += size_t(bestLength);
    } else {
      FixedLiteral(w, data[i]);
      insert(i);
      ++i;
    }
  }
  FixedLiteral(w, 256);
  w.Flush();
  const uint32_t adler = Adler32(data.data(), data.size());
  // The checksum is of the uncompressed data and goes out high byte first, unlike the bit stream
  // before it.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
  return out;
}

bool ZlibDecompress(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  // Needs method 8, a header that divides by 31 as a big-endian number, and no preset dictionary.
  // The 0x78 0x01 that ZlibCompress writes is 30721 = 31 * 991.
  if (size < 6 || (data[0] & 0x0F) != 8 || ((data[0] << 8) | data[1]) % 31 != 0 || (data[1] & 0x20))
    return false;
  // Leaves out the 2 header bytes and the 4 checksum bytes at the end.
  BitReader in(data + 2, size - 6);
  uint32_t last = 0;
  do {
    uint32_t type;
    if (!in.Bits(1, last) || !in.Bits(2, type)) return false;
    if (type == 0) {
      in.AlignToByte();
      const size_t p = in.BytePosition();
      if (p + 4 > in.Size()) return false;
      const uint8_t* q = in.Data() + p;
      const size_t length = size_t(q[0] | (q[1] << 8));
      // The length is followed by its complement: 5 must come with 0xFFFA.
      if ((length ^ size_t(q[2] | (q[3] << 8))) != 0xFFFF) return false;
      if (p + 4 + length > in.Size() || out.size() + length > limit) return false;
      out.insert(out.end(), q + 4, q + 4 + length);
      in.SkipBytes(4 + length);
    } else if (type == 1) {
      std::array<uint8_t, 288> lengths{};
      for (int s = 0; s < 288; ++s) lengths[size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      std::array<uint8_t, 30> dl;
      dl.fill(5);
      Huffman lit, dist;
      lit.Build(lengths.data(), 288);
      dist.Build(dl.data(), 30);
      if (!InflateBlock(in, lit, dist, limit, out)) return false;
    } else if (type == 2) {
      uint32_t hlit, hdist, hclen;
      if (!in.Bits(5, hlit) || !in.Bits(5, hdist) || !in.Bits(4, hclen)) return false;
      hlit += 257;
      hdist += 1;
      hclen += 4;
      if (hlit > 286 || hdist > 30) return false;
      // The lengths arrive in this order so that seldom used ones at the end can be left out;
      // those stay 0.
      static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      std::array<uint8_t, 19> codeLengths{};
      for (uint32_t k = 0; k < hclen; ++k) {
        uint32_t v;
        if (!in.Bits(3, v)) return false;
        codeLengths[kOrder[k]] = uint8_t(v);
      }
      Huffman lengthCode;
      if (!lengthCode.Build(codeLengths.data(), 19)) return false;
      // Literal and distance lengths form one run of at most 286 + 30 entries, and a repeat may
      // cross from the first set into the second.
      std::array<uint8_t, 316> lengths{};
      uint32_t n = 0;
      while (n < hlit + hdist) {
        const int symbol = lengthCode.Decode(in);
        if (symbol < 0) return false;
        if (symbol < 16) {
          lengths[n++] = uint8_t(symbol);
          continue;
        }
        uint32_t repeat;
        uint8_t value = 0;
        // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18 writes 11
        // to 138 zeros.
        if (symbol == 16) {
          if (n == 0 || !in.Bits(2, repeat)) return false;
          value = lengths[n - 1];
          repeat += 3;
        } else if (symbol == 17) {
          if (!in.Bits(3, repeat)) return false;
          repeat += 3;
        } else {
          if (!in.Bits(7, repeat)) return false;
          repeat += 11;
        }
        if (n + repeat > hlit + hdist) return false;
        while (repeat-- > 0) lengths[n++] = value;
      }
      Huffman lit, dist;
      if (!lit.Build(lengths.data(), int(hlit)) || !dist.Build(lengths.data() + hlit, int(hdist)))
        return false;
      if (!InflateBlock(in, lit, dist, limit, out)) return false;
    } else {
      return false;
    }
  } while (!last);
  const uint8_t* tail = data + size - 4;
  const uint32_t adler = (uint32_t(tail[0]) << 24) | (uint32_t(tail[1]) << 16) |
                         (uint32_t(tail[2]) << 8) | tail[3];
  return !kCheckSums || adler == Adler32(out.data(), out.size());
}
