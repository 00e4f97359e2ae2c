// TIFF files: documents written and read back in every mode, byte order and
// coding; the directory the writer makes; what the reader makes of the tags
// and which files it refuses.
#include "formats/ImageResourceBlocks.h"
#include "tests/formats/TIFFTestSupport.h"

namespace {

using namespace tifftest;

using TIFFFormatTest = TIFFDocumentTest;

TEST_F(TIFFFormatTest, DocumentsRoundTrip) {
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
    int32_t height = 70;
  };
  // Files taller than a row of tiles are read a band of strips at a time,
  // the strips of a band decoded on several threads.
  const Case cases[] = {
      {"bitmap", kModeBitmap, 1, 1},          {"grey", kModeGrayscale, 1, 8},
      {"grey and a mask", kModeGrayscale, 2, 8}, {"indexed", kModeIndexed, 1, 8},
      {"RGB", kModeRGB, 3, 8},                {"RGB and two masks", kModeRGB, 5, 8},
      {"16-bit grey", kModeGrayscale, 1, 16}, {"16-bit RGB", kModeRGB, 3, 16},
      {"tall RGB", kModeRGB, 3, 8, 307},      {"tall grey and a mask", kModeGrayscale, 2, 8, 307},
      {"tall 16-bit RGB", kModeRGB, 3, 16, 307},
  };
  uint32_t seed = 1;
  for (const Case& c : cases)
    for (bool little : {true, false})
      for (bool lzw : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (little ? " II" : " MM") + (lzw ? " LZW" : ""));
        TImageDocument* source = NoiseDocument(c.mode, c.channels, c.height, 131, c.depth, seed++);
        source->SetResolution(150 << 16);
        TIFFWriteParameters parameters;
        parameters.littleEndian = little;
        parameters.useLZW = lzw;
        const Bytes file = Write(*source, parameters);
        TImageDocument* copy = nullptr;
        ASSERT_EQ(Read(file, copy), 1);
        EXPECT_EQ(copy->Mode(), c.mode);
        EXPECT_EQ(copy->Depth(), c.depth);
        EXPECT_EQ(copy->GetStoredChannelCount(), c.channels);
        EXPECT_EQ(copy->Resolution(), 150 << 16);
        for (int16_t i = 0; i < c.channels; ++i) EXPECT_EQ(Pixels(*copy, i), Pixels(*source, i)) << "channel " << i;
        if (c.mode == kModeIndexed) {
          EXPECT_EQ(copy->ColorTable(), source->ColorTable());
        }
      }
}

