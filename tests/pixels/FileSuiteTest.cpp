/*
 * Checks the packing, sample conversion and differencing routines for file data, mostly by a known
 * answer or a round trip. Small helpers wrap the pointer-advancing calls: one packs a row, one
 * measures its packed size and one unpacks from a buffer cut to the packed length. Tests use them
 * together, so that packed size, measured size and unpacked row must agree. Damaged data must be
 * refused by the unpackers' return value. The fast undifferencing loop is compared with a plain
 * reference on each instruction set.
 */
#include "pixels/FileSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pixels/DifferencingRows.h"
#include "tests/pixels/EveryTarget.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

class FileSuite : public testing::Test {
 protected:
  // Runs once before the suite's first test, so the routines are started by the time the helpers
  // below call them.
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

Bytes Pack(const Bytes& row) {
  // The spare 16 bytes give a packer that exceeds its worst case somewhere to write, so that a
  // test can report it as a wrong size.
  Bytes out(size_t(file::PackBitsWorstCase(int32_t(row.size())) + 16), 0xEE);
  uint8_t* slot = out.data();
  // The packer moves slot past what it wrote, and that distance is the packed size. Row lengths
  // are passed as int16_t, so a test row must stay below 32768 bytes.
  file::PackBitsRows::Call(row.data(), &slot, 1, int16_t(row.size()), int32_t(row.size()));
  out.resize(size_t(slot - out.data()));
  return out;
}

int32_t MeasuredSize(const Bytes& row) {
  // Starting from 5 instead of 0 tells adding to the size apart from overwriting it.
  int16_t size = 5;  // added to
  file::AddPackedRowSizes::Call(row.data(), &size, 1, int16_t(row.size()), int32_t(row.size()));
  return size - 5;
}

// Unpacks from a copy of exactly the packed bytes, so that a read past them
// shows in the sanitizer build.
bool Unpack(const Bytes& packed, int32_t columns, Bytes& row) {
  // An empty input still gets an allocation of one byte, while the length passed on below stays 0.
  auto exact = std::make_unique<uint8_t[]>(packed.size() + (packed.empty() ? 1 : 0));
  std::copy(packed.begin(), packed.end(), exact.get());
  row.assign(size_t(columns), 0);
  const uint8_t* start = exact.get();
  // The result tells whether the packed bytes gave the complete row; the callers rely on that to
  // test damaged data.
  return file::UnpackBitsRows::Call(&start, row.data(), 1, int16_t(columns), columns, int32_t(packed.size()));
}

// Letters name byte values; a packet is its header and its data.
Bytes Row(const std::string& letters) { return Bytes(letters.begin(), letters.end()); }

TEST_F(FileSuite, PackBitsFollowsItsPacketRules) {
  // A header n from 0 to 127 is followed by n + 1 literal bytes. A negative n repeats the next
  // byte 1 - n times: 0xFF is -1 and means two, 0x81 is -127 and means 128. In the table below
  // three equal bytes break a literal, while a pair becomes a run just when it ends the row: ABBD
  // stays one literal, ABB does not.
  struct Case {
    Bytes row;
    Bytes packed;
  };
  Bytes distinct126;
  for (int i = 0; i < 126; ++i) distinct126.push_back(uint8_t(i));
  // A pair just before the 128-byte limit: 126 literals, XX and Y are 129 bytes, too many for one
  // packet. The expected split lies before the pair, leaving 126 bytes and then XXY, instead of
  // after 128 bytes.
  Bytes withPair = distinct126;
  for (uint8_t b : {'X', 'X', 'Y'}) withPair.push_back(b);
  Bytes literal126 = {125};
  literal126.insert(literal126.end(), distinct126.begin(), distinct126.end());
  literal126.insert(literal126.end(), {2, 'X', 'X', 'Y'});
  Bytes distinct130;
  // Neighbours differ by 7, so there are no runs and the 130 bytes must split into literals of 128
  // and 2, with headers 127 and 1.
  for (int i = 0; i < 130; ++i) distinct130.push_back(uint8_t(i * 7));
  Bytes twoLiterals = {127};
  twoLiterals.insert(twoLiterals.end(), distinct130.begin(), distinct130.begin() + 128);
  twoLiterals.insert(twoLiterals.end(), {1, distinct130[128], distinct130[129]});
  const Case cases[] = {
      {Row("AB"), {1, 'A', 'B'}},
      {Row("AA"), {0xFF, 'A'}},
      {Row("ABB"), {0, 'A', 0xFF, 'B'}},
      {Row("AAB"), {2, 'A', 'A', 'B'}},
      {Row("ABBD"), {3, 'A', 'B', 'B', 'D'}},
      {Row("ABBBD"), {0, 'A', 0xFE, 'B', 0, 'D'}},
      {Row("AABB"), {1, 'A', 'A', 0xFF, 'B'}},
      {Row("A"), {0, 'A'}},
      {Bytes(130, 'x'), {0x81, 'x', 0xFF, 'x'}},
      {distinct130, twoLiterals},
      {withPair, literal126},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pack(c.row), c.packed) << c.row.size() << " bytes";
    EXPECT_EQ(MeasuredSize(c.row), int32_t(c.packed.size()));
  }
}

