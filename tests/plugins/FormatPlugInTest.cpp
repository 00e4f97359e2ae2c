// The BMP format module as a format of the registry: what it says of itself
// from its property list, documents of each mode written and read back
// exactly through its selectors, and damaged files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FileFormatRegistry.h"
#include "formats/NativeFormat.h"
#include "tests/plugins/FormatPlugInFixture.h"

namespace {

TEST_F(FormatPlugInTest, AnswersFromItsProperties) {
  CountedString name;
  format_.GetName(name);
  EXPECT_EQ(name.ToString(), "BMP");
  format_.GetSecondName(name);
  EXPECT_EQ(name.ToString(), "BMP");  // no category: the name
  EXPECT_TRUE(format_.CanRead());
  EXPECT_TRUE(format_.CanWrite());
  EXPECT_EQ(format_.GetFileType(), FourCC("BMP "));
  EXPECT_EQ(format_.CountExtensions(), 4);
  EXPECT_TRUE(format_.GetExtension(1) == TFileExtension("DIB"));
  EXPECT_TRUE(format_.GetExtension(3) == TFileExtension("BMP"));
  EXPECT_TRUE(format_.GetExtension(9) == TFileExtension("BMP"));
  EXPECT_TRUE(format_.AcceptsExtension(TFileExtension("RLE")));
  EXPECT_FALSE(format_.AcceptsExtension(TFileExtension("JPG")));
  EXPECT_TRUE(format_.HasExtension(TFileExtension("BMP")));
  EXPECT_FALSE(format_.HasExtension(TFileExtension("DIB")));
  auto copy = format_.NewInstance();
  copy->CopySettingsFrom(format_);
  copy->GetName(name);
  EXPECT_EQ(name.ToString(), "BMP");
}

// The registry's build puts the module's format among the others, found by
// its extension.
TEST_F(FormatPlugInTest, JoinsTheRegistryInItsSortedPlace) {
  TFileFormatRegistry registry(std::make_unique<TNativeFormat>(TNativeFormat::Kind::kProduct),
                               std::make_unique<TNativeFormat>(TNativeFormat::Kind::kProfessional));
  RegisterFormatPlugIns(registry, *list_);
  registry.NumberFormats();
  ASSERT_EQ(registry.Count(), 3);
  const int16_t index = registry.FindByName(CountedString("BMP"));
  ASSERT_EQ(index, 2);
  EXPECT_TRUE(registry.Get(index)->AcceptsExtension(TFileExtension("BMP")));
}

struct RoundTrip {
  const char* name;
  ImageMode mode;
  int16_t channels;
  int maximum;  // samples below it
  int bits;     // written at
  bool greyHead = false;  // the first sixteen colours of the table are greys
};

TEST_F(FormatPlugInTest, DocumentsOfEachModeComeBackExactly) {
  const RoundTrip cases[] = {
      {"rgb.bmp", kModeRGB, 3, 256, 24},
      {"grey.bmp", kModeGrayscale, 1, 256, 8},
      {"indexed.bmp", kModeIndexed, 1, 256, 8},
      {"sixteen.bmp", kModeIndexed, 1, 16, 4},
      // Sixteen greys in four bits would open as a greyscale image.
      {"sixteen-greys.bmp", kModeIndexed, 1, 16, 8, true},
  };
  constexpr int32_t width = 37, height = 23;  // rows of odd length
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels(size_t(width * height * c.channels));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 37 + i / 11) % size_t(c.maximum));
    TImageDocument* document = Filled(c.mode, c.channels, width, height, pixels, 150 << 16);
    for (int i = 0; i < 768; ++i) document->ColorTable()[size_t(i)] = uint8_t(i * 7 + i / 256 * 50);
    if (c.greyHead)
      for (int i = 0; i < 16; ++i)
        for (int plane = 0; plane < 3; ++plane) document->ColorTable()[size_t(plane * 256 + i)] = uint8_t(i * 17);
    ASSERT_FALSE(Save(document, c.name).raised);
    const std::vector<uint8_t> file = Get(c.name);
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file[28], c.bits);

    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(c.name, read);
    ASSERT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(read->Mode(), c.mode);
    EXPECT_EQ(read->BoundsRef().Size().v, height);
    EXPECT_EQ(read->BoundsRef().Size().h, width);
    EXPECT_NEAR(read->Resolution() / 65536.0, 150.0, 0.05);  // stored per metre
    EXPECT_EQ(Interleaved(*read), pixels);
    if (c.mode == kModeIndexed)
      for (int i = 0; i < (c.bits == 4 ? 16 : 256) * 3; i += 3) {
        ASSERT_EQ(read->ColorTable()[size_t(i / 3)], document->ColorTable()[size_t(i / 3)]);
        ASSERT_EQ(read->ColorTable()[size_t(256 + i / 3)], document->ColorTable()[size_t(256 + i / 3)]);
      }
  }
}

