// The swatch list and the swatch stream: the byte layout of '8BCO' files,
// the versions refused, skipped colours, raw colour tables and the
// 256-entry table of the colour-table editor.
#include <gtest/gtest.h>

#include <vector>

#include "color/SwatchList.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "tests/color/StreamBytes.h"

namespace {

constexpr ErrorCode kDamaged = ErrorCode(uint16_t(40486));

// Builds the stream by hand: version and count as big-endian words, then the colours. A count of 0
// or more replaces the true number, so the header can promise more colours than follow.
std::vector<uint8_t> SwatchStream(uint16_t version, const std::vector<std::vector<uint8_t>>& colours,
                                  int count = -1) {
  std::vector<uint8_t> bytes{uint8_t(version >> 8), uint8_t(version)};
  const int n = count < 0 ? int(colours.size()) : count;
  bytes.push_back(uint8_t(n >> 8));
  bytes.push_back(uint8_t(n));
  for (const auto& c : colours) bytes.insert(bytes.end(), c.begin(), c.end());
  return bytes;
}

// Ten bytes: space 0, three 16-bit components and an unused fourth. Each level fills both bytes of
// its component, so 9 becomes 0x0909.
std::vector<uint8_t> Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return {0, 0, r, r, g, g, b, b, 0, 0};
}

TEST(SwatchListTest, ARedSwatchIsWrittenBigEndianAndReadsBack) {
  TSwatchList list;
  list.Insert(0, TColorValue::RGB8(255, 0, 0));
  const std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& w) { WriteSwatchList(w, list, true); });
  // Version 1, count 1, space 0, then red as 0xFFFF and three zero components: 4 + 10 = 14 bytes.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
  TSwatchList back;
  EXPECT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& r) { ReadSwatchList(r, back, true); }).raised);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_TRUE(back.Get(1).IsEqual(list.Get(1)));
  // Written again, the same bytes.
  EXPECT_EQ(WrittenBytes([&](TStreamWriter& w) { WriteSwatchList(w, back, true); }), bytes);
}

TEST(SwatchListTest, OtherVersionsAreRefusedAndBadColoursSkipped) {
  TSwatchList list;
  // One colour is there beforehand, so the count below shows that a refused stream leaves the list
  // as it was.
  list.Insert(0, TColorValue::GrayLevel(10));
  const CaughtFailure v2 =
      ReadBytesWith(SwatchStream(2, {Rgb(1, 2, 3)}), [&](TStreamReader& r) { ReadSwatchList(r, list, true); });
  EXPECT_EQ(v2.error, kDamaged);
  EXPECT_EQ(list.Count(), 1);

  // The second colour's space is one the colour values refuse.
  std::vector<uint8_t> bad = Rgb(9, 9, 9);
  // The low byte of the space, which becomes 77.
  bad[1] = 77;
  TSwatchList three;
  EXPECT_FALSE(ReadBytesWith(SwatchStream(1, {Rgb(1, 2, 3), bad, Rgb(4, 5, 6)}), [&](TStreamReader& r) {
                 ReadSwatchList(r, three, true);
               }).raised);
  ASSERT_EQ(three.Count(), 2);
  // Blue 6 belongs to the third colour, so the ten bytes of the skipped one were read past and the
  // next began in the right place.
  EXPECT_EQ(three.Get(2).GetRGB8().b, 6);

  // A count beyond the bytes ends in end of file.
  TSwatchList cut;
  EXPECT_EQ(ReadBytesWith(SwatchStream(1, {Rgb(1, 2, 3)}, 5), [&](TStreamReader& r) {
              ReadSwatchList(r, cut, true);
            }).error,
            kEofErr);
}