TEST_F(FileSuite, MeasuringAgreesWithPackingAndEveryRowComesBack) {
  std::mt19937 random(17);
  std::vector<Bytes> rows;
  // Lengths on both sides of 128 and 256, where another packet becomes necessary; each is tried as
  // one long run and as noise.
  for (int n : {1, 2, 3, 127, 128, 129, 130, 255, 256, 257, 1000}) {
    rows.push_back(Bytes(size_t(n), 9));
    Bytes noise(static_cast<size_t>(n));
    for (uint8_t& b : noise) b = uint8_t(random());
    rows.push_back(noise);
  }
  // Rows of short runs and pairs mixed with noise: the literal rules' edges.
  for (int k = 0; k < 400; ++k) {
    Bytes row(size_t(1 + random() % 600));
    for (size_t i = 0; i < row.size(); ++i) {
      // Two bytes in three copy the one before, and fresh ones have just four values, so short
      // runs and pairs are frequent.
      if (i > 0 && random() % 3 != 0) row[i] = row[i - 1];
      else row[i] = uint8_t(random() % 4);
    }
    rows.push_back(row);
  }
  for (const Bytes& row : rows) {
    const Bytes packed = Pack(row);
    // Measuring and packing are separate routines that must make the same packet choices; a
    // difference of one byte means that their rules have drifted apart.
    ASSERT_EQ(MeasuredSize(row), int32_t(packed.size())) << row.size();
    EXPECT_LE(int32_t(packed.size()), file::PackBitsWorstCase(int32_t(row.size())));
    Bytes back;
    ASSERT_TRUE(Unpack(packed, int32_t(row.size()), back));
    EXPECT_EQ(back, row);
  }
}

