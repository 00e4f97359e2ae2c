// The data of the image-resource blocks: what is written, and the rules of
// reading each block back.
#include <gtest/gtest.h>

#include <vector>

#include "formats/FormatErrors.h"
#include "formats/ImageResourceBlocks.h"
#include "tests/color/StreamBytes.h"
#include "tests/formats/ResourceBytes.h"

namespace {

// Builds names as a length byte followed by the characters, with no padding and no count in front.
// The length is cast to one byte, so a name must stay within 255 characters.
std::vector<uint8_t> Counted(std::initializer_list<std::string> names) {
  std::vector<uint8_t> out;
  for (const std::string& name : names) {
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

TEST(ImageResourceBlocksTest, ResolutionIsWrittenTwiceAndReadWithDefaults) {
  const auto bytes = WrittenBytes([](TStreamWriter& w) {
    WriteResolutionBlock(w, {300 << 16, kPixelsPerInch}, 2);
  });
  std::vector<uint8_t> expected;
  // One copy is a 16.16 resolution, its unit and the third argument of the write, here 01 2C 00
  // 00, 00 01, 00 02. Two copies make 16 bytes.
  for (int i = 0; i < 2; ++i) {
    PutBig(expected, 300u << 16, 4);
    PutBig(expected, 1, 2);
    PutBig(expected, 2, 2);
  }
  EXPECT_EQ(bytes, expected);
  struct Case {
    uint32_t resolution;
    uint16_t unit;
    Fixed readResolution;
    int16_t readUnit;
  } cases[] = {
      {300u << 16, 2, 300 << 16, 2},
      {0, 1, 72 << 16, 1},           // a resolution of 0 gives 72 pixels per inch
      {0x80000000u, 7, 72 << 16, 1},  // negative, and a unit that is neither 1 nor 2
  };
  // These blocks stop after the first resolution and unit, six bytes in all, which shows that the
  // reader needs neither the trailing field nor the second copy.
  for (const Case& c : cases) {
    std::vector<uint8_t> block;
    PutBig(block, c.resolution, 4);
    PutBig(block, c.unit, 2);
    ResolutionSetting read;
    ASSERT_FALSE(ReadBytesWith(block, [&](TStreamReader& r) { read = ReadResolutionBlock(r); }).raised);
    EXPECT_EQ(read.resolution, c.readResolution);
    EXPECT_EQ(read.unit, c.readUnit);
  }
}

TEST(ImageResourceBlocksTest, ChannelNamesAndDisplayRecordsGoAsFarAsTheDataReaches) {
  const auto names = Counted({"merged", "Alpha 1", std::string(40, 'n')});
  std::vector<CountedString> read;
  // True drops the first name, so "merged" is read but not returned. Up to five names are asked
  // for, but the data ends after the two that remain.
  ReadBytesWith(names, [&](TStreamReader& r) { read = ReadChannelNamesBlock(r, int32_t(names.size()), true, 5); });
  ASSERT_EQ(read.size(), 2u);  // fewer names than channels rename only the first
  EXPECT_EQ(read[0], "Alpha 1");
  EXPECT_EQ(read[1].Length(), kStoredNameLimit);
  // Here the limit ends the list: one name is asked for, though the data holds three.
  ReadBytesWith(names, [&](TStreamReader& r) { read = ReadChannelNamesBlock(r, int32_t(names.size()), false, 1); });
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], "merged");

  ChannelDisplay red;
  red.color = TColorValue::RGB8(255, 0, 0);
  // Opacity 0 and kind 7 are out of range on purpose. The write lets them through, and the
  // corrections are expected from the read below.
  red.opacity = 0;
  red.kind = 7;
  ChannelDisplay gray;
  gray.color = TColorValue::GrayLevel(128);
  gray.opacity = 250;
  gray.kind = 0;
  const ChannelDisplay records[] = {red, gray};
  const auto bytes = WrittenBytes([&](TStreamWriter& w) { WriteChannelDisplayBlock(w, records); });
  ASSERT_EQ(bytes.size(), 2u * kChannelDisplayRecordSize);
  EXPECT_EQ(bytes[13], 0);
  std::vector<ChannelDisplay> shown;
  ASSERT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& r) {
                 shown = ReadChannelDisplayBlock(r, int32_t(bytes.size()), false, 4);
               }).raised);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].color.IsEqual(red.color));
  EXPECT_EQ(shown[0].opacity, 1);  // 0 becomes 1
  EXPECT_EQ(shown[0].kind, 1);     // neither 0 nor 1
  EXPECT_EQ(shown[1].opacity, 100);  // 250 becomes 100
  EXPECT_EQ(shown[1].kind, 0);
  // True leaves out the first record, as with the names, so gray moves to index 0.
  ReadBytesWith(bytes, [&](TStreamReader& r) { shown = ReadChannelDisplayBlock(r, int32_t(bytes.size()), true, 4); });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].color.IsEqual(gray.color));
  // A colour space the colour value refuses fails the read.
  auto bad = bytes;
  // The colour space is in the first two bytes of a record, so only that field of red is spoiled.
  bad[0] = 0x00;
  bad[1] = 0x40;
  // The length covers one whole record, so the failure comes from the colour space and not from
  // missing data.
  EXPECT_TRUE(ReadBytesWith(bad, [&](TStreamReader& r) { ReadChannelDisplayBlock(r, 14, false, 1); }).raised);
}

