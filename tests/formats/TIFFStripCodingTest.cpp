// The TIFF strip codecs: LZW both ways, CCITT modified-Huffman rows, and
// strip decompression with the differencing predictor.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "formats/TIFFStripCoding.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TIFFStripCodingTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallTIFFStripRoutines(); }

  Bytes Encode(const Bytes& input) {
    Bytes output(size_t(LZWWorstCase(int64_t(input.size()))));
    int32_t length = -1;
    file::LZWEncode::Call(input.data(), output.data(), int32_t(input.size()), &length, work_.data());
    output.resize(size_t(length));
    return output;
  }
  bool Decode(const Bytes& data, Bytes& output) {
    return file::LZWDecode::Call(data.data(), output.data(), int32_t(data.size()), int32_t(output.size()),
                                 work_.data());
  }

  Bytes work_ = Bytes(65536);
};

// Codes of the given widths, most significant bit first.
Bytes PackCodes(const std::vector<std::pair<int, int>>& codes) {
  Bytes out;
  uint32_t pending = 0;
  int count = 0;
  for (auto [code, width] : codes) {
    pending = (pending << width) | uint32_t(code);
    count += width;
    while (count >= 8) {
      count -= 8;
      out.push_back(uint8_t(pending >> count));
    }
  }
  if (count > 0) out.push_back(uint8_t(pending << (8 - count)));
  return out;
}

TEST_F(TIFFStripCodingTest, LZWCodeVectors) {
  // Nothing to encode: Clear and End of Information in 9 bits each.
  EXPECT_EQ(Encode({}), (Bytes{0x80, 0x40, 0x40}));
  // Three equal bytes: 65, then the entry being made (the special case).
  const Bytes triple = PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}});
  EXPECT_EQ(Encode({65, 65, 65}), triple);
  Bytes out(3);
  EXPECT_TRUE(Decode(triple, out));
  EXPECT_EQ(out, (Bytes{65, 65, 65}));

  struct Case {
    const char* name;
    Bytes data;
    size_t outputSize;
    bool ok;
    Bytes output;
  };
  const Case cases[] = {
      // The output fills in the middle of a string: success, the rest ignored.
      {"fills early", PackCodes({{256, 9}, {65, 9}, {258, 9}, {300, 9}}), 2, true, {65, 65}},
      {"code beyond the next entry", PackCodes({{256, 9}, {65, 9}, {259, 9}, {257, 9}}), 8, false, {}},
      {"first code above 257", PackCodes({{256, 9}, {258, 9}}), 8, false, {}},
      {"data ends before End of Information", PackCodes({{256, 9}, {65, 9}}), 8, false, {}},
      {"Clear inside the data", PackCodes({{256, 9}, {66, 9}, {256, 9}, {67, 9}, {257, 9}}), 8, true, {66, 67}},
  };
  for (const Case& c : cases) {
    Bytes output(c.outputSize, 0);
    EXPECT_EQ(Decode(c.data, output), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(Bytes(output.begin(), output.begin() + ptrdiff_t(c.output.size())), c.output) << c.name;
    }
  }
}

TEST_F(TIFFStripCodingTest, LZWRoundTripsThroughFullTables) {
  std::mt19937 random(38);
  Bytes noise(1 << 20), constant(1 << 20, 0x5A), text;
  for (uint8_t& b : noise) b = uint8_t(random());
  for (int i = 0; i < 200000; ++i) text.push_back(uint8_t("abcabdabeabf"[random() % 12]));
  for (const Bytes* input : {&noise, &constant, &text}) {
    const Bytes encoded = Encode(*input);
    EXPECT_LE(int64_t(encoded.size()), LZWWorstCase(int64_t(input->size())));
    Bytes decoded(input->size());
    ASSERT_TRUE(Decode(encoded, decoded));
    EXPECT_EQ(decoded, *input);
  }
  // Noise fills the table: the encoder starts again with a 12-bit Clear once
  // the next code reaches 4093, and the decoder follows.
  Bytes small(6000);
  for (uint8_t& b : small) b = uint8_t(random());
  const Bytes encoded = Encode(small);
  // The codes of 9, 10, 11 bits for 254, 512, 1024 entries, then 12 bits:
  // the Clear follows code number 4093 - 258 + 1 after the first Clear.
  int64_t bit = 9 + 254 * 9 + 512 * 10 + 1024 * 11 + (4093 - 258 + 1 - 254 - 512 - 1024) * 12;
  int code = 0;
  for (int i = 0; i < 12; ++i, ++bit) code = code * 2 + ((encoded[size_t(bit / 8)] >> (7 - bit % 8)) & 1);
  EXPECT_EQ(code, 256);
}