TEST_F(FileSuite, DamagedOrShortPackedDataIsRefused) {
  Bytes row;
  // A run one byte longer than the row, a literal longer than the row.
  EXPECT_FALSE(Unpack({0xFE, 7}, 2, row));
  // Header 3 announces four literal bytes for a row of three.
  EXPECT_FALSE(Unpack({3, 1, 2, 3, 4}, 3, row));
  // Packed data that ends early: inside a literal, before a run's byte,
  // before the row is complete.
  EXPECT_FALSE(Unpack({4, 1, 2}, 5, row));
  // 0xFD asks for four copies, but the byte to copy is missing.
  EXPECT_FALSE(Unpack({0xFD}, 4, row));
  // The packet is whole but gives two of the four bytes.
  EXPECT_FALSE(Unpack({0xFF, 5}, 4, row));
  EXPECT_FALSE(Unpack({}, 1, row));
  // -128 gives nothing and takes nothing but itself.
  ASSERT_TRUE(Unpack({0x80, 0xFF, 5, 0x80, 0, 6}, 3, row));
  EXPECT_EQ(row, (Bytes{5, 5, 6}));
  // Skipping both headers uses up the data with the row still lacking its byte, so this must end
  // in a refusal and not in a further read.
  EXPECT_FALSE(Unpack({0x80, 0x80}, 1, row));

  // The checked strip decoder: exact fit, skipped -128, overruns.
  uint8_t out[4] = {};
  // Six bytes in, four out: -128 is skipped, header 1 copies 7 and 8, and 0xFF doubles the 9.
  const uint8_t strip[] = {0x80, 1, 7, 8, 0xFF, 9};
  EXPECT_TRUE(file::UnpackBitsChecked::Call(strip, out, 6, 4));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{7, 8, 9, 9}));
  // One input byte fewer cuts off the 9 of the run; one output byte fewer, in the next check,
  // leaves no room for its second copy.
  EXPECT_FALSE(file::UnpackBitsChecked::Call(strip, out, 5, 4));
  EXPECT_FALSE(file::UnpackBitsChecked::Call(strip, out, 6, 3));
}

TEST_F(FileSuite, SixteenBitUnitsPackAndUnpackWithinTheirData) {
  auto pack16 = [](const Bytes& units) {
    // Leaves room for one header per 128 units, that is per 256 bytes, and 8 bytes more.
    Bytes out(units.size() + units.size() / 256 + 8);
    const uint8_t* s = units.data();
    uint8_t* d = out.data();
    file::PackBits16::Call(&s, &d, int16_t(units.size() / 2));
    // The source pointer must end exactly behind the last unit, as a caller packing several rows
    // would continue from there.
    EXPECT_EQ(s, units.data() + units.size());
    out.resize(size_t(d - out.data()));
    return out;
  };
  auto unpack16 = [](const Bytes& packed, int16_t units, Bytes& out) {
    auto exact = std::make_unique<uint8_t[]>(packed.size() + 1);
    std::copy(packed.begin(), packed.end(), exact.get());
    out.assign(size_t(units) * 2, 0);
    const uint8_t* s = exact.get();
    uint8_t* d = out.data();
    return file::UnpackBits16::Call(&s, &d, units, int32_t(packed.size()));
  };
  // Two equal units give a literal of 5 bytes here, whereas the byte packer turns the two-byte row
  // AA into a run.
  EXPECT_EQ(pack16({1, 2, 1, 2}), (Bytes{1, 1, 2, 1, 2}));  // a pair stays a literal
  Bytes distinct;
  for (int i = 0; i < 129; ++i) distinct.insert(distinct.end(), {uint8_t(i), uint8_t(i * 3)});
  const Bytes packed = pack16(distinct);
  // Of 129 differing units the first 128 take a header and 256 bytes, and the last a header and 2
  // bytes, so the second header is at offset 257.
  ASSERT_EQ(packed.size(), 1 + 256 + 1 + 2u);
  EXPECT_EQ(packed[0], 127);
  EXPECT_EQ(packed[257], 0);
  std::mt19937 random(5);
  for (int k = 0; k < 200; ++k) {
    Bytes units(2 * (1 + random() % 300));
    for (size_t i = 0; i < units.size(); i += 2) {
      const bool repeat = i > 0 && random() % 2 == 0;
      // A repeat copies both bytes of the previous unit; copying one of them would make a new
      // unit, not a run.
      units[i] = repeat ? units[i - 2] : uint8_t(random() % 3);
      units[i + 1] = repeat ? units[i - 1] : uint8_t(random() % 3);
    }
    Bytes back;
    ASSERT_TRUE(unpack16(pack16(units), int16_t(units.size() / 2), back));
    EXPECT_EQ(back, units);
  }
  // -128 is nothing; data that ends early is refused, never read past.
  Bytes back;
  ASSERT_TRUE(unpack16({0x80, 0xFF, 1, 2}, 2, back));
  EXPECT_EQ(back, (Bytes{1, 2, 1, 2}));
  EXPECT_FALSE(unpack16({0x80}, 1, back));
  // Header 1 needs two units, 4 bytes, but 3 are left; in the next check a run of three has just
  // half of its unit.
  EXPECT_FALSE(unpack16({1, 1, 2, 3}, 2, back));
  EXPECT_FALSE(unpack16({0xFE, 7}, 3, back));
}