// The pixels of an uncompressed file are the channels interleaved, each
// sample in the file's byte order, the inks of CMYK inverted (the channels
// past them not), a and b of Lab signed; and the reader takes them back
// into the channels. Widths past a tile and heights past a band.
TEST_F(TIFFFormatTest, UncompressedPixelsAreTheChannelsInterleaved) {
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
    int32_t height, width;
  };
  const Case cases[] = {
      {"grey and a mask", kModeGrayscale, 2, 8, 70, 300}, {"RGB", kModeRGB, 3, 8, 307, 300},
      {"RGB narrow", kModeRGB, 3, 8, 40, 7},              {"RGB and two masks", kModeRGB, 5, 8, 307, 131},
      {"RGB and a mask", kModeRGB, 4, 8, 307, 300},       {"CMYK", kModeCMYK, 4, 8, 307, 300},
      {"CMYK and a mask", kModeCMYK, 5, 8, 100, 131},     {"Lab", kModeLab, 3, 8, 307, 131},
      {"16-bit RGB", kModeRGB, 3, 16, 307, 131},          {"16-bit grey and a mask", kModeGrayscale, 2, 16, 70, 131},
  };
  uint32_t seed = 40;
  for (const Case& c : cases)
    for (bool little : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (little ? " II" : " MM"));
      TImageDocument* source = NoiseDocument(c.mode, c.channels, c.height, c.width, c.depth, seed++);
      TIFFWriteParameters parameters;
      parameters.littleEndian = little;
      const Bytes file = Write(*source, parameters);
      const auto tags = ParseTIFF(file);
      ASSERT_EQ(tags.at(273).values.size(), 1u);
      const size_t sampleBytes = size_t(c.depth / 8), pixels = size_t(c.width) * size_t(c.height);
      std::vector<Samples> planes;
      for (int16_t k = 0; k < c.channels; ++k) planes.push_back(Pixels(*source, k));
      Bytes expected;
      for (size_t i = 0; i < pixels; ++i)
        for (size_t k = 0; k < size_t(c.channels); ++k)
          for (size_t b = 0; b < sampleBytes; ++b) {
            // The planes hold the high byte first.
            uint8_t value = planes[k][i * sampleBytes + (little ? sampleBytes - 1 - b : b)];
            if (c.mode == kModeCMYK && k < 4) value = uint8_t(~value);
            if (c.mode == kModeLab && k > 0) value = uint8_t(value ^ 0x80);
            expected.push_back(value);
          }
      const size_t at = tags.at(273).values[0];
      EXPECT_EQ(tags.at(279).values, std::vector<uint32_t>{uint32_t(expected.size())});
      ASSERT_GE(file.size(), at + expected.size());
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + ptrdiff_t(at)));
      if (c.mode == kModeCMYK || c.mode == kModeLab) continue;
      TImageDocument* copy = nullptr;
      ASSERT_EQ(Read(file, copy), 1);
      for (int16_t k = 0; k < c.channels; ++k) EXPECT_EQ(Pixels(*copy, k), planes[size_t(k)]) << "channel " << k;
    }
}

