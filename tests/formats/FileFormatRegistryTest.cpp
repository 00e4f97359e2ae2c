// The format registry: its order, the file-type lists of the dialogs, and
// which format reads a file.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/FileFormatRegistry.h"
#include "formats/FormatsStartup.h"
#include "formats/NativeFormat.h"
#include "framework/documents/FileFormatServices.h"
#include "tests/formats/TestFormats.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/RecentFiles.h"

namespace {

class FileFormatRegistryTest : public ::testing::Test {
 protected:
  // A registry with the two native formats and the given test formats.
  TFileFormatRegistry& Registry(std::initializer_list<TTestFormat*> formats) {
    registry_ = std::make_unique<TFileFormatRegistry>(
        std::make_unique<TNativeFormat>(TNativeFormat::Kind::kProduct),
        std::make_unique<TNativeFormat>(TNativeFormat::Kind::kProfessional));
    for (TTestFormat* format : formats) registry_->Insert(std::unique_ptr<TFileFormat>(format));
    registry_->NumberFormats();
    return *registry_;
  }
  std::unique_ptr<TFileObject> File(const std::string& name, const std::string& bytes = "0123456789AB") {
    drive_.WriteHostFile(name, bytes);
    auto file = NewOpenFileObject(FourCC("    "), 0, true, kResourceUnused, false, false);
    file->SetName(drive_.Path(name));
    return file;
  }
  int16_t IndexOf(const TTestFormat* format) const { return format->GetRegistryIndex(); }

  std::unique_ptr<TFileFormatRegistry> registry_;
  TempDrive drive_{'R'};
};

TEST_F(FileFormatRegistryTest, FormatsSortBySecondNameRankAndName) {
  auto* jpeg = new TTestFormat("JPEG");
  auto* tiffLow = new TTestFormat("TIFF");
  tiffLow->secondName = "tiff";
  auto* tiffHigh = new TTestFormat("Another TIFF");
  tiffHigh->secondName = "TIFF";
  tiffHigh->rank = 5;
  auto* pluginA = new TTestFormat("Plug");
  auto* pluginB = new TTestFormat("plug");
  TFileFormatRegistry& registry = Registry({jpeg, tiffLow, pluginA, tiffHigh, pluginB});
  EXPECT_EQ(registry.Count(), 7);
  EXPECT_EQ(registry.Get(0)->GetRegistryIndex(), 0);
  // Equal keys: the one registered later comes first.
  EXPECT_EQ(IndexOf(jpeg), 2);
  EXPECT_EQ(IndexOf(pluginB), 3);
  EXPECT_EQ(IndexOf(pluginA), 4);
  EXPECT_EQ(IndexOf(tiffHigh), 5);  // the higher rank first among equal second names
  EXPECT_EQ(IndexOf(tiffLow), 6);
  EXPECT_EQ(registry.Get(7), nullptr);
  EXPECT_EQ(registry.Get(-1), nullptr);
  EXPECT_EQ(registry.FindByName(CountedString("tiff")), 6);
  EXPECT_EQ(registry.FindByName(CountedString("PLUG")), 3);  // the lowest index
  EXPECT_EQ(registry.FindByName(CountedString("GIF")), -1);
}

TEST_F(FileFormatRegistryTest, FileTypeListsAndTheirPositions) {
  auto* jpeg = new TTestFormat("JPEG");
  jpeg->extensions = {"JPG", "JPE"};
  jpeg->writable = true;
  auto* eps = new TTestFormat("EPS");
  eps->extensions = {"", "EPS"};  // a blank first extension opens no bracket
  auto* raw = new TTestFormat("Raw");
  raw->extensions = {};
  // Read and written extensions listed together: each shows once.
  auto* bmp = new TTestFormat("BMP");
  bmp->extensions = {"BMP", "DIB", "RLE", "BMP"};
  auto* twice = new TTestFormat("Twice");
  twice->extensions = {"TWO", "TWO", "SEC"};
  TFileFormatRegistry& registry = Registry({jpeg, eps, raw, bmp, twice});
  const auto all = registry.FilterItems(false, true);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[2], "BMP (*.BMP;*.DIB;*.RLE)");
  EXPECT_EQ(all[3], "EPS*.EPS)");
  EXPECT_EQ(all[4], "JPEG (*.JPG;*.JPE)");
  EXPECT_EQ(all[5], "Raw");
  EXPECT_EQ(all[6], "Twice (*.TWO;*.SEC)");
  EXPECT_EQ(registry.FilterItems(false, false)[4], "JPEG");
  const auto writable = registry.FilterItems(true, true);
  ASSERT_EQ(writable.size(), 3u);  // the two native formats and JPEG
  EXPECT_EQ(writable[2], "JPEG (*.JPG;*.JPE)");