// Greedy LZW over a plain map from (prefix code, byte) to code: every string
// is coded as its longest entry, and no entry is made twice.
Bytes MapEncode(const Bytes& in) {
  std::vector<std::pair<int, int>> codes;
  std::map<std::pair<int, int>, int> table;
  int width = 9, next = 258;
  codes.push_back({256, width});
  if (!in.empty()) {
    int prefix = in[0];
    for (size_t i = 1; i < in.size(); ++i) {
      const auto found = table.find({prefix, in[i]});
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      codes.push_back({prefix, width});
      if (next >= 4093) {
        codes.push_back({256, width});
        table.clear();
        width = 9;
        next = 258;
      } else {
        table[{prefix, in[i]}] = next++;
        if (next == (1 << width) && width < 12) ++width;
      }
      prefix = in[i];
    }
    codes.push_back({prefix, width});
    if (++next == (1 << width) && width < 12) ++width;
  }
  codes.push_back({257, width});
  return PackCodes(codes);
}

TEST_F(TIFFStripCodingTest, LZWFindsEveryStringOnce) {
  std::mt19937 random(7);
  Bytes noise(30000), ramp, text;
  for (uint8_t& b : noise) b = uint8_t(random());
  for (int i = 0; i < 60000; ++i) ramp.push_back(uint8_t(i / 7 + random() % 3));
  for (int i = 0; i < 60000; ++i) text.push_back(uint8_t("abcabdabeabf"[random() % 12]));
  for (const Bytes* input : {&noise, &ramp, &text}) EXPECT_EQ(Encode(*input), MapEncode(*input));
}

// A plain decoder over a table of whole strings: the output is filled up to
// its size or End of Information, and bytes past that are left alone.
bool ReferenceDecode(const Bytes& data, Bytes& out) {
  std::vector<Bytes> strings(4096);
  for (int i = 0; i < 256; ++i) strings[size_t(i)] = {uint8_t(i)};
  int width = 9, next = 258, previous = -1;
  size_t written = 0, bit = 0;
  if (out.empty()) return true;
  for (;;) {
    if (bit + size_t(width) > data.size() * 8) return false;
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code = code * 2 + ((data[bit / 8] >> (7 - bit % 8)) & 1);
    if (code == 256) {
      width = 9;
      next = 258;
      previous = -1;
      continue;
    }
    if (code == 257) return true;
    if (previous < 0 && code > 255) return false;
    if (code > next || (code == next && next >= 4096)) return false;
    Bytes string = strings[size_t(code)];
    if (previous >= 0 && code == next) {
      string = strings[size_t(previous)];
      string.push_back(string[0]);
    }
    for (size_t i = 0; i < string.size() && written < out.size(); ++i) out[written++] = string[i];
    if (written == out.size()) return true;
    if (previous >= 0 && next < 4096) {
      strings[size_t(next)] = strings[size_t(previous)];
      strings[size_t(next)].push_back(string[0]);
      ++next;
      if (next + 1 == (1 << width) && width < 12) ++width;
    }
    previous = code;
  }
}

TEST_F(TIFFStripCodingTest, LZWDecoderMatchesPlainDecoder) {
  // Random code streams that follow the decoder's widths: mostly codes that
  // exist, runs of the entry being made (growing strings), Clears, full
  // tables, and now and then a code beyond the table, a missing End or cut
  // data. Outputs shorter than the strings and longer than them.
  std::mt19937 random(2026);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::pair<int, int>> codes{{256, 9}};
    int width = 9, next = 258, previous = -1;
    const int count = int(random() % (round % 10 == 0 ? 9000 : 600)) + 1;
    const int kwkRun = int(random() % 4);
    size_t total = 0;
    std::vector<size_t> lengths(4096, 1);
    for (int i = 0; i < count; ++i) {
      int code;
      const uint32_t pick = random() % 1000;
      if (previous < 0) {
        code = int(random() % 256);
      } else if (pick < 3) {
        code = 256;
      } else if (pick < 5) {
        code = next + 1 + int(random() % 3);
      } else if (pick < 5 + 100 * uint32_t(kwkRun)) {
        code = next;
      } else {
        code = int(random() % uint32_t(next));
        if (code == 256 || code == 257) code = 65;
      }
      codes.push_back({std::min(code, (1 << width) - 1), width});
      if (code == 256) {
        width = 9;
        next = 258;
        previous = -1;
        continue;
      }
      if (code > next) break;
      const size_t length = code == next ? lengths[size_t(previous)] + 1 : lengths[size_t(code)];
      total += length;
      if (previous >= 0 && next < 4096) {
        lengths[size_t(next)] = lengths[size_t(previous)] + 1;
        ++next;
        if (next + 1 == (1 << width) && width < 12) ++width;
      }
      previous = code;
    }
    if (round % 7 != 3) codes.push_back({257, width});
    Bytes data = PackCodes(codes);
    if (round % 11 == 5) data.resize(data.size() * 2 / 3);
    const size_t sizes[] = {total, total / 2 + 1, total + 37, 1};
    for (size_t size : sizes) {
      Bytes expected(size, 0xEE), output(size, 0xEE);
      const bool ok = ReferenceDecode(data, expected);
      ASSERT_EQ(Decode(data, output), ok) << "round " << round << " size " << size;
      if (ok) {
        ASSERT_EQ(output, expected) << "round " << round << " size " << size;
      }
    }
  }
}

