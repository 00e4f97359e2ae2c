// The JPEG format: its claims and settings, the quality it keeps in files and
// in the preference unit "JPEG", and the image resources of its markers.
#include <gtest/gtest.h>

#include "formats/FileFormatRegistry.h"
#include "formats/FormatsStartup.h"
#include "formats/JPEGFormat.h"
#include "framework/documents/FileFormatServices.h"
#include "jpeg/JPEGWriter.h"
#include "tests/color/StreamBytes.h"
#include "tests/formats/ResourceBytes.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"

namespace {

// Makes Bind callable from the tests, so the header and resources can be read from an open file
// without going through ReadFile and a document.
class JPEGFormatProbe : public TJPEGFormat {
 public:
  using TFileFormat::Bind;
};

// A small JPEG whose markers carry these image resources.
std::vector<uint8_t> JPEGWithResources(const std::vector<uint8_t>& resources) {
  MemoryByteSink sink;
  TJPEGWriter writer(sink);
  // The resources have to be handed over before WriteImage, since the markers carrying them
  // precede the pixel data in the file.
  writer.SetImageResources(resources);
  JPEGWriteRequest request;
  request.width = 16;
  request.height = 8;
  request.colours = 1;
  request.colourOption = 2;
  std::vector<uint8_t> pixels(16 * 8, 77);
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in a
  // function that returns one. The calls depend on their order: image header, 16 * 8 one-byte
  // pixels, end.
  EXPECT_FALSE(CatchAnyFailure([&] {
                 writer.WriteImage(request, false);
                 writer.WritePixels(pixels.data(), pixels.size());
                 writer.Finish();
               }).raised);
  return sink.Data();
}

TEST(JPEGFormatTest, ClaimsSettingsAndTheRegistry) {
  TJPEGFormat format;
  EXPECT_TRUE(format.AcceptsTypeAndCreator(FourCC("JPEG"), 0));
  EXPECT_TRUE(format.AcceptsTypeAndCreator(FourCC("JFIF"), FourCC("abcd")));
  EXPECT_FALSE(format.AcceptsTypeAndCreator(FourCC("TIFF"), 0));
  EXPECT_TRUE(format.HasExtension(TFileExtension("JPG")));
  EXPECT_TRUE(format.ResourcesInline());
  EXPECT_EQ(format.GetFileType(), FourCC("JPEG"));
  EXPECT_EQ(format.Quality(), 2);
  format.SetQuality(5);
  std::unique_ptr<TFileFormat> copy = format.Duplicate();
  EXPECT_EQ(static_cast<TJPEGFormat&>(*copy).Quality(), 5);

  BuildFileFormatRegistry();
  TFileFormatRegistry* registry = GetFileFormatRegistry();
  ASSERT_NE(registry, nullptr);
  // Stays -1 when the search finds no match, which the ASSERT below turns into a failure before
  // the index is used.
  int16_t jpeg = -1;
  for (int16_t i = 2; i < registry->Count(); ++i)
    if (registry->Get(i) == RegisteredJPEGFormat()) jpeg = i;
  ASSERT_GE(jpeg, 2);
  TempDrive drive{'Q'};
  // The start marker and the JFIF marker code are followed by plain text, so recognition has to
  // succeed without a decodable image. The space after \xE0 also ends the hex escape.
  drive.WriteHostFile("photo.jpg", "\xFF\xD8\xFF\xE0 not really");
  EXPECT_EQ(IdentifyFileFormat(drive.Path("photo.jpg")).formatIndex, jpeg);
  // Registry, identifier and services are process-wide, so they are put back for later tests;
  // dropping the registry also has to leave no registered JPEG format behind.
  SetFileFormatRegistry(nullptr);
  SetFileFormatIdentifier(nullptr);
  GetFileFormatServices() = FileFormatServices{};
  EXPECT_EQ(RegisteredJPEGFormat(), nullptr);
}

TEST(JPEGFormatTest, QualityTravelsInResource1030AndThePreferenceUnit) {
  struct Case {
    std::vector<uint8_t> block;
    int16_t quality;
  } cases[] = {
      {{0, 4}, 4},
      {{0, 7}, 2},  // out of range: ignored
      {{0xFF, 0xFF}, 2},
      {{3}, 2},  // too short
  };
  for (const Case& c : cases) {
    TJPEGFormat format;
    const auto section = ResourceBlock(kJPEGQualityResource, c.block);
    ASSERT_FALSE(ReadBytesWith(section, [&](TStreamReader& r) {
                   format.ReadImageResources(r, int32_t(section.size()));
                 }).raised);
    // Reading gathers the blocks and this call applies the quality. The format is new for each
    // case, so an ignored block leaves the initial 2.
    format.TakeQualityResource();
    EXPECT_EQ(format.Quality(), c.quality) << int(c.block[0]);
  }
  // Written as two big-endian bytes into the resource buffer.
  TJPEGFormat format;
  format.SetQuality(6);
  format.WriteQualityResource();
  const uint8_t* buffer = HandleData(format.ResourceBuffer());
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + format.ResourceBufferSize()),
            ResourceBlock(kJPEGQualityResource, {0, 6}));

  // The unit reads into the registered format and writes what it holds.
  TJPEGPrefsUnit& unit = JPEGPrefsUnit();
  // The unit reads 4 before this test registers a format, and the format created next has to pick
  // that value up.
  ReadBytesWith(WrittenBytes([](TStreamWriter& w) { w.WriteShort(4); }),
                [&](TStreamReader& r) { unit.ReadBlock(&r); });
  std::unique_ptr<TFileFormat> registered = CreateRegisteredJPEGFormat();
  EXPECT_EQ(RegisteredJPEGFormat()->Quality(), 4);
  RegisteredJPEGFormat()->SetQuality(0);
  // The unit takes its value from the registered format when it writes: SetQuality(0) on the
  // format gives the bytes 0, 0, not the 4 read earlier.
  EXPECT_EQ(WrittenBytes([&](TStreamWriter& w) { unit.WriteBlock(w); }), (std::vector<uint8_t>{0, 0}));
  unit.ReadBlock(nullptr);  // no block: the default
  EXPECT_EQ(RegisteredJPEGFormat()->Quality(), 2);
}