// Tall files read in bands: separate planes, chunky strips in any order,
// and a damaged strip in a late band.
TEST_F(TIFFFormatTest, TallFilesReadInBands) {
  // Separate planes in strips of 50 rows, white is zero.
  constexpr uint32_t kWidth = 131, kHeight = 307, kRows = 50, kStrips = (kHeight + kRows - 1) / kRows;
  std::vector<uint32_t> offsets, counts;
  Bytes data;
  std::mt19937 random(9);
  for (uint32_t plane = 0; plane < 2; ++plane)
    for (uint32_t strip = 0; strip < kStrips; ++strip) {
      offsets.push_back(kDataAt + uint32_t(data.size()));
      counts.push_back(std::min(kRows, kHeight - strip * kRows) * kWidth);
      for (uint32_t i = 0; i < counts.back(); ++i) data.push_back(uint8_t(random()));
    }
  const std::vector<Tag> separate = {{256, 3, {kWidth}}, {257, 3, {kHeight}}, {258, 3, {8, 8}}, {262, 3, {0}},
                                     {273, 4, offsets},  {277, 3, {2}},       {278, 3, {kRows}}, {279, 4, counts},
                                     {284, 3, {2}},      {338, 3, {0}}};
  TImageDocument* document = nullptr;
  ASSERT_EQ(Read(BuildTIFF(true, separate, data), document), 1);
  for (int16_t plane = 0; plane < 2; ++plane) {
    Bytes expected(data.begin() + plane * kWidth * kHeight, data.begin() + (plane + 1) * kWidth * kHeight);
    for (uint8_t& b : expected) b = uint8_t(~b);
    EXPECT_EQ(Pixels(*document, plane), expected) << "plane " << plane;
  }

  // Chunky strips of 7 rows stored last first, with a gap after each: every
  // row read from its own strip, rows of one strip read together.
  {
    constexpr uint32_t kStripRows = 7, kChunky = (kHeight + kStripRows - 1) / kStripRows;
    std::vector<uint32_t> stripOffsets(kChunky), stripCounts(kChunky);
    Bytes pixels(size_t(kWidth) * kHeight * 3), stored;
    for (uint8_t& b : pixels) b = uint8_t(random());
    for (uint32_t strip = kChunky; strip-- > 0;) {
      const uint32_t rows = std::min(kStripRows, kHeight - strip * kStripRows);
      stripOffsets[strip] = kDataAt + uint32_t(stored.size());
      stripCounts[strip] = rows * kWidth * 3;
      const auto from = pixels.begin() + ptrdiff_t(size_t(strip) * kStripRows * kWidth * 3);
      stored.insert(stored.end(), from, from + ptrdiff_t(stripCounts[strip]));
      stored.insert(stored.end(), 5, 0xEE);
    }
    const std::vector<Tag> chunky = {{256, 3, {kWidth}}, {257, 3, {kHeight}}, {258, 3, {8, 8, 8}},
                                     {262, 3, {2}},      {273, 4, stripOffsets}, {277, 3, {3}},
                                     {278, 3, {kStripRows}}, {279, 4, stripCounts}};
    ASSERT_EQ(Read(BuildTIFF(false, chunky, stored), document), 1);
    for (int16_t c = 0; c < 3; ++c) {
      Bytes expected;
      for (size_t i = size_t(c); i < pixels.size(); i += 3) expected.push_back(pixels[i]);
      EXPECT_EQ(Pixels(*document, c), expected) << "channel " << c;
    }
  }

  // A damaged strip in the last band fails the read.
  TIFFWriteParameters lzw;
  lzw.useLZW = true;
  Bytes file = Write(*NoiseDocument(kModeRGB, 3, 307, 131, 8, 3), lzw);
  const auto tags = ParseTIFF(file);
  ASSERT_GT(tags.at(273).values.size(), 10u);
  const uint32_t last = tags.at(273).values.back();
  std::fill(file.begin() + last, file.begin() + last + tags.at(279).values.back(), 0xFF);
  EXPECT_EQ(Read(file, document), kTIFFDamagedError);

  // Failures raised inside the strip jobs, on whatever thread decodes the
  // strip, reach the reader's caller: a replacement decoder that raises on
  // the damaged strip, and no decoder installed at all.
  static const file::DecompressTIFFStrip::Routine decoder = file::DecompressTIFFStrip::Current();
  ASSERT_NE(decoder, nullptr);
  const auto raising = +[](const uint8_t* data, uint8_t* pixels, int32_t count, int32_t rows, int32_t width,
                           int16_t compression, int16_t predictor, int16_t photometric, int16_t planar,
                           int16_t bits, int16_t channels, uint8_t* work) -> int16_t {
    if (decoder(data, pixels, count, rows, width, compression, predictor, photometric, planar, bits, channels,
                work) != kStripDecoded)
      RaiseFailure(kTIFFDamagedError, 0);
    return kStripDecoded;
  };
  file::DecompressTIFFStrip::Install(raising);
  EXPECT_EQ(Read(file, document), kTIFFDamagedError);
  file::DecompressTIFFStrip::Uninstall();
  EXPECT_EQ(Read(file, document), kUnimplemented);
  InstallTIFFStripRoutines();
}

