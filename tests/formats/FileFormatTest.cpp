// The format base class: its defaults, duplicates, the read and write
// drivers around a format's own reader and writer, disk space and preview
// sizes.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/FormatErrors.h"
#include "framework/streams/StreamFile.h"
#include "tests/formats/ResourceBytes.h"
#include "tests/formats/TestFormats.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/EngineServices.h"
#include "toolbox/PageStoreInterface.h"
#include "toolbox/Progress.h"

namespace {

// A link that records which blocks reached it when the resources were applied.
struct RecordingLink : TFormatResourceLink {
  std::vector<int16_t> applied;
  void Apply(TBaseDocument*, TFileFormat& format) override {
    SetFormat(&format);
    for (int16_t id : {1005, 1006})
      if (ImportResources(FourCC("8RUZ"), id, nullptr) != nullptr) applied.push_back(id);
  }
  void Estimate(TBaseDocument*, TFileFormat&) override {}
  void Write(TBaseDocument*, TFileFormat&) override {}
};

class FileFormatTest : public ::testing::Test {
 protected:
  // A test file: "TFMT", the section length, the blocks.
  std::unique_ptr<TFileObject> TestFile(const std::string& name, const std::vector<uint8_t>& section) {
    std::vector<uint8_t> bytes = {'T', 'F', 'M', 'T'};
    PutBig(bytes, uint16_t(section.size()), 2);
    bytes.insert(bytes.end(), section.begin(), section.end());
    drive_.WriteHostFile(name, std::string(bytes.begin(), bytes.end()));
    auto file = NewOpenFileObject(FourCC("TFMT"), 0, true, kResourceUnused, false, false);
    file->SetName(drive_.Path(name));
    EXPECT_EQ(file->Open(), 0);
    return file;
  }