TEST_F(FileSuite, ConstantRowsAndBufferSizes) {
  for (int16_t columns : {1, 2, 128, 129, 300}) {
    int16_t size = 0;
    file::AddConstantRowSizes::Call(&size, 1, columns);
    Bytes out(1000);
    uint8_t* slot = out.data();
    file::PackConstantRows::Call(42, &slot, 1, columns);
    out.resize(size_t(slot - out.data()));
    // As with ordinary rows, the size routine and the packer must agree, here also when a row of
    // 129 or 300 needs more than one packet.
    EXPECT_EQ(int32_t(out.size()), size) << columns;
    Bytes row;
    ASSERT_TRUE(Unpack(out, columns, row));
    EXPECT_EQ(row, Bytes(size_t(columns), 42));
  }
  // 500 is raised to the minimum of 1024. With 1000000 as the second argument the ceiling is
  // 36674: -1 asks for it, 40000 is cut to it, and 5000 passes unchanged. The larger second
  // argument in the last check lifts the result for -1 to 65536.
  EXPECT_EQ(file::ClampBufferSize::Call(500, 123456), 1024);
  EXPECT_EQ(file::ClampBufferSize::Call(-1, 1000000), 36674);
  EXPECT_EQ(file::ClampBufferSize::Call(40000, 1000000), 36674);
  EXPECT_EQ(file::ClampBufferSize::Call(5000, 1000000), 5000);
  EXPECT_EQ(file::ClampBufferSize::Call(-1, 100000000), 65536);
}

TEST_F(FileSuite, SamplesWordsAndPredictors) {
  uint8_t r, g, b;
  // The words have their high byte first. 0x0421 holds the value 1 in each 5-bit field, which
  // widens to 8, while 31 widens to the full 255.
  const uint8_t white[] = {0x7F, 0xFF}, gray[] = {0x04, 0x21};
  file::Unpack555::Call(white, &r, &g, &b, 1);
  EXPECT_EQ((Bytes{r, g, b}), (Bytes{255, 255, 255}));
  file::Unpack555::Call(gray, &r, &g, &b, 1);
  EXPECT_EQ((Bytes{r, g, b}), (Bytes{8, 8, 8}));
  uint8_t word[2];
  const uint8_t red = 0xF8, green = 0x08, blue = 0x00;
  // Keeps the top five bits of each sample: 0xF8 gives 31 and 0x08 gives 1, so the word is 31 <<
  // 10 | 1 << 5 = 0x7C20.
  file::Pack555::Call(&red, &green, &blue, word, 1);
  EXPECT_EQ((Bytes{word[0], word[1]}), (Bytes{0x7C, 0x20}));

  const Bytes nibbles = {1, 2, 3, 4, 5};
  uint8_t packed[3] = {};
  // The odd fifth sample fills the high half of the last byte, and its low half becomes 0.
  file::PackNibbles::Call(nibbles.data(), packed, 5);
  EXPECT_EQ(Bytes(packed, packed + 3), (Bytes{0x12, 0x34, 0x50}));
  uint8_t unpacked[4] = {};
  // The last argument skips one sample, so reading starts in the low half of the first byte.
  file::UnpackNibbles::Call(packed, unpacked, 4, 1);
  EXPECT_EQ(Bytes(unpacked, unpacked + 4), (Bytes{2, 3, 4, 5}));
  const Bytes twoBits = {3, 0, 1, 2, 1};
  // 3, 0, 1, 2 are the bits 11 00 01 10, or 0xC6; the fifth sample stands at the top of the next
  // byte.
  file::PackTwoBitSamples::Call(twoBits.data(), packed, 5);
  EXPECT_EQ(Bytes(packed, packed + 2), (Bytes{0xC6, 0x40}));
  file::UnpackTwoBitSamples::Call(packed, unpacked, 3, 2);
  EXPECT_EQ(Bytes(unpacked, unpacked + 3), (Bytes{1, 2, 1}));
  uint8_t expanded[3];
  // Reads the 0xC6 left by the two-bit packing above, so nothing may write to packed in between.
  file::ExpandBitSamples::Call(packed, expanded, 1, 3, 0, 3, 1, 3, 1);  // bits 0, 3, 6 of 0xC6
  EXPECT_EQ(Bytes(expanded, expanded + 3), (Bytes{255, 0, 255}));

  // Differencing interleaved samples and its running sum undo each other.
  Bytes rows = {10, 200, 12, 190, 9, 255, 1, 2, 3, 4, 5, 6};
  const Bytes original = rows;
  // The first pixel of a row stays, and later samples lose the same channel of the pixel before:
  // 12 - 10 = 2, while 190 - 200 wraps to 246.
  file::DifferenceRows::Call(rows.data(), 2, 3, 2);
  EXPECT_EQ((Bytes(rows.begin(), rows.begin() + 6)), (Bytes{10, 200, 2, uint8_t(-10), uint8_t(-3), 65}));
  file::UndifferenceRows::Call(rows.data(), 2, 3, 2);
  EXPECT_EQ(rows, original);
}