TEST_F(TIFFFormatTest, WriterDirectory) {
  TIFFWriteParameters lzw;
  lzw.useLZW = true;
  {
    // One row of 9000 bytes: a strip per row, and a pad after odd strips
    // that the byte counts leave out.
    TImageDocument* wide = NoiseDocument(kModeGrayscale, 1, 3, 9000, 8, 7);
    const Bytes file = Write(*wide, lzw);
    auto tags = ParseTIFF(file);
    EXPECT_EQ(tags[278].values, std::vector<uint32_t>{1});
    ASSERT_EQ(tags[273].values.size(), 3u);
    for (size_t i = 0; i + 1 < 3; ++i) {
      const uint32_t end = tags[273].values[i] + tags[279].values[i];
      EXPECT_EQ(tags[273].values[i + 1], end + (end % 2));
    }
    EXPECT_EQ(tags[317].values, std::vector<uint32_t>{2});
  }
  {
    // Grey and a mask, 300 pixels per inch.
    TImageDocument* grey = NoiseDocument(kModeGrayscale, 2, 4, 4, 8, 8);
    grey->SetResolution(300 << 16);
    auto tags = ParseTIFF(Write(*grey, {}));
    EXPECT_EQ(tags[277].values, std::vector<uint32_t>{2});
    EXPECT_EQ(tags[284].values, std::vector<uint32_t>{1});
    EXPECT_EQ(tags[338].values, std::vector<uint32_t>{0});
    EXPECT_EQ(tags[282].values, (std::vector<uint32_t>{3000000, 10000}));
    EXPECT_EQ(tags[296].values, std::vector<uint32_t>{2});
    EXPECT_EQ(tags.count(317), 0u);
    // The single uncompressed strip starts where the values end.
    EXPECT_EQ(tags[279].values, std::vector<uint32_t>{32});
    grey->SetResolutionUnit(2);
    tags = ParseTIFF(Write(*grey, {}));
    EXPECT_EQ(tags[282].values, (std::vector<uint32_t>{1181102, 10000}));
    EXPECT_EQ(tags[296].values, std::vector<uint32_t>{3});
  }
  {
    // A bitmap writes no predictor even with LZW; one strip keeps its offset
    // and byte count in the entries.
    TImageDocument* bitmap = NoiseDocument(kModeBitmap, 1, 10, 10, 1, 9);
    const Bytes file = Write(*bitmap, lzw);
    auto tags = ParseTIFF(file);
    EXPECT_EQ(tags[258].values, std::vector<uint32_t>{1});
    EXPECT_EQ(tags[262].values, std::vector<uint32_t>{0});
    EXPECT_EQ(tags.count(317), 0u);
    EXPECT_EQ(tags[273].count, 1u);
    EXPECT_EQ(tags[273].field, file.size() - tags[279].field - (tags[279].field % 2));
  }
  {
    TImageDocument* indexed = NoiseDocument(kModeIndexed, 1, 5, 5, 8, 10);
    auto tags = ParseTIFF(Write(*indexed, lzw));
    EXPECT_EQ(tags[317].values, std::vector<uint32_t>{1});
    ASSERT_EQ(tags[320].values.size(), 768u);
    for (size_t i : {size_t(0), size_t(255), size_t(256), size_t(767)})
      EXPECT_EQ(tags[320].values[i], indexed->ColorTable()[i] * 257u);
  }
  {
    // CMYK: the ink range complemented, the second byte first; Lab: signed a and b.
    TImageDocument* cmyk = NoiseDocument(kModeCMYK, 4, 2, 2, 8, 11);
    cmyk->GrayRange() = TGrayRange{10, 240};
    const Bytes file = Write(*cmyk, {});
    auto tags = ParseTIFF(file);
    EXPECT_EQ(tags[262].values, std::vector<uint32_t>{5});
    EXPECT_EQ(tags[336].values, (std::vector<uint32_t>{15, 245}));
    EXPECT_EQ(file[tags[273].values[0]], uint8_t(~Pixels(*cmyk, 0)[0]));
    TImageDocument* lab = NoiseDocument(kModeLab, 3, 2, 2, 8, 12);
    const Bytes labFile = Write(*lab, {});
    EXPECT_EQ(ParseTIFF(labFile)[262].values, std::vector<uint32_t>{8});
    const uint32_t data = ParseTIFF(labFile)[273].values[0];
    EXPECT_EQ(labFile[data], Pixels(*lab, 0)[0]);
    EXPECT_EQ(labFile[data + 1], uint8_t(Pixels(*lab, 1)[0] - 128));
  }
}

// A greyscale file of 4 x 3 pixels, one row per strip.
std::vector<Tag> GreyTags(uint32_t strips = 3) {
  std::vector<uint32_t> offsets, counts;
  for (uint32_t i = 0; i < strips; ++i) {
    offsets.push_back(kDataAt + 4 * i);
    counts.push_back(4);
  }
  // RowsPerStrip comes before ImageLength in the file.
  return {{278, 3, {1}}, {256, 3, {4}}, {257, 4, {3}}, {258, 3, {8}}, {262, 3, {1}},
          {273, 4, offsets}, {279, 4, counts}};
}
const Bytes kGreyPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

