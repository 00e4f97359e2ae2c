// The EPS writer: the header comments each mode and encoding give, the
// image resources as comment lines, the DOS binary header in front of a
// TIFF preview, and DCS saves with their plate files written beside their
// targets and put in place once the save is complete (or not at all).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "formats/TIFFFormat.h"
#include "formats/eps/EPSReader.h"
#include "formats/eps/EPSWriter.h"
#include "framework/documents/DocumentServices.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "toolbox/FileErrors.h"
#include "tests/formats/eps/EPSTestSupport.h"
#include "tests/formats/postscript/PostScriptTestSupport.h"

namespace {

class EPSWriterTest : public EPSDocumentFixture {
 protected:
  uint32_t Long(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  }
  // The header lines up to the first that is not a comment.
  static std::vector<std::string> Comments(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = text.find("%!PS");
    while (at < text.size() && text[at] == '%') {
      const size_t end = text.find_first_of("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = text.find_first_not_of("\r\n", end);
    }
    return lines;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(drive_.Host(name)); }
  size_t CountFiles() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(drive_.Host())) ++n;
    return n;
  }
};

TEST_F(EPSWriterTest, ImageDataCommentAndBoundingBoxesOfEachMode) {
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
    int32_t height, width, resolution;
    uint8_t encoding;
    const char* imageData;
    const char* processColors;
  } cases[] = {
      {"rgb-binary", kModeRGB, 3, 8, 200, 300, 150, kEPSBinaryEncoding,
       "%ImageData: 300 200 8 3 1 300 1 \"beginimage\"", nullptr},
      {"rgb-jpeg", kModeRGB, 3, 8, 200, 300, 150, kEPSJPEGMaximumEncoding,
       "%ImageData: 300 200 8 3 0 1 6 \"beginimage\"", nullptr},
      {"grey-hex", kModeGrayscale, 1, 8, 10, 20, 72, kEPSHexEncoding, "%ImageData: 20 10 8 1 0 20 2 \"beginimage\"",
       "%%DocumentProcessColors: Black"},
      {"grey-jpeg-low", kModeGrayscale, 1, 8, 10, 20, 72, kEPSJPEGLowEncoding,
       "%ImageData: 20 10 8 1 0 1 3 \"beginimage\"", "%%DocumentProcessColors: Black"},
      {"bitmap-17", kModeBitmap, 1, 1, 5, 17, 72, kEPSBinaryEncoding, "%ImageData: 17 5 1 1 0 3 1 \"beginimage\"",
       "%%DocumentProcessColors: Black"},
      // JPEG only for greyscale, RGB and CMYK images: the others go as hexadecimal.
      {"bitmap-jpeg", kModeBitmap, 1, 1, 5, 17, 72, kEPSJPEGMaximumEncoding,
       "%ImageData: 17 5 1 1 0 3 2 \"beginimage\"", "%%DocumentProcessColors: Black"},
      {"indexed-jpeg", kModeIndexed, 1, 8, 10, 20, 72, kEPSJPEGLowEncoding,
       "%ImageData: 20 10 8 3 1 20 2 \"beginimage\"", nullptr},
      {"lab-jpeg", kModeLab, 3, 8, 10, 20, 72, kEPSJPEGLowEncoding, "%ImageData: 20 10 8 2 0 20 2 \"beginimage\"",
       nullptr},
      {"cmyk-binary", kModeCMYK, 4, 8, 10, 20, 72, kEPSBinaryEncoding,
       "%ImageData: 20 10 8 4 1 20 1 \"beginimage\"", "%%DocumentProcessColors: Cyan Magenta Yellow Black"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImageDocument* document = NoiseDocument(c.mode, c.channels, c.height, c.width, c.depth);
    document->SetResolution(c.resolution << 16);
    const std::string name = std::string(c.name) + " photo.eps";
    ASSERT_FALSE(Save(document, Options(kEPSNoPreview, c.encoding), name).raised);
    const std::string text = Text(name);
    const auto lines = Comments(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
    EXPECT_TRUE(Has(lines, "%%Title: " + name));
    EXPECT_TRUE(Has(lines, c.imageData));
    EXPECT_EQ(Has(lines, "%ImageDataLineFeedAware"), c.encoding == kEPSBinaryEncoding);
    if (c.processColors != nullptr) {
      EXPECT_TRUE(Has(lines, c.processColors));
    }
    EXPECT_EQ(text.find("%%CyanPlate:"), std::string::npos);
    if (c.resolution == 150) {
      EXPECT_TRUE(Has(lines, "%%BoundingBox: 0 0 144 96"));
      EXPECT_TRUE(Has(lines, "%%HiResBoundingBox: 0 0 144 96"));
    }
    // The save options travel as resource 1021 in the header.
    EXPECT_NE(text.find("\r\n%BeginTessagraf: "), std::string::npos);
    EXPECT_TRUE(Has(lines, "%EndTessagraf"));
    // Binary and hexadecimal data follow the line "beginimage"; lines end with CR LF.
    EXPECT_NE(text.find("\r\nbeginimage\r"), std::string::npos);
  }
}

TEST_F(EPSWriterTest, HeaderWithoutResourcesAndATitleWithControlCharacters) {
  TImageDocument* document = NoiseDocument(kModeGrayscale, 1, 8, 8);
  MemoryPostScript memory(true);
  EPSWriterRecord record;
  record.document = document;
  record.fileName = "J:\\folder\\bad\x01name\x7f.eps";
  record.heightPoints = 10.25;
  record.widthPoints = 20.5;
  ASSERT_FALSE(CatchAnyFailure([&] { EpsWriteHeader(memory.Out(), record, true); }).raised);
  const auto lines = Comments(memory.Text());
  EXPECT_TRUE(Has(lines, "%%Title: bad?name?.eps"));
  EXPECT_TRUE(Has(lines, "%%BoundingBox: 0 0 21 10"));
  EXPECT_TRUE(Has(lines, "%%HiResBoundingBox: 0 0 20.5 10.25"));
  EXPECT_EQ(memory.Text().find("%BeginTessagraf"), std::string::npos);
  // "%%CreationDate: Wed Jun 30 1993 21:49:08"
  const auto date = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("%%CreationDate: ", 0) == 0; });
  ASSERT_NE(date, lines.end());
  int day = 0, year = 0, h = 0, m = 0, s = 0;
  char weekday[4] = {}, month[4] = {};
  EXPECT_EQ(std::sscanf(date->c_str(), "%%%%CreationDate: %3s %3s %d %d %d:%d:%d", weekday, month, &day, &year, &h, &m,
                        &s),
            7)
      << *date;
  EXPECT_GE(year, 2024);
}