TEST(ImageResourceBlocksTest, PrintFlagsBorderAndBleed) {
  PrintFlags flags{};
  // Flags 0, 2 and 8 show the layouts apart: the first block has no place for flag 8, and the
  // second carries flag 8 alone.
  flags[0] = flags[2] = flags[8] = true;
  const auto stored = WrittenBytes([&](TStreamWriter& w) { WritePrintFlagsBlock(w, flags); });
  EXPECT_EQ(stored, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 1}));  // flags 1..7, then 0
  const auto bleedBytes = WrittenBytes([&](TStreamWriter& w) {
    WritePrintFlagsAndBleedBlock(w, flags, {3 << 16, 2});
  });
  // Version 1 in two bytes, flag 8, a zero byte, the 16.16 width 00 03 00 00 and the unit 00 02.
  EXPECT_EQ(bleedBytes, (std::vector<uint8_t>{0, 1, 1, 0, 0, 3, 0, 0, 0, 2}));

  PrintFlags read{};
  ReadBytesWith(stored, [&](TStreamReader& r) { ReadPrintFlagsBlock(r, 7, read); });
  EXPECT_TRUE(read[2]);
  EXPECT_FALSE(read[0]);  // a 7-byte block leaves flag 0
  read = {};
  // Flag 2 lies in the second byte, within the six, yet it is not taken: a block shorter than
  // seven bytes changes no flag at all.
  ReadBytesWith(stored, [&](TStreamReader& r) { ReadPrintFlagsBlock(r, 6, read); });
  EXPECT_EQ(read, PrintFlags{});

  // Width 5 and unit 3 differ from what the block stores, so a value that was kept can be told
  // from one that was read.
  WidthSetting bleed{5, 3};
  read = {};
  ReadBytesWith(bleedBytes, [&](TStreamReader& r) { ReadPrintFlagsAndBleedBlock(r, 10, read, bleed); });
  EXPECT_TRUE(read[8]);
  EXPECT_EQ(bleed.width, 3 << 16);
  EXPECT_EQ(bleed.unit, 2);
  // Version 121 holds flag 8 alone.
  auto old = bleedBytes;
  old[1] = 121;
  bleed = {5, 3};
  read = {};
  ReadBytesWith(old, [&](TStreamReader& r) { ReadPrintFlagsAndBleedBlock(r, 10, read, bleed); });
  EXPECT_TRUE(read[8]);
  EXPECT_EQ(bleed.width, 5);
  // A unit outside 1..3 is not taken.
  WidthSetting border{0, 2};
  // The width 00 01 00 00 is taken even though the unit 9 is refused; the refusal does not undo
  // the rest of the block.
  ReadBytesWith(std::vector<uint8_t>{0, 1, 0, 0, 0, 9}, [&](TStreamReader& r) { ReadBorderBlock(r, border); });
  EXPECT_EQ(border.width, 1 << 16);
  EXPECT_EQ(border.unit, 2);
}