TEST(SwatchListTest, RawColourTablesLoadTriplesUpTo4096) {
  // 12289 bytes are 4096 triples and one byte over; 14000 would make 4666 triples and stop at
  // 4096. Ten bytes give three triples and drop the last byte, while two bytes hold no triple and
  // end in end of file.
  struct Case {
    size_t bytes;
    int32_t count;
    ErrorCode error;
  } cases[] = {{768, 256, 0}, {12289, 4096, 0}, {14000, 4096, 0}, {10, 3, 0}, {2, 0, kEofErr}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.bytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    TSwatchList list;
    const CaughtFailure caught = ReadBytesWith(bytes, [&](TStreamReader& r) { ReadRawColorTable(r, list); });
    EXPECT_EQ(caught.error, c.error) << c.bytes;
    EXPECT_EQ(list.Count(), c.count) << c.bytes;
    if (c.count > 1) {
      // Bytes count up from 0, so the second triple is 3, 4, 5.
      EXPECT_TRUE(list.Get(2).IsEqual(TColorValue::RGB8(3, 4, 5)));
    }
  }
}

TEST(SwatchListTest, TheListHoldsAtMost4096) {
  TSwatchList list;
  for (int i = 0; i < kMaxSwatches; ++i) ASSERT_TRUE(list.Insert(0, TColorValue::GrayLevel(uint8_t(i))));
  // A full list answers false and stays as it is.
  EXPECT_FALSE(list.Insert(1, TColorValue::GrayLevel(1)));
  EXPECT_EQ(list.Count(), kMaxSwatches);
  // Inserting before an entry, replacing and deleting keep 1-based places.
  TSwatchList small;
  small.Insert(0, TColorValue::GrayLevel(1));
  small.Insert(0, TColorValue::GrayLevel(3));
  small.Insert(2, TColorValue::GrayLevel(2));
  // The 2 now stands between the other two. Replacing place 3 turns the last colour into 4, and
  // deleting place 1 leaves 2 and 4.
  small.Replace(3, TColorValue::GrayLevel(4));
  small.Delete(1);
  ASSERT_EQ(small.Count(), 2);
  EXPECT_EQ(small.Get(1).GetGrayLevel(), 2);
  EXPECT_EQ(small.Get(2).GetGrayLevel(), 4);
  // Places start at 1, so 0 names no entry and gives a colour of no space.
  EXPECT_EQ(small.Get(0).space, kNoColorSpace);
}

TEST(SwatchListTest, AColourTableTakesTheFirst256Colours) {
  std::vector<std::vector<uint8_t>> many;
  // Colour 255 has red 255 and green 256, which the cast wraps to 0.
  for (int i = 0; i < 300; ++i) many.push_back(Rgb(uint8_t(i), uint8_t(i + 1), 7));
  uint8_t table[768];
  int32_t position = 0;
  EXPECT_FALSE(ReadBytesWith(SwatchStream(1, many), [&](TStreamReader& r) {
                 ReadColorTableFromStream(r, table);
                 position = r.GetPosition();
               }).raised);
  // The stream holds 3004 bytes, but reading stops at 2564, after the 4-byte header and 256
  // colours.
  EXPECT_EQ(position, 4 + 256 * 10);  // no further than the table holds
  EXPECT_EQ(table[255], 255);
  EXPECT_EQ(table[256 + 255], 0);  // green of 256, as a byte
  EXPECT_EQ(table[512 + 100], 7);

  std::vector<std::vector<uint8_t>> ten(10, Rgb(9, 9, 9));
  // The table still holds the 256 colours of the first read, so the zeros checked from entry 10 on
  // must be written by this one.
  EXPECT_FALSE(ReadBytesWith(SwatchStream(1, ten), [&](TStreamReader& r) { ReadColorTableFromStream(r, table); })
                   .raised);
  EXPECT_EQ(table[9], 9);
  for (int i = 10; i < 256; ++i) EXPECT_EQ(table[i] | table[256 + i] | table[512 + i], 0) << i;
  EXPECT_EQ(ReadBytesWith(SwatchStream(2, ten), [&](TStreamReader& r) { ReadColorTableFromStream(r, table); }).error,
            kDamaged);
}

}  // namespace