TEST_F(EPSWriterTest, TIFFPreviewBehindTheBinaryHeader) {
  TImageDocument* document = NoiseDocument(kModeRGB, 3, 40, 60);
  ASSERT_FALSE(Save(document, Options(kEPSTIFF8BitPreview, kEPSBinaryEncoding), "preview.eps").raised);
  const auto bytes = Get("preview.eps");
  ASSERT_GT(bytes.size(), 64u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0xC5, 0xD0, 0xD3, 0xC6}));
  EXPECT_EQ(Long(bytes, 12), 0u);
  EXPECT_EQ(Long(bytes, 16), 0u);
  EXPECT_EQ(Long(bytes, 20), 30u);
  EXPECT_EQ(bytes[28], 0xFF);
  EXPECT_EQ(bytes[29], 0xFF);
  EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 34), std::string("II*\0", 4));
  const uint32_t start = Long(bytes, 4), length = Long(bytes, 8);
  EXPECT_EQ(start, 30 + Long(bytes, 24));
  EXPECT_EQ(start + length, bytes.size());
  EXPECT_EQ(std::string(bytes.begin() + start, bytes.begin() + start + 23), "%!PS-Adobe-3.0 EPSF-3.0");

  // The preview opens as an indexed picture; a bitmap document's 8-bit
  // preview is a 1-bit one.
  TImageDocument* opened = nullptr;
  TEPSPreviewFormat previewFormat;
  ASSERT_FALSE(Open("preview.eps", opened, &previewFormat).raised);
  EXPECT_EQ(opened->Mode(), kModeIndexed);
  TImageDocument* bitmap = NoiseDocument(kModeBitmap, 1, 40, 60, 1);
  ASSERT_FALSE(Save(bitmap, Options(kEPSTIFF8BitPreview, kEPSHexEncoding), "bitmap.eps").raised);
  ASSERT_FALSE(Open("bitmap.eps", opened, &previewFormat).raised);
  EXPECT_EQ(opened->Mode(), kModeBitmap);
  // No preview: plain PostScript from the first byte.
  ASSERT_FALSE(Save(document, Options(kEPSNoPreview, kEPSHexEncoding), "plain.eps").raised);
  EXPECT_EQ(Text("plain.eps").rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
  EXPECT_FAILURE(kEPSNoTIFFPreviewError, {
    TImageDocument* none = nullptr;
    const CaughtFailure caught = Open("plain.eps", none, &previewFormat);
    if (caught.raised) RaiseFailure(caught.error, 0);
  });
}

