// PICT pictures: documents written and read back in every mode the writer
// takes, the layout of what the writer makes, the colour table of indexed
// pictures, and what the reader makes of pictures of other layouts and
// which it refuses.
#include <cmath>

#include "color/ColorPixels.h"
#include "framework/streams/StreamWriter.h"
#include "tests/formats/PICTTestSupport.h"

namespace {

using namespace picttest;

using PICTFormatTest = PICTDocumentTest;

uint16_t Word(const Bytes& b, size_t at) { return uint16_t((b.at(at) << 8) | b.at(at + 1)); }

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST_F(PICTFormatTest, DocumentsRoundTrip) {
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels;
    int32_t height, width;
    int32_t perInch = 72;
    bool banded = false;
  };
  // A banded RGB picture 300 wide has pixel maps of 432 rows, a grey one
  // 16000 wide of 32.
  const Case cases[] = {
      {"bitmap", kModeBitmap, 1, 21, 37},           {"bitmap at 300", kModeBitmap, 1, 21, 37, 300},
      {"grey", kModeGrayscale, 1, 21, 37, 150},     {"indexed", kModeIndexed, 1, 21, 37},
      {"RGB", kModeRGB, 3, 21, 37, 300},            {"RGB and alpha", kModeRGB, 4, 21, 37},
      {"RGB one column", kModeRGB, 3, 5, 1},        {"grey one column", kModeGrayscale, 1, 5, 1},
      {"banded RGB", kModeRGB, 3, 450, 300, 72, true}, {"banded grey", kModeGrayscale, 1, 40, 16000, 72, true},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImageDocument* source = NoiseDocument(c.mode, c.channels, c.height, c.width, c.mode == kModeBitmap ? 1 : 8,
                                           seed++);
    source->SetResolution(c.perInch << 16);
    // A table with white and black keeps every colour.
    for (int k = 0; k < 3; ++k) {
      source->ColorTable()[size_t(256 * k + 7)] = 255;
      source->ColorTable()[size_t(256 * k + 200)] = 0;
    }
    PICTWriterState state;
    state.compression = c.banded;
    const Bytes picture = WritePict(*source, state);
    TImageDocument* copy = nullptr;
    ASSERT_EQ(ReadPict(picture, copy), 1);
    EXPECT_EQ(copy->Mode(), c.mode);
    EXPECT_EQ(copy->GetStoredChannelCount(), c.channels);
    EXPECT_EQ(copy->BoundsRef(), source->BoundsRef());
    EXPECT_EQ(copy->Resolution(), c.perInch << 16);
    if (c.mode == kModeIndexed) {
      EXPECT_EQ(IndexedColours(*copy), IndexedColours(*source));
      continue;
    }
    for (int16_t i = 0; i < c.channels; ++i) EXPECT_EQ(Pixels(*copy, i), Pixels(*source, i)) << "channel " << i;
  }
}