std::vector<Tag> With(std::vector<Tag> tags, const Tag& tag) {
  for (Tag& t : tags)
    if (t.tag == tag.tag) {
      t = tag;
      return tags;
    }
  tags.push_back(tag);
  return tags;
}
std::vector<Tag> Without(std::vector<Tag> tags, uint16_t tag) {
  std::erase_if(tags, [&](const Tag& t) { return t.tag == tag; });
  return tags;
}

TEST_F(TIFFFormatTest, ReaderTagsAndGeometry) {
  TImageDocument* document = nullptr;
  // Entries are taken in tag order; surplus offsets are ignored.
  for (bool little : {true, false}) {
    ASSERT_EQ(Read(BuildTIFF(little, GreyTags(4), kGreyPixels), document), 1);
    EXPECT_EQ(Pixels(*document, 0), kGreyPixels);
  }
  // RowsPerStrip 0 and above the height both mean one strip.
  for (uint32_t rows : {0u, 99u}) {
    auto tags = With(With(GreyTags(), {278, 3, {rows}}), {273, 4, {kDataAt}});
    ASSERT_EQ(Read(BuildTIFF(true, With(tags, {279, 4, {12}}), kGreyPixels), document), 1) << rows;
    EXPECT_EQ(Pixels(*document, 0), kGreyPixels);
  }
  // White is zero: greyscale samples are inverted.
  ASSERT_EQ(Read(BuildTIFF(true, With(GreyTags(), {262, 3, {0}}), kGreyPixels), document), 1);
  EXPECT_EQ(Pixels(*document, 0)[0], 254);
  // A TIFF section inside a DOS EPS file.
  Bytes eps = {0xC5, 0xD0, 0xD3, 0xC6};
  eps.resize(30, 0);
  eps[20] = 30;
  const Bytes inner = BuildTIFF(true, With(With(GreyTags(1), {278, 3, {3}}), {279, 4, {12}}), kGreyPixels);
  eps.insert(eps.end(), inner.begin(), inner.end());
  ASSERT_EQ(Read(eps, document), 1);
  EXPECT_EQ(Pixels(*document, 0), kGreyPixels);
}

TEST_F(TIFFFormatTest, Resolution) {
  struct Case {
    uint32_t unit, numerator, denominator;
    int32_t resolution;
    int16_t displayUnit;
  };
  const Case cases[] = {
      {2, 300, 1, 300 << 16, 1},  {3, 300, 1, 762 << 16, 2}, {1, 300, 1, 72 << 16, 1},
      {2, 1, 2, 72 << 16, 1},     {2, 10000, 1, 72 << 16, 1}, {2, 5, 0, 72 << 16, 1},
      {2, 1441, 2, 47218688, 1},
  };
  for (const Case& c : cases) {
    auto tags = With(With(GreyTags(), {296, 3, {c.unit}}), {282, 5, {c.numerator, c.denominator}});
    TImageDocument* document = nullptr;
    ASSERT_EQ(Read(BuildTIFF(true, tags, kGreyPixels), document), 1);
    EXPECT_EQ(document->Resolution(), c.resolution) << c.unit << " " << c.numerator << "/" << c.denominator;
    EXPECT_EQ(document->ResolutionUnit(), c.displayUnit);
  }
}

