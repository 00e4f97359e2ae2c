/*
 * Pins down the word-based run coding of scratch pages and the row padding done for it. In the
 * compressed form a 32-bit header n of zero or more is followed by n + 1 literal words, and a
 * header -n by one word to be repeated n + 1 times. CompressWords answers with the negated length
 * of that form, or with 0 for the page of zeros below. CompressedByteCount turns the answer into
 * the input length that ExpandWords needs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "imagedata/PageCompression.h"

namespace {

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

TEST(PageCompression, ExamplesOfTheForm) {
  std::vector<uint8_t> zeros(16, 0), out(64);
  EXPECT_EQ(CompressWords(zeros.data(), out.data(), 16), 0);  // one repeat run of byte 0
  EXPECT_EQ(Words({out.begin(), out.begin() + 8}), (std::vector<uint32_t>{uint32_t(-3), 0}));

  const uint32_t a = 0x01020304, b = 0x0A0B0C0D;
  std::vector<uint8_t> abbb(16);
  for (int i = 0; i < 4; ++i) std::memcpy(abbb.data() + 4 * i, i == 0 ? &a : &b, 4);
  // Header 0 with a, then header -2 with b for three repeats, makes four words, hence -16.
  EXPECT_EQ(CompressWords(abbb.data(), out.data(), 16), -16);
  EXPECT_EQ(Words({out.begin(), out.begin() + 16}), (std::vector<uint32_t>{0, a, uint32_t(-2), b}));

  // A repeat run of a word whose bytes differ answers its length.
  std::vector<uint8_t> same(12);
  for (int i = 0; i < 3; ++i) std::memcpy(same.data() + 4 * i, &a, 4);
  EXPECT_EQ(CompressWords(same.data(), out.data(), 12), -8);

  // Two equal words at the very end repeat; inside a literal run a pair stays literal.
  const uint32_t c = 0x11223344;
  // Splitting off the b pair would take 0, a, -1, b, which is no shorter than 2, a, b, b.
  const std::vector<uint32_t> pairs = {a, b, b, c, c, c, a, a};
  std::vector<uint8_t> bytes(pairs.size() * 4);
  std::memcpy(bytes.data(), pairs.data(), bytes.size());
  const int32_t answer = CompressWords(bytes.data(), out.data(), int32_t(bytes.size()));
  // The answer is negative, here -32 for eight words, so subtracting it moves forward to the end
  // of the form.
  EXPECT_EQ(Words({out.begin(), out.begin() - answer}),
            (std::vector<uint32_t>{2, a, b, b, uint32_t(-2), c, uint32_t(-1), a}));
}

TEST(PageCompression, OddLengthsArePaddedWithFF) {
  // Five bytes need a buffer of eight, because CompressWords writes its padding into the caller's
  // input up to the next multiple of four.
  std::vector<uint8_t> data = {7, 7, 7, 7, 7, 0, 0, 0}, out(32), back(8, 0);
  const int32_t answer = CompressWords(data.data(), out.data(), 5);
  EXPECT_EQ(data[5], 0xFF);
  EXPECT_EQ(data[7], 0xFF);
  ASSERT_TRUE(ExpandWords(out.data(), CompressedByteCount(answer), back.data(), 5));
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 5),
            std::vector<uint8_t>(data.begin(), data.begin() + 5));
}

TEST(PageCompression, ExpandStopsAtTheEndOfItsInput) {
  const std::vector<uint32_t> form = {5, 1, 2};  // claims six literal words, holds two
  std::vector<uint8_t> out(24, 0xEE);
  EXPECT_FALSE(ExpandWords(reinterpret_cast<const uint8_t*>(form.data()), 12, out.data(), 24));
}

TEST(PageCompression, TheLargestRunHeaderIsCutToThePage) {
  // A damaged one-word page: a literal run of 2^31 words, a repeat of 2^31 + 1.
  for (const uint32_t header : {0x7FFFFFFFu, 0x80000000u}) {
    const std::vector<uint32_t> form = {header, 0x01020304};
    std::vector<uint8_t> out(8, 0xEE);
    // The run is cut to the 4 bytes of output before it is measured against the input; otherwise
    // the literal header would fail for want of words.
    ASSERT_TRUE(ExpandWords(reinterpret_cast<const uint8_t*>(form.data()), 8, out.data(), 4)) << header;
    uint32_t first;
    std::memcpy(&first, out.data(), 4);
    EXPECT_EQ(first, 0x01020304u);
    EXPECT_EQ(out[4], 0xEE);
  }
}

TEST(PageCompression, RoundTripOfTenThousandPages) {
  std::mt19937 random(1234);
  std::vector<uint8_t> page(16384 + 4), original, out(16384 + 16384 / 64), back(16384 + 4);
  for (int n = 0; n < 10000; ++n) {
    const int32_t size = 1 + int32_t(random() % 16384);
    const int kind = n % 4;
    for (int32_t i = 0; i < size; ++i) {
      switch (kind) {
        case 0: page[size_t(i)] = uint8_t(random()); break;                 // noise
        case 1: page[size_t(i)] = uint8_t(i / (1 + n % 97)); break;         // runs
        case 2: page[size_t(i)] = (random() % 7 == 0) ? uint8_t(random()) : 0x80; break;
        default: page[size_t(i)] = uint8_t((i % 8) < 4 ? n : i); break;    // word patterns
      }
    }
    // Saved before the call, since CompressWords may write to its input.
    original.assign(page.begin(), page.begin() + size);
    const int32_t answer = CompressWords(page.data(), out.data(), size);
    const int32_t stored = CompressedByteCount(answer);
    // At worst the page is one literal run, which adds a single header: 5 bytes become two words
    // plus one, 12 bytes.
    ASSERT_LE(stored, 4 * ((size + 3) / 4) + 4) << "page " << n;
    // Wipes the previous page, so bytes that ExpandWords fails to write cannot match by chance.
    std::fill(back.begin(), back.end(), 0xEE);
    ASSERT_TRUE(ExpandWords(out.data(), stored, back.data(), size)) << "page " << n;
    ASSERT_TRUE(std::equal(original.begin(), original.end(), back.begin())) << "page " << n;
  }
}

TEST(PageCompression, PaddingRepeatsEachRowsLastByte) {
  // 3 rows, 5 used bytes, stride 8: the last row keeps its padding.
  std::vector<uint8_t> data = {1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0, 11, 12, 13, 14, 15, 0, 0, 0};
  // Data ends at 2 * 8 + 5 = 21 bytes, so the three bytes after that are not touched.
  PadRowsForCompression(data.data(), 3, 5, 8);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 5, 5, 5, 6, 7, 8, 9, 10, 10, 10, 10, 11, 12,
                                        13, 14, 15, 0, 0, 0}));
}

}  // namespace