TEST_F(EPSWriterTest, ANewFormatWritesATIFF1BitPreviewAndHexData) {
  TEPSFormat format;
  EXPECT_EQ(format.Options(), EPSOptions{});
  EXPECT_EQ(format.Options().previewKind, kEPSTIFF1BitPreview);
  TImageDocument* document = NoiseDocument(kModeGrayscale, 1, 30, 30);
  ASSERT_FALSE(Save(document, format.Options(), "new.eps").raised);
  const std::string text = Text("new.eps");
  EXPECT_EQ(uint8_t(text[0]), 0xC5);
  EXPECT_NE(text.find("%ImageData: 30 30 8 1 0 30 2 \"beginimage\""), std::string::npos);
  TImageDocument* preview = nullptr;
  TEPSPreviewFormat previewFormat;
  ASSERT_FALSE(Open("new.eps", preview, &previewFormat).raised);
  EXPECT_EQ(preview->Mode(), kModeBitmap);
}

TEST_F(EPSWriterTest, DCSWithAColourCompositeWritesFiveFiles) {
  TImageDocument* document = NoiseDocument(kModeCMYK, 4, 20, 30);
  ASSERT_FALSE(Save(document, Options(kEPSNoPreview, kEPSBinaryEncoding, kEPSDCSColorComposite), "job.eps").raised);
  EXPECT_EQ(CountFiles(), 5u);
  const auto lines = Comments(Text("job.eps"));
  EXPECT_TRUE(Has(lines, "%%CyanPlate: job.1"));
  EXPECT_TRUE(Has(lines, "%%MagentaPlate: job.2"));
  EXPECT_TRUE(Has(lines, "%%YellowPlate: job.3"));
  EXPECT_TRUE(Has(lines, "%%BlackPlate: job.4"));
  // The main file has a composite but no image-data comment; each plate has one.
  EXPECT_NE(Text("job.eps").find("beginimage\r"), std::string::npos);
  for (const std::string& l : lines) EXPECT_NE(l.rfind("%ImageData:", 0), 0u) << l;
  for (int i = 1; i <= 4; ++i) {
    const auto plate = Comments(Text("job." + std::to_string(i)));
    EXPECT_TRUE(Has(plate, "%ImageData: 30 20 8 1 0 30 1 \"beginimage\"")) << i;
    EXPECT_FALSE(Has(plate, "%%DocumentProcessColors: Cyan Magenta Yellow Black")) << i;
    EXPECT_EQ(Text("job." + std::to_string(i)).find("%%BlackPlate"), std::string::npos);
  }

  // Without a composite: the main file holds the header alone.
  ASSERT_FALSE(Save(document, Options(kEPSNoPreview, kEPSHexEncoding, kEPSDCSWithoutComposite), "bare.eps").raised);
  EXPECT_EQ(Text("bare.eps").find("beginimage"), std::string::npos);
  EXPECT_TRUE(Exists("bare.4"));
  // An RGB document has no plates, whatever the options say.
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, 10, 10);
  ASSERT_FALSE(Save(rgb, Options(kEPSNoPreview, kEPSHexEncoding, kEPSDCSColorComposite), "rgb.eps").raised);
  EXPECT_FALSE(Exists("rgb.1"));
}