// The opcodes and fields of what the writer makes.
TEST_F(PICTFormatTest, WriterLayout) {
  // A 1-bit document at 72 pixels per inch: version 1, byte opcodes, the
  // frame its size, a plain bitmap with the rows unpacked below 8 bytes.
  TImageDocument* bits = NoiseDocument(kModeBitmap, 1, 3, 20, 1, 5);
  Bytes picture = WritePict(*bits);
  EXPECT_EQ(Word(picture, 0), picture.size());
  EXPECT_EQ(Bytes(picture.begin() + 2, picture.begin() + 12), (Bytes{0, 0, 0, 0, 0, 3, 0, 20, 0x11, 1}));
  EXPECT_TRUE(Contains(picture, {0xA1, 0x01, 0xF2, 0x00, 0x16, '8', 'R', 'U', 'Z'}));
  EXPECT_TRUE(Contains(picture, {0x47, 0x72, 0x89, 0x70, 0x68, 0xAF, 0x62, 0x6A}));
  EXPECT_TRUE(Contains(picture, {0x90, 0x00, 0x04, 0, 0, 0, 0, 0, 3, 0, 20}));
  EXPECT_EQ(picture.back(), 0xFF);

  // At 300 pixels per inch: version 2 with the resolution, a frame of
  // width x 72 / 300 points, opcodes at even offsets.
  bits->SetResolution(300 << 16);
  picture = WritePict(*bits);
  EXPECT_EQ(Bytes(picture.begin() + 2, picture.begin() + 14), (Bytes{0, 0, 0, 0, 0, 1, 0, 5, 0, 0x11, 0x02, 0xFF}));
  EXPECT_EQ(Word(picture, 14), 0x0C00);
  EXPECT_EQ(Word(picture, 16), 0xFFFE);
  EXPECT_EQ(Word(picture, 20), 300);
  EXPECT_EQ(Word(picture, picture.size() - 2), 0x00FF);
  EXPECT_EQ(picture.size() % 2, 0u);

  // An RGB row of 8 bytes or more is packed component plane by plane.
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, 2, 3, 8, 6);
  const auto red = Pixels(*rgb, 0);
  picture = WritePict(*rgb);
  // DirectBitsRect, row bytes 12, pack type 4, 3 components of 8 bits.
  EXPECT_TRUE(Contains(picture, {0x00, 0x9A, 0, 0, 0, 0xFF, 0x80, 12}));
  EXPECT_TRUE(Contains(picture, {0x00, 0x10, 0x00, 0x20, 0x00, 0x03, 0x00, 0x08}));
  // Mode 64, then the first row: 9 bytes packed as one literal of 9.
  EXPECT_TRUE(Contains(picture, {0x00, 0x40, 10, 8, red[0], red[1], red[2]}));

  // Greyscale at 4 bits: a table of 16 greys from white to black (seed 36)
  // and indices (255 - v) >> 4.
  TImageDocument* grey = NoiseDocument(kModeGrayscale, 1, 1, 2, 8, 7);
  SetRows(*grey->GetChannelRef(0), grey->BoundsRef(), {0, 255});
  PICTWriterState four;
  four.pixelSize = 4;
  picture = WritePict(*grey, four);
  EXPECT_TRUE(Contains(picture, {0, 0, 0, 36, 0, 0, 0, 15, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0xEE, 0xEE}));
  EXPECT_TRUE(Contains(picture, {0, 1, 0, 2, 0, 0, 0xF0}));
}

TEST_F(PICTFormatTest, CMYKLabAnd16BitPicturesCarryRGB) {
  for (ImageMode mode : {kModeCMYK, kModeLab}) {
    SCOPED_TRACE(mode);
    const int16_t channels = mode == kModeCMYK ? 4 : 3;
    TImageDocument* source = NoiseDocument(mode, channels, 4, 9, 8, 11);
    std::vector<Samples> planes;
    for (int16_t c = 0; c < channels; ++c) planes.push_back(Pixels(*source, c));
    Bytes expected(4 * 36);
    for (size_t i = 0; i < 36; ++i)
      for (int16_t c = 0; c < channels; ++c) expected[4 * i + size_t(c) + (mode == kModeLab ? 1 : 0)] = planes[size_t(c)][i];
    if (mode == kModeCMYK) {
      CmykPixelsToRgb(expected.data(), 36);
    } else {
      LabPixelsToRgb(expected.data(), 36);
    }
    TImageDocument* copy = nullptr;
    ASSERT_EQ(ReadPict(WritePict(*source), copy), 1);
    ASSERT_EQ(copy->Mode(), kModeRGB);
    ASSERT_EQ(copy->GetStoredChannelCount(), 3);
    for (int16_t c = 0; c < 3; ++c) {
      Samples want;
      for (size_t i = 0; i < 36; ++i) want.push_back(expected[4 * i + 1 + size_t(c)]);
      EXPECT_EQ(Pixels(*copy, c), want) << "channel " << c;
    }
  }
  // 16 bits a pixel: five bits a component, widened again on reading.
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, 4, 9, 8, 12);
  PICTWriterState sixteen;
  sixteen.pixelSize = 16;
  TImageDocument* copy = nullptr;
  ASSERT_EQ(ReadPict(WritePict(*rgb, sixteen), copy), 1);
  for (int16_t c = 0; c < 3; ++c) {
    Samples want = Pixels(*rgb, c);
    for (uint8_t& v : want) v = uint8_t((v & 0xF8) | (v >> 5));
    EXPECT_EQ(Pixels(*copy, c), want);
  }
}

TEST_F(PICTFormatTest, RowsLongerThanTheLimitAreRefused) {
  // 5000 RGB pixels take 20000 bytes a row.
  EXPECT_EQ(WriteError(*NoiseDocument(kModeRGB, 3, 2, 5000, 8, 1)), kPICTRowBytesError);
  EXPECT_EQ(WriteError(*NoiseDocument(kModeGrayscale, 1, 2, 5000, 8, 1)), 1);
  // The host property sets the limit.
  GetEngineServiceHooks().getProperty = [](uint32_t selector, uint32_t signature, int32_t* value) {
    if (selector != FourCC("prbl") || signature != FourCC("8RUZ")) return false;
    *value = 1000;
    return true;
  };
  EXPECT_EQ(WriteError(*NoiseDocument(kModeRGB, 3, 2, 300, 8, 1)), kPICTRowBytesError);
  EXPECT_EQ(WriteError(*NoiseDocument(kModeRGB, 3, 2, 250, 8, 1)), 1);
}