TEST_F(FileSuite, DifferencingMatchesThePlainSumForEverySampleCount) {
  std::mt19937 random(317);
  for (int16_t samples = 1; samples <= 6; ++samples) {
    const int16_t rows = 3, columns = 37;
    const int32_t stride = columns * samples;
    Bytes input(size_t(rows) * size_t(stride));
    for (uint8_t& b : input) b = uint8_t(random());
    Bytes expected = input;
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row = input.data() + y * stride;
      // Subtracts the untouched input samples, not earlier differences. Starting at i = samples
      // leaves the first pixel of each row as it is, so rows don't depend on each other.
      for (int32_t i = samples; i < stride; ++i) expected[size_t(y * stride + i)] = uint8_t(row[i] - row[i - samples]);
    }
    Bytes work = input;
    file::DifferenceRows::Call(work.data(), rows, columns, samples);
    EXPECT_EQ(work, expected) << samples;
    file::UndifferenceRows::Call(work.data(), rows, columns, samples);
    EXPECT_EQ(work, input) << samples;
  }
}

TEST_F(FileSuite, FastUndifferencingMatchesThePlainLoop) {
  // Rows shorter than a block, around one and two blocks (15 bytes of whole
  // pixels for three samples), and a long one; random samples, and runs of
  // 255 whose sums wrap at every step.
  std::mt19937 random(104);
  // The generator lives outside the lambda and runs on, so each instruction set gets different
  // random rows.
  OnEveryTarget([&] {
    for (int samples = 1; samples <= 4; ++samples)
      for (int pixels : {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 16, 17, 33, 1001})
        for (bool wrapping : {false, true}) {
          const int32_t bytes = pixels * samples;
          // Eight marker bytes follow the row and are copied into the plain one, so a block write
          // past the end shows in the comparison.
          Bytes row(size_t(bytes) + 8, 0xEE);
          // Adding 255 is subtracting 1 modulo 256, so the sums run 255, 254, 253 and a carry
          // leaking into a neighbouring byte would show at once.
          for (int32_t i = 0; i < bytes; ++i) row[size_t(i)] = wrapping ? 255 : uint8_t(random());
          Bytes plain = row;
          UndoDifferencingRow(row.data(), bytes, samples);
          UndoDifferencingRowReference(plain.data(), bytes, samples);
          ASSERT_EQ(row, plain) << samples << " samples, " << pixels << " pixels";
        }
  });
}

}  // namespace