TEST_F(EPSWriterTest, PlatesAreWrittenBesideAndPutInPlaceOnlyOnceComplete) {
  TImageDocument* document = NoiseDocument(kModeCMYK, 4, 16, 16);
  Put("job.2", {'o', 'l', 'd'});
  // Before the save is complete the old plate stays and the new ones wait
  // under names of their own.
  {
    TEPSFormat format;
    format.SetOptions(Options(kEPSNoPreview, kEPSHexEncoding, kEPSDCSWithoutComposite));
    Put("job.eps", {});
    auto file = File("job.eps", kPermissionReadWrite);
    std::array<std::string, 4> asked;
    GetDocumentServices().runAlert = [&](int16_t alert, const std::array<std::string, 4>& parameters) {
      EXPECT_EQ(alert, 997);
      asked = parameters;
      return 1;
    };
    ASSERT_FALSE(CatchAnyFailure([&] { format.WriteFile(document, file.get()); }).raised);
    file->CloseAll();
    EXPECT_NE(asked[0].find("job.2"), std::string::npos);
    EXPECT_EQ(Text("job.2"), "old");
    EXPECT_FALSE(Exists("job.1"));
    EXPECT_EQ(CountFiles(), 6u);  // the main file, the old plate and four new ones
    ASSERT_FALSE(CatchAnyFailure([&] { format.AfterWrite(); }).raised);
    EXPECT_EQ(CountFiles(), 5u);
    EXPECT_NE(Text("job.2").find("%ImageData:"), std::string::npos);
  }
  // Refused replacing: the silent failure, nothing new beside the file.
  GetDocumentServices().runAlert = [](int16_t, const std::array<std::string, 4>&) { return 2; };
  const CaughtFailure refused = Save(document, Options(kEPSNoPreview, kEPSHexEncoding, kEPSDCSWithoutComposite), "job.eps");
  EXPECT_TRUE(refused.raised);
  EXPECT_EQ(refused.error, 0);
  EXPECT_EQ(CountFiles(), 5u);
  // A full disk while the plates are written: none of them stays, and the
  // failure carries the plates' message.
  GetDocumentServices().runAlert = [](int16_t, const std::array<std::string, 4>&) {
    InjectWriteFault(ERROR_DISK_FULL);
    return 1;
  };
  const std::string before = Text("job.3");
  const CaughtFailure full = Save(document, Options(kEPSNoPreview, kEPSHexEncoding, kEPSDCSWithoutComposite), "job.eps");
  ClearFileFaults();
  EXPECT_TRUE(full.raised);
  EXPECT_NE(full.error, 0);
  EXPECT_EQ(full.message, kEPSPlateWriteMessage);
  EXPECT_EQ(CountFiles(), 5u);
  EXPECT_EQ(Text("job.3"), before);
  // A plate that cannot be put in place: no temporary file is left.
  GetDocumentServices().runAlert = [](int16_t, const std::array<std::string, 4>&) {
    InjectMoveFaultOnce(ERROR_ACCESS_DENIED, 1);
    return 1;
  };
  const CaughtFailure unmoved = Save(document, Options(kEPSNoPreview, kEPSHexEncoding, kEPSDCSWithoutComposite), "job.eps");
  ClearFileFaults();
  GetDocumentServices().runAlert = nullptr;
  EXPECT_TRUE(unmoved.raised);
  EXPECT_EQ(unmoved.message, kEPSPlateWriteMessage);
  EXPECT_EQ(CountFiles(), 5u);
}