  EXPECT_EQ(registry.IndexFromListPosition(3, false), 2);
  EXPECT_EQ(registry.IndexFromListPosition(5, false), 4);
  EXPECT_EQ(registry.IndexFromListPosition(7, false), 6);
  EXPECT_EQ(registry.IndexFromListPosition(8, false), -1);
  EXPECT_EQ(registry.IndexFromListPosition(0, false), -1);
  EXPECT_EQ(registry.IndexFromListPosition(1, true), 0);
  EXPECT_EQ(registry.IndexFromListPosition(3, true), IndexOf(jpeg));
  EXPECT_EQ(registry.IndexFromListPosition(4, true), -1);
}

TEST_F(FileFormatRegistryTest, IdentificationPasses) {
  auto* first = new TTestFormat("A");
  first->claimedType = FourCC("TEST");
  auto* second = new TTestFormat("B");
  second->claimedType = FourCC("TEST");
  auto* byContent = new TTestFormat("C");
  byContent->mayAcceptType = FourCC("MAYB");
  byContent->extensions = {"CCC"};
  auto* sure = new TTestFormat("D");
  sure->acceptedExtension = "DDD";
  TFileFormatRegistry& registry = Registry({first, second, byContent, sure});
  auto file = File("x.ccc");
  // Two claimants of a type: the lower index.
  EXPECT_EQ(registry.FindReadingFormat(FourCC("TEST"), 0, "x.ccc", file.get()), IndexOf(first));
  // The native formats claim their types whatever the creator.
  EXPECT_EQ(registry.FindReadingFormat(FourCC("8BM1"), FourCC("abcd"), "x", file.get()), 0);
  // A type claim with the content test, then a sure extension, then an extension with the test.
  EXPECT_EQ(registry.FindReadingFormat(FourCC("MAYB"), 0, "x", file.get()), IndexOf(byContent));
  EXPECT_EQ(registry.FindReadingFormat(0, 0, "photo.ddd", file.get()), IndexOf(sure));
  EXPECT_EQ(registry.FindReadingFormat(0, 0, "photo.ccc", file.get()), IndexOf(byContent));
  // The native formats claim their extensions only with the content test,
  // which they pass whatever the file holds.
  EXPECT_EQ(registry.FindReadingFormat(0, 0, "old.tgd", file.get()), 1);
  EXPECT_EQ(registry.FindReadingFormat(0, 0, "new.KQD", file.get()), 0);
  EXPECT_EQ(registry.FindReadingFormat(0, 0, "none.xyz", file.get()), -1);
  EXPECT_EQ(registry.FindReadingFormat(0, 0, "noextension", file.get()), -1);

  // A content test that failed is not asked again in the extension pass.
  byContent->content = TTestFormat::Content::kRaise;
  byContent->contentAsked = 0;
  EXPECT_EQ(registry.FindReadingFormat(FourCC("MAYB"), 0, "x.ccc", file.get()), -1);
  EXPECT_EQ(byContent->contentAsked, 1);
  // Without a file every content test passes.
  EXPECT_EQ(registry.FindReadingFormat(FourCC("MAYB"), 0, "x.ccc", nullptr), IndexOf(byContent));
  EXPECT_EQ(byContent->contentAsked, 1);
}