TEST_F(TIFFStripCodingTest, CCITTRows) {
  struct Case {
    const char* name;
    Bytes data;
    int32_t rows, width;
    bool ok;
    Bytes output;
  };
  const Case cases[] = {
      // White 3 (1000), black 2 (11), white 3 (1000).
      {"runs of one row", {0x8E, 0x00}, 1, 8, true, {0x18}},
      // White 16 (101010); next row white 0 (00110101), black 16 (0000010111).
      {"rows start on bytes", {0xA8, 0x35, 0x05, 0xC0}, 2, 16, true, {0x00, 0x00, 0xFF, 0xFF}},
      // White 64 (11011) + white 6 (1110): a make-up code then a terminating one.
      {"make-up codes", {0xDF, 0x00}, 1, 70, true, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a run past the width", {0xC0}, 1, 4, false, {}},
      {"an EOL code", {0x00, 0x10}, 1, 8, false, {}},
      {"the data runs out", {0x8E}, 1, 8, false, {}},
  };
  for (const Case& c : cases) {
    Bytes output(size_t((c.width + 7) / 8 * c.rows), 0xEE);
    EXPECT_EQ(file::DecodeCCITTRows::Call(c.data.data(), output.data(), int32_t(c.data.size()), c.rows, c.width),
              c.ok)
        << c.name;
    if (c.ok) {
      EXPECT_EQ(output, c.output) << c.name;
    }
  }
}

TEST_F(TIFFStripCodingTest, StripDecompressionAndPredictor) {
  auto decompress = [&](const Bytes& data, Bytes& pixels, int32_t rows, int32_t width, int16_t compression,
                        int16_t predictor, int16_t planar, int16_t bits, int16_t channels) {
    return file::DecompressTIFFStrip::Call(data.data(), pixels.data(), int32_t(data.size()), rows, width,
                                           compression, predictor, 2, planar, bits, channels, work_.data());
  };
  // PackBits: a literal run of 3 and a repeat of 3, then differencing over
  // two interleaved samples.
  Bytes pixels(6);
  EXPECT_EQ(decompress({2, 10, 20, 1, 254, 2}, pixels, 1, 3, kTIFFPackBits, 2, 1, 8, 2), kStripDecoded);
  EXPECT_EQ(pixels, (Bytes{10, 20, 11, 22, 13, 24}));
  // The same samples one plane at a time: the stride is 1.
  EXPECT_EQ(decompress({2, 10, 20, 1, 254, 2}, pixels, 1, 6, kTIFFPackBits, 2, 2, 8, 2), kStripDecoded);
  EXPECT_EQ(pixels, (Bytes{10, 30, 31, 33, 35, 37}));

  // 16-bit differences add in the file's byte order, carrying between bytes.
  const Bytes big = Encode({0x01, 0xFF, 0x00, 0x02});
  Bytes wide(4);
  SetTIFFStripByteOrder(0);
  EXPECT_EQ(decompress(big, wide, 1, 2, kTIFFLZW, 2, 1, 16, 1), kStripDecoded);
  EXPECT_EQ(wide, (Bytes{0x01, 0xFF, 0x02, 0x01}));
  const Bytes little = Encode({0xFF, 0x01, 0x02, 0x00});
  SetTIFFStripByteOrder(1);
  EXPECT_EQ(decompress(little, wide, 1, 2, kTIFFLZW, 2, 1, 16, 1), kStripDecoded);
  EXPECT_EQ(wide, (Bytes{0xFF, 0x01, 0x01, 0x02}));
  SetTIFFStripByteOrder(0);

  const Bytes packed = Encode(Bytes(8, 0x11));
  Bytes out(8);
  EXPECT_EQ(decompress(packed, out, 4, 4, kTIFFLZW, 2, 1, 4, 1), kStripUnsupported);  // 4-bit differencing
  EXPECT_EQ(decompress(packed, out, 1, 8, kTIFFLZW, 3, 1, 8, 1), kStripUnsupported);  // unknown predictor
  EXPECT_EQ(decompress(packed, out, 1, 8, 7, 1, 1, 8, 1), kStripUnsupported);         // JPEG
  EXPECT_EQ(decompress(packed, out, 1, 8, kTIFFCCITTHuffman, 1, 1, 8, 1), kStripUnsupported);
  EXPECT_EQ(decompress({0x12, 0x34}, out, 1, 8, kTIFFLZW, 1, 1, 8, 1), kStripDamaged);
  EXPECT_EQ(decompress({5, 1}, out, 1, 8, kTIFFPackBits, 1, 1, 8, 1), kStripDamaged);
}

}  // namespace
