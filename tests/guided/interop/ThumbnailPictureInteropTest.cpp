// A thumbnail made from a file is a Windows bitmap behind the picture's
// header: given a file header, ImageMagick opens it with the rows of the
// photo it shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "formats/FormatsStartup.h"
#include "guided/thumbnails/ThumbnailPicture.h"
#include "platform/kernel/Path.h"
#include "toolbox/Picture.h"
#include "tests/guided/GuidedScript.h"

namespace {

namespace fs = std::filesystem;
using namespace guided_script;

uint32_t Little(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture's bitmap behind a 14-byte file header.
void WriteBitmapFile(MemoryHandle picture, const fs::path& path) {
  const auto* bytes = HandleData<const uint8_t>(picture);
  const uint32_t dibBytes = uint32_t(GetHandleLogicalSize(picture)) - kPictureHeaderBytes;
  std::string header = "BM";
  for (uint32_t value : {14 + dibBytes, 0u, 14u + 40u})
    for (int i = 0; i < 4; ++i) header += char((value >> (8 * i)) & 0xFF);
  std::ofstream out(path, std::ios::binary);
  out << header;
  out.write(reinterpret_cast<const char*>(bytes + kPictureHeaderBytes), dibBytes);
}

TEST(ThumbnailPictureInteropTest, AMadeThumbnailWithAFileHeaderOpensInImageMagickWithThePhotosRows) {
  if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(LUMI_TEST_OUTPUT) / "guided-thumbnail-interop-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // A small photo, drawn whole, and a large one, reduced to 128 on its longer side.
  ASSERT_TRUE(Shell("convert -size 40x30 gradient:'#d04020'-'#2060c0' -swirl 90 '" + (folder / "small photo.jpg").string() + "'"));
  ASSERT_TRUE(Shell("convert -size 300x200 plasma:fractal -seed 3 '" + (folder / "large.jpg").string() + "'"));
  MemoryHandle small = nullptr, large = nullptr, missing = reinterpret_cast<MemoryHandle>(1);
  InstallFileFormats();
  const int result = RunGuided("guided-thumbnail-interop", {[&] {
    small = MakeThumbnailPicture({0, 0, HostPathToProgram((folder / "small photo.jpg").string())});
    large = MakeThumbnailPicture({0, 0, HostPathToProgram((folder / "large.jpg").string())});
    // A file that is not a photo gives no picture and no failure.
    std::ofstream(folder / "broken.jpg") << "not a photo";
    missing = MakeThumbnailPicture({0, 0, HostPathToProgram((folder / "broken.jpg").string())});
    if (small != nullptr) WriteBitmapFile(small, folder / "small.bmp");
    if (large != nullptr) WriteBitmapFile(large, folder / "large.bmp");
  }});
  ASSERT_EQ(result, 0);
  EXPECT_EQ(missing, nullptr);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  // The header: size, frame, then the bitmap information header.
  const auto* p = HandleData<const uint8_t>(small);
  const uint32_t rowBytes = (40 * 24 + 31) / 32 * 4;
  EXPECT_EQ(Little(p, 2), (50 + rowBytes * 30) & 0xFFFF);
  EXPECT_EQ(Little(p + 2, 2), 0u);
  EXPECT_EQ(Little(p + 4, 2), 0u);
  EXPECT_EQ(Little(p + 6, 2), 30u);
  EXPECT_EQ(Little(p + 8, 2), 40u);
  EXPECT_EQ(Little(p + 10, 4), 40u);
  EXPECT_EQ(Little(p + 14, 4), 40u);
  EXPECT_EQ(Little(p + 18, 4), 30u) << "a positive height: the rows bottom-up";
  EXPECT_EQ(Little(p + 22, 2), 1u);
  EXPECT_EQ(Little(p + 24, 2), 24u);
  EXPECT_EQ(Little(p + 34, 4), 18288u);
  EXPECT_EQ(Little(p + 38, 4), 18288u);
  EXPECT_EQ(GetHandleLogicalSize(small), int32_t(50 + rowBytes * 30));
  DisposeMemoryHandle(small);
  DisposeMemoryHandle(large);
  // ImageMagick reads the same rows as the program's own reading of the photo.
  ASSERT_TRUE(Shell("convert '" + (folder / "small.bmp").string() + "' '" + (folder / "small-magick.ppm").string() + "'"));
  ASSERT_TRUE(Shell("'" + std::string(LUMI_BIN_DIR) + "/kqconvert' '" + (folder / "small photo.jpg").string() + "' '" +
                  (folder / "small-ours.ppm").string() + "' >/dev/null 2>&1"));
  const std::string magick = Read(folder / "small-magick.ppm"), ours = Read(folder / "small-ours.ppm");
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(magick.size(), ours.size());
  EXPECT_TRUE(magick == ours) << "the rows differ (see " << folder.string() << ")";
  ASSERT_TRUE(Shell("identify -format '%w %h' '" + (folder / "large.bmp").string() + "' > '" +
                  (folder / "large.txt").string() + "'"));
  EXPECT_EQ(Read(folder / "large.txt"), "128 85");
}

}  // namespace
