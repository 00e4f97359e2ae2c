// Colour tables in files: a raw table is 256 red, green, blue triples; a
// Windows palette is a 1048-byte little-endian RIFF file whether the table
// came from 16 entries or 300, and a file that is not one is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "color/ColorErrors.h"
#include "color/PaletteFiles.h"
#include "tests/color/StreamBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The table is planar: red fills places 0 to 255, green 256 to 511 and blue 512 to 767. The three
// planes follow different rules, so planes that were swapped or shifted would show. Blue wraps at
// a byte: entry 37 gives 259, stored as 3.
PlanarColorTable Ramp() {
  PlanarColorTable table{};
  for (int i = 0; i < 256; ++i) {
    table[size_t(i)] = uint8_t(i);
    table[size_t(256 + i)] = uint8_t(255 - i);
    table[size_t(512 + i)] = uint8_t(i * 7);
  }
  return table;
}

// Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the sign
// bit of an int. The caller must leave at + 3 inside the vector.
uint32_t Little32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A palette file of count entries (i, 2i, 3i) with an unused flags byte.
Bytes RiffPalette(int count, const char* form = "PAL ") {
  Bytes b;
  auto text = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
  };
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  text("RIFF");
  // The RIFF length leaves out the tag and itself: form 4, chunk name 4, chunk length 4, version 2
  // and count 2 make 16, plus 4 for each entry. For 16 entries that is 80, in a file of 88 bytes.
  le(uint32_t(16 + 4 * count), 4);
  text(form);
  text("data");
  le(uint32_t(4 + 4 * count), 4);
  le(0x300, 2);
  le(uint32_t(count), 2);
  for (int i = 0; i < count; ++i) {
    b.push_back(uint8_t(i));
    b.push_back(uint8_t(2 * i));
    b.push_back(uint8_t(3 * i));
    // Not 0, so a reader that took the flags byte for a colour would give wrong values.
    b.push_back(0x55);
  }
  return b;
}

TEST(PaletteFilesTest, ARIFFPaletteIs1048BytesWithItsHeaderAndReadsBack) {
  const PlanarColorTable table = Ramp();
  // WrittenBytes sets the stream to big-endian by default, so the little-endian fields checked
  // below have to come from WriteRIFFPalette itself.
  const Bytes file = WrittenBytes([&](TStreamWriter& w) { WriteRIFFPalette(w, table); });
  ASSERT_EQ(file.size(), size_t(kRIFFPaletteFileSize));
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // 1048 less the 8 bytes of tag and length; the chunk length further on is 4 + 4 * 256 = 1028.
  EXPECT_EQ(Little32(file, 4), 1040u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "PAL data");
  EXPECT_EQ(Little32(file, 16), 1028u);
  EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 24), (Bytes{0x00, 0x03, 0x00, 0x01}));
  // Entry 2: red, green, blue, flags 0.
  EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 36), (Bytes{2, 253, 14, 0}));
  PlanarColorTable back{};
  EXPECT_FALSE(ReadBytesWith(file, [&](TStreamReader& r) { ReadRIFFPalette(r, back); }).raised);
  EXPECT_EQ(back, table);
}

TEST(PaletteFilesTest, ShortAndLongPalettesFillTheTable) {
  for (const int count : {16, 300}) {
    SCOPED_TRACE(count);
    // Starts full of other colours, so the zeros expected after entry 15 of the short palette must
    // be written by the reader.
    PlanarColorTable table = Ramp();
    ASSERT_FALSE(ReadBytesWith(RiffPalette(count), [&](TStreamReader& r) { ReadRIFFPalette(r, table); }).raised);
    const int read = std::min(count, 256);
    for (int i = 0; i < 256; ++i) {
      const bool inFile = i < read;
      ASSERT_EQ(table[size_t(i)], inFile ? uint8_t(i) : 0) << i;
      // The cast wraps as the file's bytes did: entry 200 has green 400, stored as 144.
      ASSERT_EQ(table[size_t(256 + i)], inFile ? uint8_t(2 * i) : 0) << i;
      ASSERT_EQ(table[size_t(512 + i)], inFile ? uint8_t(3 * i) : 0) << i;
    }
  }
}

TEST(PaletteFilesTest, AFileThatIsNotAPaletteOrEndsEarlyLeavesTheTable) {
  struct Case {
    const char* what;
    Bytes file;
    bool wrongKind;
  };
  Bytes wave = RiffPalette(4, "WAVE");
  Bytes notRiff = RiffPalette(4);
  std::memcpy(notRiff.data(), "RIFX", 4);
  Bytes cut = RiffPalette(64);
  // Leaves 246 of the 256 entry bytes, so the reader meets the end after many good entries; the
  // table must still come out unchanged.
  cut.resize(cut.size() - 10);
  const Case cases[] = {
      {"another RIFF form", wave, true}, {"not RIFF", notRiff, true}, {"cut short", cut, false}, {"empty", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlanarColorTable before = Ramp();
    PlanarColorTable table = before;
    const CaughtFailure caught = ReadBytesWith(c.file, [&](TStreamReader& r) { ReadRIFFPalette(r, table); });
    EXPECT_TRUE(caught.raised);
    if (c.wrongKind) {
      EXPECT_EQ(caught.error, kNotAPaletteFileError);
    }
    EXPECT_EQ(table, before);
  }
}

TEST(PaletteFilesTest, ARawTableIsInterleavedTriples) {
  const PlanarColorTable table = Ramp();
  const Bytes file = WrittenBytes([&](TStreamWriter& w) { WriteRawColorTable(w, table); });
  ASSERT_EQ(file.size(), 768u);
  EXPECT_EQ(Bytes(file.begin() + 3, file.begin() + 6), (Bytes{1, 254, 7}));
  PlanarColorTable back{};
  EXPECT_FALSE(ReadBytesWith(file, [&](TStreamReader& r) { ReadRawColorTable(r, back); }).raised);
  EXPECT_EQ(back, table);
  // 700 bytes hold 233 whole triples and one byte over, too few for 256.
  EXPECT_TRUE(ReadBytesWith(Bytes(700), [&](TStreamReader& r) { ReadRawColorTable(r, back); }).raised);
}

}  // namespace