TEST(JPEGFormatTest, HeaderAndResourcesComeFromTheMarkers) {
  const auto resources = Joined({ResourceBlock(1005, {0, 0x2C, 0, 0, 0, 1, 0, 1, 0, 0x2C, 0, 0, 0, 1, 0, 1}),
                                 ResourceBlock(kJPEGQualityResource, {0, 5})});
  TempDrive drive{'Q'};
  const auto bytes = JPEGWithResources(resources);
  drive.WriteHostFile("r.jpg", std::string(bytes.begin(), bytes.end()));
  auto file = NewOpenFileObject(FourCC("JPEG"), 0, true, kResourceUnused, false, false);
  file->SetName(drive.Path("r.jpg"));
  ASSERT_EQ(file->Open(), 0);
  JPEGFormatProbe format;
  format.Bind(nullptr, file.get());
  ASSERT_FALSE(CatchAnyFailure([&] { format.ReadHeaderAndResources(); }).raised);
  EXPECT_EQ(format.CountPendingResources(), 2u);
  format.TakeQualityResource();
  EXPECT_EQ(format.Quality(), 5);
  // Taking the quality block leaves the other one pending, so resource 1005 can still be taken.
  EXPECT_NE(format.TakeResource(kImageResourceSignature, 1005), nullptr);
  file->CloseAll();

  // A damaged section in the markers fails the read with 40486.
  auto damaged = resources;
  // Byte 8 is the top byte of the first block's length, after signature 4, identifier 2 and name
  // 2: 16 becomes 0x7F000010, far past the section's end.
  damaged[8] = 0x7F;
  const auto bad = JPEGWithResources(damaged);
  drive.WriteHostFile("bad.jpg", std::string(bad.begin(), bad.end()));
  // The same file object is renamed and reopened after its close; a second probe keeps blocks
  // gathered by the first out of this read.
  file->SetName(drive.Path("bad.jpg"));
  ASSERT_EQ(file->Open(), 0);
  JPEGFormatProbe refusing;
  refusing.Bind(nullptr, file.get());
  EXPECT_FAILURE(ErrorCode(uint16_t(40486)), refusing.ReadHeaderAndResources());
  file->CloseAll();
}

}  // namespace
