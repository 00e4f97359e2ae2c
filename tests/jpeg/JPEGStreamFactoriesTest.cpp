// JPEG readers and writers on files and, without a stream, into the
// printer's pass-through; the size limit of a write request.
#include <gtest/gtest.h>

#include "framework/streams/StreamWriter.h"
#include "jpeg/JPEGStreamFactories.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/FileObject.h"

namespace {

// Lives outside the test because the lambda that fills it captures nothing. It is only appended
// to, so a test clears it before writing.
std::vector<uint8_t> gPassedThrough;

class JPEGStreamFactoriesTest : public ::testing::Test {
 protected:
  // Writes the contents to the host file first, so that even a read-only open finds something
  // there, then sets name and permission before opening. A failed open is only an EXPECT: the
  // object is returned all the same.
  std::unique_ptr<TFileObject> Open(const std::string& name, const std::string& contents, uint8_t permission) {
    drive_.WriteHostFile(name, contents);
    auto file = NewOpenFileObject(0, 0, true, kResourceUnused, false, false);
    file->SetName(drive_.Path(name));
    file->SetPermissions(permission, kPermissionRead);
    EXPECT_EQ(file->Open(), 0);
    return file;
  }
  TempDrive drive_{'J'};
};

std::vector<uint8_t> Gradient(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
  // Climbs by five thirds a sample and wraps: samples 0 to 4 are 0, 1, 3, 5, 6, sample 153 is 255
  // and sample 154 is 0 again.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 5 / 3) & 0xFF);
  return pixels;
}

TEST_F(JPEGStreamFactoriesTest, AFileWrittenThroughItsStreamReadsBack) {
  const auto pixels = Gradient(40, 24);
  JPEGWriteRequest request;
  request.qualityIndex = 5;
  request.width = 40;
  request.height = 24;
  const std::vector<uint8_t> resources{'8', 'R', 'U', 'Z', 0x03, 0xEE, 0, 0, 0, 0, 0, 2, 0, 5};
  {
    // The braces end this file object before the same name is opened again for reading.
    auto file = Open("out.jpg", "", kPermissionReadWrite);
    CaughtFailure failure = CatchAnyFailure([&] {
      auto writer = CreateJPEGWriterForStream(*file);
      // The resources go in before WriteImage, the order EncodeJPEG also keeps, since the two
      // outputs are compared byte for byte.
      writer->SetImageResources(resources);
      writer->WriteImage(request, false);
      writer->WritePixels(pixels.data(), pixels.size());
      writer->Finish();
      writer->FlushSink();
    });
    ASSERT_FALSE(failure.raised);
    file->CloseAll();
  }
  const std::string written = drive_.ReadHostFile("out.jpg");
  // The same bytes as the writer over memory gives.
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), EncodeJPEG(pixels, 40, 24, 3, 5, resources));

  // Open always rewrites the host file, so the bytes just read are handed back to it; an empty
  // string would wipe the picture.
  auto file = Open("out.jpg", written, kPermissionRead);
  auto reader = CreateJPEGReaderForStream(*file);
  JPEGHeaderInfo info;
  std::vector<uint8_t> decoded;
  CaughtFailure failure = CatchAnyFailure([&] {
    const int32_t rowBytes = reader->ReadHeader(info, false);
    // The height is known only once ReadHeader has filled info, so the buffer is sized here and
    // not before.
    decoded.resize(size_t(rowBytes) * info.height);
    for (int y = 0; y < info.height; ++y) reader->ReadRow(decoded.data() + size_t(y) * size_t(rowBytes));
    reader->Finish();
  });
  ASSERT_FALSE(failure.raised);
  EXPECT_EQ(info.width, 40);
  EXPECT_EQ(info.channels, 3);
  // The expected pixels come from a file without resources: carrying them must not change the
  // picture.
  EXPECT_EQ(decoded, DecodeJPEG(EncodeJPEG(pixels, 40, 24, 3, 5)).pixels);
  ASSERT_TRUE(reader->ImageResources().has_value());
  EXPECT_EQ(*reader->ImageResources(), resources);
  // 72 in the upper sixteen bits, 4718592 in all; the test itself sets no resolution.
  EXPECT_EQ(reader->Resolution(), 72 << 16);
  file->CloseAll();
}

TEST_F(JPEGStreamFactoriesTest, WithoutAStreamTheBytesGoToThePrinter) {
  PrinterStreamServices services;
  services.passThrough = [](const uint8_t* bytes, int32_t count) {
    gPassedThrough.insert(gPassedThrough.end(), bytes, bytes + count);
  };
  SetPrinterStreamServices(services);
  gPassedThrough.clear();
  const auto pixels = Gradient(64, 64);
  JPEGWriteRequest request;
  request.qualityIndex = 3;
  request.width = 64;
  request.height = 64;
  CaughtFailure failure = CatchAnyFailure([&] {
    auto writer = CreateJPEGWriterOnStream(nullptr);
    writer->WriteImage(request, true);  // ASCII85, as PostScript takes it
    writer->WritePixels(pixels.data(), pixels.size());
    writer->Finish();
    writer->FlushSink();
  });
  // Put back before the assertion, which returns from the test on failure and would leave the
  // lambda installed for later tests.
  SetPrinterStreamServices(PrinterStreamServices{});
  ASSERT_FALSE(failure.raised);
  // The request above names no colour count, so its default has to encode like the 3 given here.
  std::vector<uint8_t> expected = EncodeJPEG(pixels, 64, 64, 3, 3, {}, nullptr, true);
  EXPECT_EQ(gPassedThrough, expected);
}

TEST_F(JPEGStreamFactoriesTest, SidesBeyondTheRequestAreRefusedAsALimit) {
  // 32767 is the largest int16_t, the type EncodeJPEG casts the sides to. Each side goes past it
  // alone, then both stand exactly on it.
  EXPECT_FAILURE(kJPEGSizeLimitErr, CheckJPEGWriteSize(32768, 10));
  EXPECT_FAILURE(kJPEGSizeLimitErr, CheckJPEGWriteSize(10, 40000));
  EXPECT_FALSE(CatchAnyFailure([] { CheckJPEGWriteSize(32767, 32767); }).raised);
}

}  // namespace