TEST_F(FormatPlugInTest, DamagedFilesAreRefusedWithoutAnImage) {
  TImageDocument* document = Filled(kModeRGB, 3, 4, 4, std::vector<uint8_t>(48, 9));
  ASSERT_FALSE(Save(document, "good.bmp").raised);
  const std::vector<uint8_t> good = Get("good.bmp");
  std::vector<uint8_t> cut(good.begin(), good.begin() + 60);
  std::vector<uint8_t> huge = good;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width
  std::vector<uint8_t> depth = good;
  depth[28] = 7;
  for (const auto& [name, bytes] : {std::pair{"cut.bmp", cut}, {"huge.bmp", huge}, {"depth.bmp", depth}}) {
    SCOPED_TRACE(name);
    Put(name, bytes);
    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(name, read);
    EXPECT_TRUE(caught.raised);
    EXPECT_NE(caught.error, 0);
  }
}

// An 8 x 4 run-length BMP (RLE8, or RLE4 with two indices a byte): row r
// from the bottom is index r + 1 throughout; each row ends with an end of
// line, the file with the end mark.
std::vector<uint8_t> RunLengthBMP(bool four, bool endMark = true) {
  std::vector<uint8_t> data;
  for (uint8_t r = 0; r < 4; ++r) {
    const uint8_t index = uint8_t(r + 1);
    data.insert(data.end(), {8, four ? uint8_t(index << 4 | index) : index, 0, 0});
  }
  if (endMark) data.insert(data.end(), {0, 1});
  const uint32_t colours = four ? 16 : 256, offset = 54 + 4 * colours;
  std::vector<uint8_t> file(offset, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, uint32_t(offset + data.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, 8);
  put32(22, 4);
  file[26] = 1;
  file[28] = four ? 4 : 8;
  put32(30, four ? 2 : 1);
  put32(34, uint32_t(data.size()));
  for (uint32_t i = 0; i < colours; ++i) file[54 + 4 * i + 1] = uint8_t(i * 10);  // green
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST_F(FormatPlugInTest, RunLengthFilesCutShortAreRefusedNotFilledIn) {
  for (const bool four : {false, true}) {
    SCOPED_TRACE(four ? "RLE4" : "RLE8");
    const std::vector<uint8_t> whole = RunLengthBMP(four);
    std::vector<uint8_t> rows;
    for (int r = 3; r >= 0; --r) rows.insert(rows.end(), 8, uint8_t(r + 1));
    // Whole, and whole without the end mark: every row is there.
    for (const auto& bytes : {whole, RunLengthBMP(four, false)}) {
      Put("whole.bmp", bytes);
      TImageDocument* read = nullptr;
      const CaughtFailure caught = Open("whole.bmp", read);
      ASSERT_FALSE(caught.raised) << caught.error;
      EXPECT_EQ(Interleaved(*read), rows);
    }
    // Cut inside the second row's run, after its run, and before any data.
    const size_t dataAt = whole.size() - 18;
    for (const size_t keep : {dataAt + 5, dataAt + 8, dataAt}) {
      SCOPED_TRACE(keep - dataAt);
      Put("cut.bmp", std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(keep)));
      TImageDocument* read = nullptr;
      const CaughtFailure caught = Open("cut.bmp", read);
      EXPECT_TRUE(caught.raised);
      EXPECT_NE(caught.error, 0);
    }
  }
}

// The estimate sequence fills the format's data estimates from what the
// module answers.
TEST_F(FormatPlugInTest, EstimatesComeFromTheModule) {
  TImageDocument* document = Filled(kModeRGB, 3, 10, 7, std::vector<uint8_t>(210, 5));
  // The document's own resources, which a BMP file cannot keep: save anyway.
  GetEngineServiceHooks().showAlertChecked = [](int16_t) { return 1; };
  const CaughtFailure caught = CatchAnyFailure([&] { format_.EstimateWriteSize(document); });
  ASSERT_FALSE(caught.raised) << caught.error;
  // 14 + 40 + 1024 header bytes at most, and rows of 32 bytes.
  EXPECT_EQ(format_.DataMaximum(), 14 + 40 + 1024 + 32 * 7);
  EXPECT_EQ(format_.DataMinimum(), format_.DataMaximum() / 2);
}

}  // namespace