TEST_F(FileFormatRegistryTest, AnUnchangedFileIsNotIdentifiedAgainButARewrittenOneIs) {
  auto* format = new TTestFormat("A");
  format->mayAcceptType = FourCC("TEST");
  TFileFormatRegistry& registry = Registry({format});
  auto file = File("c.tst");
  auto again = File("c.tst");
  EXPECT_EQ(registry.IdentifyCached(FourCC("TEST"), 0, 1234, 12, "c.tst", file.get()), 2);
  const int asked = format->contentAsked;
  // The same file, type, creator, time stamp and size: no format is asked.
  EXPECT_EQ(registry.IdentifyCached(FourCC("TEST"), 0, 1234, 12, "c.tst", again.get()), 2);
  EXPECT_EQ(format->claimsAsked, 1);
  EXPECT_EQ(format->contentAsked, asked);
  // Rewritten within the same two seconds: the size tells it apart.
  format->content = TTestFormat::Content::kRefuse;
  EXPECT_EQ(registry.IdentifyCached(FourCC("TEST"), 0, 1234, 20, "c.tst", again.get()), -1);
  EXPECT_EQ(format->claimsAsked, 2);
  // Identification leaves the file as closed as it found it.
  EXPECT_FALSE(again->IsOpen());
}

TEST_F(FileFormatRegistryTest, TheProgramIdentifiesFilesThroughTheRegistry) {
  BuildFileFormatRegistry();
  drive_.WriteHostFile("photo.kqd", "not really a document");
  drive_.WriteHostFile("photo.tgd", "not really a document");
  drive_.WriteHostFile("notes.txt", "just some words");
  drive_.WriteHostFile("tiny.kqd", "8BTG");
  EXPECT_EQ(IdentifyFileFormat(drive_.Path("photo.kqd")).formatIndex, 0);
  EXPECT_EQ(IdentifyFileFormat(drive_.Path("photo.tgd")).formatIndex, 1);
  EXPECT_EQ(IdentifyFileFormat(drive_.Path("notes.txt")).error, -25600);
  EXPECT_EQ(IdentifyFileFormat(drive_.Path("tiny.kqd")).error, -25600) << "too short for any format";
  EXPECT_EQ(IdentifyFileFormat(drive_.Path("missing.kqd")).error, -43);

  auto file = File("photo.kqd");
  EXPECT_EQ(IdentifyOpenFileFormat(*file), 0);
  const auto items = BuildFileFormatFilter(true, true);
  // Every format but the one that opens EPS previews alone writes.
  size_t writable = 0;
  for (int16_t i = 0; i < CountFileFormats(); ++i) writable += GetFileFormat(i)->CanWrite();
  EXPECT_EQ(writable, size_t(CountFileFormats()) - 1);
  ASSERT_EQ(items.size(), writable);
  EXPECT_TRUE(items[0].ends_with(" (*.KQD)"));
  EXPECT_TRUE(items[1].ends_with(" (*.TGD)"));
  for (const char* extension : {" (*.JPG)", " (*.PIC;*.PCT)", " (*.TIF)", " (*.PDF)", " (*.EPS)"})
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [&](const std::string& item) { return item.ends_with(extension); }),
              1)
        << extension;
  EXPECT_EQ(FileFormatIndexFromListPosition(2, true), 1);
  EXPECT_EQ(FileFormatExtension(1), FourCC("TGD "));
  EXPECT_TRUE(FileFormatCanRead(0));
  EXPECT_TRUE(FileFormatCanWrite(0, nullptr, true));
  EXPECT_FALSE(FileFormatUses16BitFile(0));
  EXPECT_FALSE(FileFormatCanWrite(5, nullptr, true));
  SetFileFormatRegistry(nullptr);
  SetFileFormatIdentifier(nullptr);
  GetFileFormatServices() = FileFormatServices{};
}

}  // namespace