TEST_F(TIFFFormatTest, SmallSamplesAndPalettes) {
  auto tags = [](uint32_t bits, uint32_t photometric, uint32_t samples, uint32_t bytes) {
    return std::vector<Tag>{{256, 3, {4}},           {257, 3, {2}}, {258, 3, {bits}}, {262, 3, {photometric}},
                            {273, 4, {kDataAt}},     {277, 3, {samples}}, {279, 4, {bytes}}};
  };
  TImageDocument* document = nullptr;
  // 4-bit grey is scaled by 17; 4-bit palette indices stay as they are.
  ASSERT_EQ(Read(BuildTIFF(false, tags(4, 1, 1, 4), {0x0F, 0x5A, 0x12, 0x34}), document), 1);
  EXPECT_EQ(document->Depth(), 8);
  EXPECT_EQ(Pixels(*document, 0), (Bytes{0, 255, 85, 170, 17, 34, 51, 68}));
  std::vector<uint32_t> eightBitMap(48, 0), wideMap(48, 0);
  for (uint32_t i = 0; i < 16; ++i) {
    eightBitMap[i] = i * 10;
    wideMap[i] = i * 10 * 256 + 255;
  }
  for (const auto& map : {eightBitMap, wideMap}) {
    ASSERT_EQ(Read(BuildTIFF(false, With(tags(4, 3, 1, 4), {320, 3, map}), {0x0F, 0x5A, 0x12, 0x34}), document), 1);
    EXPECT_EQ(document->Mode(), kModeIndexed);
    EXPECT_EQ(Pixels(*document, 0), (Bytes{0, 15, 5, 10, 1, 2, 3, 4}));
    EXPECT_EQ(document->ColorTable()[5], 50);
    EXPECT_EQ(document->ColorTable()[256], 0);
  }
  // One bit: white is zero opens as a bitmap as it stands; black is zero is inverted.
  ASSERT_EQ(Read(BuildTIFF(true, tags(1, 0, 1, 2), {0xA0, 0x50}), document), 1);
  EXPECT_EQ(document->Mode(), kModeBitmap);
  EXPECT_EQ(Pixels(*document, 0), (Bytes{0xA0, 0x50}));
  ASSERT_EQ(Read(BuildTIFF(true, tags(1, 1, 1, 2), {0xA0, 0x50}), document), 1);
  EXPECT_EQ(Pixels(*document, 0), (Bytes{0x50, 0xA0}));
  // Two 1-bit palette samples become one index channel, sample 0 the low bit.
  ASSERT_EQ(Read(BuildTIFF(true, With(tags(1, 3, 2, 2), {320, 3, eightBitMap}), {0x6C, 0x1B}), document), 1);
  EXPECT_EQ(document->GetStoredChannelCount(), 1);
  EXPECT_EQ(Pixels(*document, 0), (Bytes{2, 1, 3, 0, 0, 2, 1, 3}));
}