TEST(ImageResourceBlocksTest, GrayRangeQuickMaskAndLayerState) {
  struct Case {
    uint8_t black, white;
    bool taken;
  } ranges[] = {{0, 255, true}, {20, 128, true}, {20, 127, false}, {200, 255, false}};
  // With black at 20, white 128 is taken and 127 is not. The last pair shows that a high white is
  // not enough: black 200 is refused even with white 255.
  for (const Case& c : ranges) {
    std::optional<TGrayRange> range;
    ReadBytesWith(std::vector<uint8_t>{c.black, c.white}, [&](TStreamReader& r) { range = ReadGrayRangeBlock(r); });
    EXPECT_EQ(range.has_value(), c.taken) << int(c.black) << " " << int(c.white);
  }
  QuickMaskSetting mask;
  // The third byte is optional: without it the channel is still read and the kind is false.
  ReadBytesWith(std::vector<uint8_t>{0, 4}, [&](TStreamReader& r) { mask = ReadQuickMaskBlock(r, 2); });
  EXPECT_EQ(mask.channel, 4);
  EXPECT_FALSE(mask.kind);
  ReadBytesWith(std::vector<uint8_t>{0, 4, 1}, [&](TStreamReader& r) { mask = ReadQuickMaskBlock(r, 3); });
  EXPECT_TRUE(mask.kind);

  CurrentLayerSetting current;
  ReadBytesWith(std::vector<uint8_t>{0, 1}, [&](TStreamReader& r) { current = ReadCurrentLayerBlock(r, 2, 3); });
  EXPECT_EQ(current.index, 1);
  EXPECT_TRUE(current.visible.empty());  // two bytes change no visibility
  // After the two-byte index comes one byte per layer, so three layers need the full five bytes.
  ReadBytesWith(std::vector<uint8_t>{0, 2, 1, 0, 1}, [&](TStreamReader& r) { current = ReadCurrentLayerBlock(r, 5, 3); });
  EXPECT_EQ(current.visible, (std::vector<bool>{true, false, true}));

  std::vector<bool> clipped;
  // Clipping uses two bytes per layer, unlike visibility: 00 01 is true and 00 00 is false.
  ReadBytesWith(std::vector<uint8_t>{0, 1, 0, 0}, [&](TStreamReader& r) { clipped = ReadLayerClippingBlock(r, 2); });
  EXPECT_EQ(clipped, (std::vector<bool>{true, false}));
  // A value of 2 is not treated as true; it fails the read as damaged.
  EXPECT_EQ(ReadBytesWith(std::vector<uint8_t>{0, 2}, [&](TStreamReader& r) { ReadLayerClippingBlock(r, 1); }).error,
            kDamagedFileError);
}

// Builds a 20-byte header followed by filler pixels. The count in the header and the number of
// pixel bytes are separate arguments, so a header can claim data that the block does not hold.
std::vector<uint8_t> ThumbnailBlock(int32_t width, int32_t height, int32_t rowBytes, int32_t count,
                                    int16_t bits, int16_t planes, size_t pixelBytes) {
  std::vector<uint8_t> out;
  for (int32_t v : {width, height, rowBytes, count}) PutBig(out, uint32_t(v), 4);
  PutBig(out, uint16_t(bits), 2);
  PutBig(out, uint16_t(planes), 2);
  out.resize(out.size() + pixelBytes, 0x5A);
  return out;
}

TEST(ImageResourceBlocksTest, ABadThumbnailIsSkippedWithoutAllocatingOrFailing) {
  // 3 x 2 pixels: rows of 9 bytes padded to 12.
  const auto good = ThumbnailBlock(3, 2, 12, 24, 24, 1, 24);
  std::optional<ThumbnailPixels> read;
  // Two rows of 12 bytes make the count of 24, and with the header the block has 44 bytes.
  ASSERT_FALSE(ReadBytesWith(good, [&](TStreamReader& r) { read = ReadThumbnailBlock(r, int32_t(good.size())); }).raised);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->pixels.size(), 24u);
  const auto written = WrittenBytes([&](TStreamWriter& w) { WriteThumbnailBlock(w, *read); });
  EXPECT_EQ(written, good);

  struct Case {
    const char* what;
    // Most rows spoil one thing. In the case past 2^31, 4096 rows of 3 x 2^20 bytes make 3 x 2^32,
    // which wraps to 0 in 32 bits and would then match the stored count of 0, so the product needs
    // a wider type or a check beforehand. With no width the sizes agree with one another, so the
    // width itself has to be tested.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a count the block does not hold", ThumbnailBlock(3, 2, 12, 24, 24, 1, 10)},
      {"a count of 2^31 - 1", ThumbnailBlock(3, 2, 12, 0x7FFFFFFF, 24, 1, 24)},
      {"a count other than height x row bytes", ThumbnailBlock(3, 2, 12, 20, 24, 1, 24)},
      {"row bytes that do not fit the width", ThumbnailBlock(3, 2, 9, 18, 24, 1, 18)},
      {"height x row bytes past 2^31", ThumbnailBlock(1 << 20, 1 << 12, 3 << 20, 0, 24, 1, 0)},
      {"8 bits", ThumbnailBlock(3, 2, 12, 24, 8, 1, 24)},
      {"two planes", ThumbnailBlock(3, 2, 12, 24, 24, 2, 24)},
      {"no width", ThumbnailBlock(0, 2, 0, 0, 24, 1, 0)},
      {"a short block", {0, 0, 0, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    // Clears the good thumbnail read above; otherwise a read that raised before assigning would
    // leave an old value behind.
    read.reset();
    CaughtFailure caught = ReadBytesWith(c.bytes, [&](TStreamReader& r) {
      read = ReadThumbnailBlock(r, int32_t(c.bytes.size()));
    });
    // A bad thumbnail gives an empty result instead of a failure, unlike a bad clipping value, so
    // the caller can carry on without it.
    EXPECT_FALSE(caught.raised) << c.what;
    EXPECT_FALSE(read.has_value()) << c.what;
  }
}

}  // namespace