// The plates of a DCS save are a set: every target is checked before the
// main file is touched (a write-protected plate or a loop of links stops the
// write), links are followed, and the new set takes the old one's place just
// before the main file takes its own. A failure there, or a save that ends
// before it is complete, leaves the old set whole and nothing beside it.
TEST_F(EPSWriterTest, APlateSetIsReplacedWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  TImageDocument* document = NoiseDocument(kModeCMYK, 4, 16, 16);
  const EPSOptions options = Options(kEPSNoPreview, kEPSHexEncoding, kEPSDCSWithoutComposite);
  GetDocumentServices().runAlert = [](int16_t, const std::array<std::string, 4>&) { return 1; };
  fs::create_directory(drive_.Host("real"));
  auto plate = [](int i) { return "job." + std::to_string(i); };
  auto putOldSet = [&] {
    for (int i = 1; i <= 3; ++i) Put(plate(i), {'o', 'l', 'd', uint8_t('0' + i)});
    Put("real/job.4", {'o', 'l', 'd', '4'});
    if (!fs::is_symlink(drive_.Host("job.4"))) fs::create_symlink("real/job.4", drive_.Host("job.4"));
  };
  auto oldSetWhole = [&] {
    for (int i = 1; i <= 4; ++i)
      if (Text(plate(i)) != "old" + std::to_string(i)) return false;
    // The main file, three plates, the link and the folder.
    return CountFiles() == 6u && fs::is_symlink(drive_.Host("job.4")) &&
           std::distance(fs::directory_iterator(drive_.Host("real")), {}) == 1;
  };
  auto newSet = [&] {
    for (int i = 1; i <= 4; ++i)
      if (Text(plate(i)).find("%ImageData:") == std::string::npos) return false;
    return fs::is_symlink(drive_.Host("job.4"));
  };

  // Targets that may not be replaced stop the write itself.
  const struct {
    const char* name;
    std::function<void()> make;
    ErrorCode error;
  } refused[] = {
      {"a write-protected plate", [&] { fs::permissions(drive_.Host("job.3"), fs::perms::owner_read); },
       kWritePermErr},
      {"a loop of links", [&] {
         fs::remove(drive_.Host("job.2"));
         fs::create_symlink("job.2", drive_.Host("job.2"));
       },
       kLinkLoopErr},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    putOldSet();
    c.make();
    TEPSFormat format;
    format.SetOptions(options);
    Put("job.eps", {'m'});
    auto file = File("job.eps", kPermissionReadWrite);
    const CaughtFailure write = CatchAnyFailure([&] { format.WriteFile(document, file.get()); });
    file->CloseAll();
    EXPECT_TRUE(write.raised);
    EXPECT_EQ(write.error, c.error);
    EXPECT_EQ(CountFiles(), 6u);
    fs::remove(drive_.Host("job.2"));
    fs::permissions(drive_.Host("job.3"), fs::perms::owner_all);
  }

  // Failures once the set is written: at the third plate's step, or a save
  // that ends without completing (the main file could not take its place).
  const struct {
    const char* name;
    std::function<void()> inject;
  } failures[] = {
      {"the third plate cannot take its place", [] { InjectMoveFaultOnce(ERROR_ACCESS_DENIED, 2); }},
      {"the third plate's folder is not on the disk", [] { InjectFolderSyncFault(ERROR_NOT_READY, 2); }},
      {"the save ends before it is complete", [] {}},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    putOldSet();
    ASSERT_TRUE(oldSetWhole());
    {
      TEPSFormat format;
      format.SetOptions(options);
      Put("job.eps", {'m'});
      auto file = File("job.eps", kPermissionReadWrite);
      ASSERT_FALSE(CatchAnyFailure([&] { format.WriteFile(document, file.get()); }).raised);
      file->CloseAll();
      c.inject();
      const CaughtFailure placing = CatchAnyFailure([&] { format.PutCompanionFilesInPlace(); });
      ClearFileFaults();
      if (placing.raised) {
        EXPECT_EQ(placing.message, kEPSPlateWriteMessage);
      } else {
        EXPECT_TRUE(newSet());
      }
    }
    EXPECT_TRUE(oldSetWhole());
  }

  // A complete save: the new set, through the link, and nothing beside it.
  putOldSet();
  {
    TEPSFormat format;
    format.SetOptions(options);
    Put("job.eps", {'m'});
    auto file = File("job.eps", kPermissionReadWrite);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   format.WriteFile(document, file.get());
                   file->CloseAll();
                   format.PutCompanionFilesInPlace();
                   format.AfterWrite();
                 }).raised);
  }
  EXPECT_TRUE(newSet());
  EXPECT_EQ(CountFiles(), 6u);
  GetDocumentServices().runAlert = nullptr;
}

}  // namespace