TEST_F(TIFFFormatTest, Refusals) {
  auto header = [](Bytes file, size_t at, uint8_t value) {
    file[at] = value;
    return file;
  };
  const Bytes grey = BuildTIFF(true, GreyTags(), kGreyPixels);
  struct Case {
    const char* name;
    Bytes file;
    ErrorCode error;
  };
  const Case cases[] = {
      {"byte order", header(grey, 0, 'X'), kTIFFHeaderError},
      {"version", header(grey, 2, 43), kTIFFHeaderError},
      {"no width", BuildTIFF(true, Without(GreyTags(), 256), kGreyPixels), kTIFFMissingTagError},
      {"no offsets", BuildTIFF(true, Without(Without(GreyTags(), 279), 273), kGreyPixels), kTIFFMissingTagError},
      {"too few offsets", BuildTIFF(true, With(GreyTags(2), {278, 3, {1}}), kGreyPixels), kTIFFMissingChunksError},
      {"25 samples", BuildTIFF(true, With(GreyTags(), {277, 3, {25}}), kGreyPixels), kTIFFDamagedError},
      {"12-bit samples", BuildTIFF(true, With(GreyTags(), {258, 3, {12}}), kGreyPixels), kTIFFBitsError},
      {"unequal bits", BuildTIFF(true, With(With(GreyTags(), {258, 3, {8, 4, 8}}), {277, 3, {3}}), kGreyPixels),
       kTIFFBitsError},
      {"fill order 2", BuildTIFF(true, With(GreyTags(), {266, 3, {2}}), kGreyPixels), kTIFFDamagedError},
      {"photometric 6", BuildTIFF(true, With(GreyTags(), {262, 3, {6}}), kGreyPixels), kTIFFModeError},
      {"RGB of one sample", BuildTIFF(true, With(GreyTags(), {262, 3, {2}}), kGreyPixels), kTIFFRGBSamplesError},
      {"extra samples", BuildTIFF(true, With(GreyTags(), {338, 3, {0}}), kGreyPixels), kTIFFExtraSamplesError},
      {"JPEG coding", BuildTIFF(true, With(GreyTags(), {259, 3, {7}}), kGreyPixels), kTIFFCompressionError},
      {"Deflate coding", BuildTIFF(true, With(GreyTags(), {259, 3, {8}}), kGreyPixels), kTIFFCompressionError},
      {"predictor with no coding", BuildTIFF(true, With(GreyTags(), {317, 3, {2}}), kGreyPixels),
       kTIFFCompressionError},
      {"damaged PackBits", BuildTIFF(true, With(GreyTags(), {259, 3, {32773}}), kGreyPixels), kTIFFDamagedError},
      // A byte count that claims more than the file holds.
      {"strip beyond the end",
       BuildTIFF(true,
                 With(With(With(GreyTags(), {259, 3, {32773}}), {273, 4, {kDataAt, kDataAt + 5, kDataAt + 10}}),
                      {279, 4, {5, 5, 0x7FFFFFF0}}),
                 {3, 1, 2, 3, 4, 3, 5, 6, 7, 8, 3, 9, 10, 11, 12}),
       kTIFFDamagedError},
      {"offset beyond the end",
       BuildTIFF(true, With(With(GreyTags(), {259, 3, {5}}), {273, 4, {0x70000000, kDataAt, kDataAt}}),
                 kGreyPixels),
       kTIFFDamagedError},
  };
  for (const Case& c : cases) {
    TImageDocument* document = nullptr;
    EXPECT_EQ(Read(c.file, document), c.error) << c.name;
  }
  EXPECT_TRUE(alerts_.empty());

  // CMYK and Lab: alert 3150 and a silent failure, however well formed.
  for (uint32_t photometric : {5u, 8u}) {
    const uint32_t samples = photometric == 5 ? 4 : 3;
    auto tags = With(With(GreyTags(), {262, 3, {photometric}}), {277, 3, {samples}});
    TImageDocument* document = nullptr;
    EXPECT_EQ(Read(BuildTIFF(true, tags, Bytes(48, 0)), document), kNoErr);
  }
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kTIFFColourModeAlert, kTIFFColourModeAlert}));
}