TEST(PICTColourTable, WhiteFirstBlackLast) {
  std::array<uint8_t, 768> table{};
  auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
    table[size_t(i)] = r;
    table[size_t(256 + i)] = g;
    table[size_t(512 + i)] = b;
  };
  auto entry = [](const PICTWriterState& s, int p) {
    return std::array<int, 3>{s.table[size_t(3 * p)], s.table[size_t(3 * p + 1)], s.table[size_t(3 * p + 2)]};
  };
  // No white and no black: white comes in at 0, the last entry goes, black
  // replaces what is last then; both lost colours map to the nearest left.
  for (int i = 0; i < 256; ++i) set(i, uint8_t(i / 2 + 1), 10, 20);
  PICTWriterState state;
  BuildPICTColourTable(state, table);
  EXPECT_EQ(state.tableLength, 256);
  EXPECT_EQ(entry(state, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(entry(state, 1), (std::array<int, 3>{1, 10, 20}));
  EXPECT_EQ(entry(state, 255), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(state.indexMap[0], 1);
  EXPECT_EQ(state.indexMap[253], 254);
  // (128, 10, 20) was dropped twice: the first (127, 10, 20) is nearest.
  EXPECT_EQ(state.indexMap[254], 253);
  EXPECT_EQ(state.indexMap[255], 253);

  // Five colours with white and black among them: white moves first, the
  // black entries after the colours collapse into one.
  table.fill(0);
  set(0, 200, 0, 0);
  set(1, 0, 0, 0);
  set(2, 255, 255, 255);
  set(3, 0, 90, 0);
  set(4, 5, 5, 250);
  BuildPICTColourTable(state, table);
  EXPECT_EQ(state.tableLength, 6);
  EXPECT_EQ(entry(state, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(entry(state, 1), (std::array<int, 3>{200, 0, 0}));
  EXPECT_EQ(entry(state, 2), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(entry(state, 3), (std::array<int, 3>{0, 90, 0}));
  EXPECT_EQ(entry(state, 4), (std::array<int, 3>{5, 5, 250}));
  EXPECT_EQ(entry(state, 5), (std::array<int, 3>{0, 0, 0}));
  const std::array<uint8_t, 7> map = {1, 2, 0, 3, 4, 5, 5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(state.indexMap[size_t(i)], map[size_t(i)]) << i;
  EXPECT_EQ(state.indexMap[255], 5);
}

TEST_F(PICTFormatTest, IndexedPicturesTakeTheFewestBits) {
  TImageDocument* document = NoiseDocument(kModeIndexed, 1, 6, 7, 8, 3);
  auto& table = document->ColorTable();
  table.fill(0);
  for (int i = 0; i < 3; ++i) table[size_t(i)] = uint8_t(60 * (i + 1));  // reds, no white
  Samples indices(42);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i % 4);
  SetRows(*document->GetChannelRef(0), document->BoundsRef(), indices);
  // White, three reds, black: 5 colours take 4 bits.
  const Bytes picture = WritePict(*document);
  EXPECT_TRUE(Contains(picture, {0x00, 0x04, 0x00, 0x01, 0x00, 0x04}));
  TImageDocument* copy = nullptr;
  ASSERT_EQ(ReadPict(picture, copy), 1);
  EXPECT_EQ(copy->Mode(), kModeIndexed);
  EXPECT_EQ(IndexedColours(*copy), IndexedColours(*document));
}

// Pictures of layouts other than ours.
TEST_F(PICTFormatTest, ForeignPictures) {
  IndexedMap map;
  map.table = {{255, 255, 255}, {250, 0, 0}, {0, 0, 0}};
  map.rows = {0, 1, 2, 1, 2, 2, 0, 1};
  // Zero bytes before the version opcode are passed over.
  TImageDocument* document = nullptr;
  ASSERT_EQ(ReadPict(Picture(2, 4, {IndexedMapBytes(map)}, 5), document), 1);
  EXPECT_EQ(document->Mode(), kModeIndexed);
  EXPECT_EQ(Pixels(*document, 0), map.rows);
  EXPECT_EQ(document->ColorTable()[1], 250);

  // A table of greys only: greyscale.
  map.table = {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}};
  ASSERT_EQ(ReadPict(Picture(2, 4, {IndexedMapBytes(map)}), document), 1);
  EXPECT_EQ(document->Mode(), kModeGrayscale);
  EXPECT_EQ(Pixels(*document, 0), (Samples{255, 128, 0, 128, 0, 0, 255, 128}));

  // A 300-dpi picture placed in a 72-dpi frame: its full pixel size and
  // resolution come back.
  map.table = {{255, 255, 255}, {250, 0, 0}, {0, 0, 0}};
  map.height = 25;
  map.width = 50;
  map.rowBytes = 50;
  map.rows.assign(25 * 50, 1);
  map.rows[0] = 2;
  map.hResolution = 300;
  map.destination[0] = 0;
  map.destination[1] = 0;
  map.destination[2] = 6;
  map.destination[3] = 12;
  ASSERT_EQ(ReadPict(Picture(6, 12, {IndexedMapBytes(map)}), document), 1);
  EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, 25, 50}));
  EXPECT_EQ(document->Resolution(), 300 << 16);
  EXPECT_EQ(Pixels(*document, 0), map.rows);

  // Two pixel maps of one picture, the second below the first.
  IndexedMap top, bottom;
  top.table = bottom.table = {{255, 255, 255}, {250, 0, 0}, {0, 0, 0}};
  top.rows = {0, 1, 2, 1, 2, 2, 0, 1};
  bottom.rows = {2, 2, 2, 2, 1, 1, 1, 1};
  bottom.destination[0] = 2;
  bottom.destination[2] = 4;
  bottom.destination[3] = 4;
  ASSERT_EQ(ReadPict(Picture(4, 4, {IndexedMapBytes(top), IndexedMapBytes(bottom)}), document), 1);
  Samples both = top.rows;
  both.insert(both.end(), bottom.rows.begin(), bottom.rows.end());
  EXPECT_EQ(Pixels(*document, 0), both);
}

TEST_F(PICTFormatTest, RefusedPictures) {
  IndexedMap good;
  good.table = {{255, 255, 255}, {250, 0, 0}, {0, 0, 0}};
  good.rows = {0, 1, 2, 1, 2, 2, 0, 1};
  struct Case {
    const char* name;
    Bytes picture;
    ErrorCode error;
  };
  std::vector<Case> cases;
  {
    IndexedMap other = good;
    other.seed = 77;
    other.destination[0] = 2;
    other.destination[2] = 4;
    other.destination[3] = 4;
    cases.push_back({"two seeds", Picture(4, 4, {IndexedMapBytes(good), IndexedMapBytes(other)}), kPICTUnsupportedError});
  }
  cases.push_back({"QuickTime data", Picture(2, 4, {PictBytes().Word(0x8200).Long(0).b}), kPICTUnsupportedError});
  cases.push_back({"no pixels", Picture(2, 4, {}), kPICTUnsupportedError});
  cases.push_back({"empty frame", Picture(0, 4, {IndexedMapBytes(good)}), kPICTFrameError});
  cases.push_back({"frame past 30000", Picture(2, 30001, {IndexedMapBytes(good)}), kPICTFrameError});
  {
    IndexedMap big = good;
    big.pixelSize = 1;
    cases.push_back({"3 entries for 1 bit", Picture(2, 4, {IndexedMapBytes(big)}), kPICTUnsupportedError});
    IndexedMap huge = good;
    huge.table.assign(257, {1, 2, 3});
    cases.push_back({"257 entries", Picture(2, 4, {IndexedMapBytes(huge)}), kPICTUnsupportedError});
    IndexedMap narrow = good;
    narrow.rowBytes = 3;
    cases.push_back({"rows shorter than the bounds", Picture(2, 4, {IndexedMapBytes(narrow)}), kPICTUnsupportedError});
    IndexedMap scaled = good;
    scaled.destination[2] = 1;
    scaled.destination[3] = 4;
    cases.push_back({"resampling", Picture(2, 4, {IndexedMapBytes(good), IndexedMapBytes(scaled)}), kPICTUnsupportedError});
    IndexedMap mode = good;
    mode.transferMode = 3;
    cases.push_back({"transfer mode", Picture(2, 4, {IndexedMapBytes(mode)}), kPICTUnsupportedError});
  }
  {
    Bytes cut = Picture(2, 4, {IndexedMapBytes(good)});
    cut.resize(cut.size() - 6);
    cases.push_back({"cut short", cut, kEofErr});
    Bytes skip = Picture(2, 4, {PictBytes().Word(0xA1).Word(1).Word(0xFFFF).b, IndexedMapBytes(good)});
    cases.push_back({"comment past the end", skip, kEofErr});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImageDocument* document = nullptr;
    EXPECT_EQ(ReadPict(c.picture, document), c.error);
  }

  // No version opcode: the alert asks; its second answer ends the read
  // silently.
  Bytes missing = Picture(2, 4, {IndexedMapBytes(good)});
  missing[11] = 0x22;
  alertAnswer_ = 2;
  TImageDocument* document = nullptr;
  EXPECT_EQ(ReadPict(missing, document), kNoErr);
  EXPECT_EQ(alerts_, std::vector<int16_t>{kPICTVersionAlert});

  // A QuickTime JPEG picture leaves its quality and kind noted.
  PictBytes quicktime;
  quicktime.Word(0x8200).Long(200);
  for (int i = 0; i < 9; ++i) quicktime.Long(0);  // the matrix
  quicktime.Long(0).Rect(0, 0, 0, 0).Word(0).Rect(0, 0, 2, 4).Long(0).Long(0);
  quicktime.Long(86).Long(FourCC("jpeg")).Long(0).Word(0).Word(0).Word(0).Word(0).Long(0).Long(0).Long(512);
  quicktime.Word(4).Word(2).Long(0).Long(0).Long(0).Word(1);
  for (int i = 0; i < 8; ++i) quicktime.Long(0);
  quicktime.Word(40).Word(0xFFFF);
  PICTReadResult noted;
  EXPECT_EQ(ReadPict(Picture(2, 4, {quicktime.b}), document, &noted), kPICTUnsupportedError);
  EXPECT_TRUE(noted.compressed);
  EXPECT_EQ(noted.quality, 512);
  EXPECT_TRUE(noted.compressedGray);
}

// The format: its claims, what it writes, and its options.
TEST_F(PICTFormatTest, FormatAndOptions) {
  TPICTFormat format;
  EXPECT_TRUE(format.AcceptsTypeAndCreator(FourCC("PICT"), 0));
  EXPECT_EQ(format.GetExtension(0), TFileExtension("PIC"));
  EXPECT_EQ(format.GetExtension(1), TFileExtension("PCT"));
  EXPECT_TRUE(format.HasExtension(TFileExtension("pct")));
  struct Case {
    ImageMode mode;
    int16_t channels, depth;
    bool asDocument, asCopy;
    int16_t written;
  };
  const Case cases[] = {
      {kModeBitmap, 1, 1, true, true, 1},     {kModeGrayscale, 1, 8, true, true, 1},
      {kModeGrayscale, 2, 8, false, true, 1}, {kModeIndexed, 1, 8, true, true, 1},
      {kModeRGB, 4, 8, true, true, 4},        {kModeRGB, 5, 8, false, true, 4},
      {kModeCMYK, 4, 8, false, false, 1},     {kModeGrayscale, 1, 16, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.channels);
    TImageDocument* document = NoiseDocument(c.mode, c.channels, 2, 2, c.depth, 1);
    EXPECT_EQ(format.CanWriteDocument(document, true), c.asDocument);
    EXPECT_EQ(format.CanWriteDocument(document, false), c.asCopy);
    EXPECT_EQ(format.CountChannelsToWriteFor(document), c.written);
  }
  PICTOptions sixteen;
  sixteen.rgbPixelSize = 16;
  format.SetOptions(sixteen);
  EXPECT_EQ(format.CountChannelsToWriteFor(NoiseDocument(kModeRGB, 3, 2, 2, 8, 1)), 3);

  // The preference record: compression byte, quality, the two pixel sizes;
  // values the writer cannot use fall back to the defaults.
  PICTOptions options{true, 300, 16, 4};
  format.SetOptions(options);
  const Bytes record = WrittenBytes([&](TStreamWriter& writer) { format.WriteOptions(writer); });
  EXPECT_EQ(record, (Bytes{1, 0, 0, 1, 44, 0, 16, 0, 4}));
  TPICTFormat other;
  ASSERT_FALSE(ReadBytesWith(record, [&](TStreamReader& reader) { other.ReadOptions(reader); }).raised);
  EXPECT_EQ(other.Options(), options);
  ASSERT_FALSE(ReadBytesWith({0, 0, 0, 4, 0, 0, 24, 0, 3},
                             [&](TStreamReader& reader) { other.ReadOptions(reader); }).raised);
  EXPECT_EQ(other.Options(), PICTOptions());
  auto copy = format.NewInstance();
  copy->CopySettingsFrom(format);
  EXPECT_EQ(dynamic_cast<TPICTFormat&>(*copy).Options(), options);
}

}  // namespace
