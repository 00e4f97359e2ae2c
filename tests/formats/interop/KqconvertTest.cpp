// kqconvert: native files through the program's format layer to Netpbm, to
// native files again and to JPEG; refused files end with status 2 and the
// alert on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/jpeg/interop/InteropFiles.h"

namespace {

const fs::path kSeeds = fs::path(LUMI_SOURCE_DIR) / "devtools/fuzz/native/seeds";

int Kqconvert(const fs::path& in, const fs::path& out, const fs::path& errors, const std::string& option = "") {
  const std::string command = Quote(fs::path(LUMI_BIN_DIR) / "kqconvert") + " " + Quote(in) + " " + Quote(out) +
                              (option.empty() ? "" : " " + option) + " 2>" + Quote(errors);
  const int status = Shell(command);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& p) {
  const std::vector<uint8_t> bytes = ReadAll(p);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Kqconvert, NativeFilesBecomeNetpbmNativeAndJPEGFiles) {
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "errors.txt";
  // The flat seed: 20 x 16 RGB, red white, green 7 in the top half, blue noise.
  ASSERT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "flat.ppm", errors), 0) << Text(errors);
  const std::vector<uint8_t> pixels = ReadNetpbmPixels(dir / "flat.ppm");
  ASSERT_EQ(pixels.size(), 20u * 16u * 3u);
  for (size_t y = 0; y < 16; ++y)
    for (size_t x = 0; x < 20; ++x) {
      EXPECT_EQ(pixels[(y * 20 + x) * 3], 255);
      EXPECT_EQ(pixels[(y * 20 + x) * 3 + 1], y < 8 ? 7 : 255);
    }
  // Native to native: the same bytes again.
  for (const char* name : {"flat-packed.kqd", "indexed.kqd", "gray16.kqd", "bitmap.kqd"}) {
    ASSERT_EQ(Kqconvert(kSeeds / name, dir / name, errors), 0) << name << Text(errors);
    EXPECT_EQ(ReadAll(dir / name), ReadAll(kSeeds / name)) << name;
  }
  // A layered file to JPEG at quality index 5, and a greyscale one to PGM.
  ASSERT_EQ(Kqconvert(kSeeds / "layered.kqd", dir / "layered.jpg", errors, "quality=5"), 0) << Text(errors);
  const std::vector<uint8_t> jpeg = ReadAll(dir / "layered.jpg");
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(Kqconvert(kSeeds / "gray16.kqd", dir / "gray.pgm", errors), 0) << Text(errors);
  // A PGM cannot hold an RGB document.
  EXPECT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "flat.pgm", errors), 1);
}

TEST(Kqconvert, ARefusedFileEndsWithStatusTwoAndTheAlert) {
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "refused.txt";
  std::vector<uint8_t> bytes = ReadAll(kSeeds / "flat-packed.kqd");
  bytes[24] = 0;
  bytes[25] = 42;  // mode 42
  WriteAll(dir / "damaged.kqd", bytes);
  EXPECT_EQ(Kqconvert(dir / "damaged.kqd", dir / "out.kqd", errors), 2);
  EXPECT_NE(Text(errors).find("-25050"), std::string::npos) << Text(errors);
  EXPECT_FALSE(fs::exists(dir / "out.kqd"));
}

}  // namespace