TEST_F(TIFFFormatTest, CaptionAndFileInformation) {
  TImageDocument* source = NoiseDocument(kModeGrayscale, 1, 5, 7, 8, 3);
  TIFFWriteParameters parameters;
  {
    SCOPED_TRACE("a document without file information writes neither tag");
    const auto tags = ParseTIFF(Write(*source, parameters));
    EXPECT_EQ(tags.count(270) + tags.count(33723), 0u);
    source->ExchangeFileInfo(std::make_unique<TFileInfo>());
    EXPECT_EQ(ParseTIFF(Write(*source, parameters)).count(33723), 0u) << "nor an empty record";
  }
  TFileInfo& info = *source->FileInfo();
  info.caption = Bytes{'H', 'i', '!'};
  info.keywords = TFileInfo::TextList{CountedString("k")};
  const Bytes iptc = FileInfoBytes(info);
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    parameters.littleEndian = little;
    const Bytes file = Write(*source, parameters);
    const auto tags = ParseTIFF(file);
    ASSERT_EQ(tags.count(270), 1u);
    EXPECT_EQ(tags.at(270).type, 2);
    EXPECT_EQ(tags.at(270).values, (std::vector<uint32_t>{'H', 'i', '!', 0}));
    ASSERT_EQ(tags.count(33723), 1u);
    const ParsedTag& tag = tags.at(33723);
    EXPECT_EQ(tag.type, 4);
    // The datasets stand as they are, whatever the byte order, padded to 4.
    ASSERT_EQ(tag.count, (iptc.size() + 3) / 4);
    const Bytes stored(file.begin() + tag.field, file.begin() + tag.field + tag.count * 4);
    Bytes padded = iptc;
    padded.resize(tag.count * 4, 0);
    EXPECT_EQ(stored, padded);
    TImageDocument* copy = nullptr;
    ASSERT_EQ(Read(file, copy), 1);
    EXPECT_TRUE(RecordsEqual(copy->FileInfo(), &info));
  }

  // A long description is cut to 2000 characters; the IPTC record carries
  // the whole caption.
  info.caption = Bytes(2500, 'x');
  info.keywords.reset();
  Bytes longCaption = Write(*source, parameters);
  TImageDocument* copy = nullptr;
  ASSERT_EQ(Read(longCaption, copy), 1);
  ASSERT_NE(copy->FileInfo(), nullptr);
  EXPECT_EQ(copy->FileInfo()->caption->size(), 2500u);
  const size_t directory = ParseTIFF(longCaption).size();
  for (size_t k = 0; k < directory; ++k) {
    const size_t entry = 8 + 2 + 12 * k;
    if (longCaption[entry] == 0x83 && longCaption[entry + 1] == 0xBB) longCaption[entry] = 0xFE;  // no IPTC
  }
  ASSERT_EQ(Read(longCaption, copy), 1);
  ASSERT_NE(copy->FileInfo(), nullptr);
  EXPECT_EQ(copy->FileInfo()->caption->size(), 2000u);

  const Tag description{270, 2, {'a', 'b', 'c', 0}};
  const Tag headline{33723, 4, {0x1C026900, 0x03616263}};  // 2:105 "abc", big-endian
  struct Case {
    const char* what;
    std::vector<Tag> tags;
    bool record;
    std::string caption;
    std::string headline;
  } cases[] = {
      {"a description", {description}, true, "abc", ""},
      {"a description of one character is ignored", {{270, 2, {0}}}, false, "", ""},
      {"a description that is not text is ignored", {{270, 1, {'a', 'b', 0}}}, false, "", ""},
      {"the IPTC record replaces the description's", {description, headline}, true, "-", "abc"},
      {"IPTC data of type BYTE", {{33723, 1, {0x1C, 2, 105, 0, 1, 'z'}}}, true, "-", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Tag> tags = GreyTags();
    for (const Tag& t : c.tags) tags = With(tags, t);
    ASSERT_EQ(Read(BuildTIFF(false, tags, kGreyPixels), copy), 1);
    EXPECT_EQ(Pixels(*copy, 0), kGreyPixels);
    ASSERT_EQ(copy->FileInfo() != nullptr, c.record);
    if (!c.record) continue;
    const TFileInfo& read = *copy->FileInfo();
    EXPECT_EQ(read.caption ? std::string(read.caption->begin(), read.caption->end()) : "-", c.caption);
    EXPECT_EQ(read.headline, c.headline);
  }
  // IPTC data said to reach far beyond the end of the file is passed over
  // before anything is allocated.
  for (uint16_t type : {uint16_t(1), uint16_t(4), uint16_t(12)}) {
    std::vector<Tag> tags = With(GreyTags(), {33723, 4, {0x1C026900, 0x03616263}});
    Bytes file = BuildTIFF(false, tags, kGreyPixels);
    const size_t entry = 10 + 12 * (tags.size() - 1);
    Put(file, entry + 2, type, 2, false);
    Put(file, entry + 4, 0x7FFFFFFF, 4, false);
    ASSERT_EQ(Read(file, copy), 1) << type;
    EXPECT_EQ(copy->FileInfo(), nullptr);
    EXPECT_EQ(Pixels(*copy, 0), kGreyPixels);
  }
}

}  // namespace