  TempDrive drive_{'F'};
};

TEST_F(FileFormatTest, BaseDefaults) {
  TTestFormat format;
  EXPECT_EQ(format.GetFileType(), FourCC("8RUZ"));
  EXPECT_EQ(format.GetCreator(), FourCC("VXUT"));
  EXPECT_EQ(format.GetRegistryIndex(), -1);
  // The base name comes from the name index; none gives an empty name.
  CountedString name("x");
  format.TFileFormat::GetName(name);
  EXPECT_TRUE(name.IsEmpty());
  // A blank extension is never matched, even when the format lists one.
  format.extensions = {"JPG", ""};
  EXPECT_TRUE(format.HasExtension(TFileExtension("jpg")));
  EXPECT_FALSE(format.HasExtension(TFileExtension()));
  EXPECT_FALSE(format.HasExtension(TFileExtension("TIF")));

  format.SetRegistryIndex(7);
  std::unique_ptr<TFileFormat> copy = format.Duplicate();
  EXPECT_EQ(copy->GetRegistryIndex(), 7);
  EXPECT_EQ(copy->GetFileType(), format.GetFileType());
  EXPECT_NE(dynamic_cast<TTestFormat*>(copy.get()), nullptr);

  struct Case {
    int32_t code;
    int16_t mode;
    int32_t constrained;
  } eps[] = {{3, 3, 1}, {4, 1, 1}, {5, 0, 1}, {2, 0, 1}, {2, 3, 2}, {6, 3, 6}, {1, 0, 1}};
  for (const Case& c : eps) EXPECT_EQ(ConstrainEpsEncoding(c.code, c.mode), c.constrained);
}

TEST_F(FileFormatTest, AReadAppliesTheBlocksOnceAndReleasesThem) {
  RecordingLink link;
  auto file = TestFile("a.tfm", Joined({ResourceBlock(1005, {1}), ResourceBlock(1006, {2}), ResourceBlock(3, {})}));
  TTestFormat format;
  format.onRead = [](TTestFormat& f) { f.ReadResourceSection(); };
  format.ReadFile(nullptr, file.get());
  EXPECT_EQ(link.applied, (std::vector<int16_t>{1005, 1006}));
  EXPECT_EQ(format.CountPendingResources(), 0u);  // the unknown block went with the work data
  EXPECT_EQ(format.FileName(), drive_.Path("a.tfm"));
  EXPECT_EQ(format.FileRefNum(), file->DataReference());
  EXPECT_EQ(ProgressTaskNesting(), 0);

  // Only the header and the resources: the same application, no progress task.
  link.applied.clear();
  format.onRead = nullptr;
  struct HeaderOnly : TTestFormat {
    void ReadHeaderAndResources() override { ReadResourceSection(); }
  } headerOnly;
  headerOnly.ReadResourcesOnly(nullptr, file.get());
  EXPECT_EQ(link.applied, (std::vector<int16_t>{1005, 1006}));
}

TEST_F(FileFormatTest, AStreamReadLeavesItsBlocksPending) {
  RecordingLink link;
  auto file = TestFile("s.tfm", Joined({ResourceBlock(1005, {1})}));
  struct StreamFormat : TTestFormat {
    TFileObject* source = nullptr;
    void ReadFromStream(TStreamBase&) override {
      StreamReaderHolder reader(NewFileReadStream(source));
      reader->Skip(4);
      const int32_t length = reader->ReadShort();
      ReadImageResources(*reader, length);
    }
  } format;
  format.source = file.get();
  TFileStreamObject stream;
  format.ReadFromSource(nullptr, stream);
  EXPECT_TRUE(link.applied.empty());
  EXPECT_EQ(format.CountPendingResources(), 1u);
  EXPECT_EQ(format.FileName(), "Document");
  EXPECT_EQ(format.FileRefNum(), 1);
  EXPECT_EQ(format.FileHandle(), 2);
}

TEST_F(FileFormatTest, AFailingReadOrWriteEndsItsProgressAndPassesOn) {
  RecordingLink link;
  auto file = TestFile("f.tfm", Joined({ResourceBlock(1005, {1})}));
  TTestFormat reader;
  reader.onRead = [](TTestFormat& f) {
    f.ReadResourceSection();
    RaiseFailure(kDamagedFileError, 0);
  };
  EXPECT_FAILURE(kDamagedFileError, reader.ReadFile(nullptr, file.get()));
  EXPECT_EQ(ProgressTaskNesting(), 0);
  EXPECT_TRUE(link.applied.empty());  // nothing below the failure ran

  // A write that fails half way still frees its resource buffer.
  struct Writer : TFormatResourceLink {
    void Apply(TBaseDocument*, TFileFormat&) override {}
    void Estimate(TBaseDocument*, TFileFormat&) override {}
    void Write(TBaseDocument*, TFileFormat& f) override {
      SetFormat(&f);
      WriteBlock(ResourceDataFromBytes(std::vector<uint8_t>(100, 1)), FourCC("8RUZ"), 1005, CountedString());
    }
  } blocks;
  TTestFormat writer;
  writer.SetResourcesInline(true);
  int32_t bufferSeen = 0;
  writer.onWrite = [&](TTestFormat& f) {
    bufferSeen = f.ResourceBufferSize();
    RaiseFailure(-34, 0);
  };
  const int64_t reserve = StandInPageStoreReserve();
  EXPECT_FAILURE(-34, writer.WriteFile(nullptr, file.get()));
  EXPECT_EQ(bufferSeen, 112);
  EXPECT_EQ(writer.ResourceBuffer(), nullptr);
  EXPECT_EQ(StandInPageStoreReserve(), reserve);
  EXPECT_EQ(ProgressTaskNesting(), 0);
}

TEST_F(FileFormatTest, DiskSpaceInSectors) {
  auto file = TestFile("d.tfm", std::vector<uint8_t>(1200, 0));
  TTestFormat format;
  format.SetDataEstimates(1000, 5000);
  int32_t sector = 0;
  ASSERT_EQ(file->GetSectorSize(sector), 0);
  const DiskSpace space = format.ComputeDiskSpace(*file);
  EXPECT_EQ(space.sectorSize, sector);
  EXPECT_EQ(space.minimumBlocks, 1000 / sector);
  EXPECT_EQ(space.maximumBlocks, 5000 / sector);
  EXPECT_EQ(space.existingBlocks, 1206 / sector);
  EXPECT_GE(space.freeBlocks, 0);
  // Byte counts near 2^31 are capped before they are divided.
  format.SetDataEstimates(INT32_MAX, INT32_MAX);
  EXPECT_EQ(format.ComputeDiskSpace(*file).minimumBlocks, (INT32_MAX - sector) / sector);
}

TEST_F(FileFormatTest, PreviewSizeIsLimitedByTheHostProperty) {
  // 1000 x 600 at 100 pixels per inch: 720 x 432 points, a preview of 512 x 307.
  PreviewSize size = ComputePreviewSize(600, 1000, 100 << 16);
  EXPECT_DOUBLE_EQ(size.widthPoints, 720.0);
  EXPECT_DOUBLE_EQ(size.heightPoints, 432.0);
  EXPECT_EQ(size.width, 512);
  EXPECT_EQ(size.height, 307);
  // A small image at a high resolution keeps at least one pixel.
  size = ComputePreviewSize(2, 300, 600 << 16);
  EXPECT_EQ(size.width, 36);
  EXPECT_EQ(size.height, 1);
  auto& hooks = GetEngineServiceHooks();
  hooks.getProperty = [](uint32_t selector, uint32_t signature, int32_t* value) {
    if (selector != FourCC("prev") || signature != FourCC("8RUZ")) return false;
    *value = 100;
    return true;
  };
  size = ComputePreviewSize(600, 1000, 100 << 16);
  EXPECT_EQ(size.width, 100);
  EXPECT_EQ(size.height, 60);
  hooks.getProperty = nullptr;
}

}  // namespace
