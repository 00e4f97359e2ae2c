#pragma once
// Golden pictures: what a test drew is saved under the test output, then
// compared pixel for pixel with the committed picture beside the tests. A
// failing comparison writes a difference picture beside the output
// (NAME-diff.png: differing pixels red, the others a faint grey of what was
// drawn).
//
// The test run never writes a committed picture. A person who has looked at
// a new picture approves it by running the test with LUMI_UPDATE_GOLDEN=1;
// under CI (CI set, as CI services do) that is refused and the test fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Png.h"

namespace golden_image {

// Whether an environment variable is set to something other than "", "0" or "false".
inline bool Flag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

// The path of the difference picture beside an output picture.
inline std::string DifferencePath(const std::string& output) {
  const size_t dot = output.rfind(".png");
  return (dot == std::string::npos ? output : output.substr(0, dot)) + "-diff.png";
}

// Pixels that differ red, the others a faint grey of the drawn pixel.
inline std::vector<uint32_t> DifferencePicture(const std::vector<uint32_t>& drawn, const std::vector<uint32_t>& expected) {
  std::vector<uint32_t> out(drawn.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] != expected[i]) {
      out[i] = 0xFF0000;
      continue;
    }
    const uint32_t p = drawn[i];
    const uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    const uint32_t faint = 192 + grey / 4;
    out[i] = faint << 16 | faint << 8 | faint;
  }
  return out;
}

}  // namespace golden_image

// Rows of 0x00RRGGBB pixels against the golden picture at `goldenPath`; the
// drawn picture goes to `outputPath` (both full paths).
inline ::testing::AssertionResult PictureMatchesGolden(const uint32_t* pixels, int width, int height, size_t stride,
                                                       const std::string& goldenPath, const std::string& outputPath) {
  using namespace golden_image;
  if (!WritePng(outputPath, pixels, width, height, stride))
    return ::testing::AssertionFailure() << "cannot write " << outputPath;
  if (Flag("LUMI_UPDATE_GOLDEN")) {
    if (Flag("CI"))
      return ::testing::AssertionFailure() << "LUMI_UPDATE_GOLDEN is refused under CI: golden pictures are "
                                              "approved by hand; "
                                           << goldenPath << " is unchanged";
    if (!WritePng(goldenPath, pixels, width, height, stride))
      return ::testing::AssertionFailure() << "cannot write " << goldenPath;
  }
  PngImage expected;
  if (!ReadPng(goldenPath, expected))
    return ::testing::AssertionFailure() << "no golden picture at " << goldenPath << " (what was drawn is "
                                         << outputPath << ")";
  if (expected.width != width || expected.height != height)
    return ::testing::AssertionFailure() << "drew " << width << " x " << height << " where " << goldenPath << " is "
                                         << expected.width << " x " << expected.height << " (see " << outputPath << ")";
  std::vector<uint32_t> drawn;
  drawn.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) drawn.insert(drawn.end(), pixels + size_t(y) * stride, pixels + size_t(y) * stride + size_t(width));
  int differing = 0;
  size_t first = 0;
  for (size_t i = drawn.size(); i-- > 0;)
    if (drawn[i] != expected.pixels[i]) ++differing, first = i;
  if (differing == 0) return ::testing::AssertionSuccess();
  const std::string difference = DifferencePath(outputPath);
  WritePng(difference, DifferencePicture(drawn, expected.pixels).data(), width, height, size_t(width));
  return ::testing::AssertionFailure() << differing << " pixels differ from " << goldenPath << ", the first at ("
                                       << first % size_t(width) << ", " << first / size_t(width) << "): see "
                                       << outputPath << " and " << difference;
}

// golden: path below the source folder, e.g. "tests/appframe/golden/x.png";
// outputName: the file name under the test output.
inline void ExpectBitmapMatchesGolden(const Bitmap& drawn, const std::string& golden, const std::string& outputName) {
  EXPECT_TRUE(PictureMatchesGolden(drawn.Row(0), drawn.Width(), drawn.Height(), size_t(drawn.Width()),
                                   std::string(LUMI_SOURCE_DIR) + "/" + golden,
                                   std::string(LUMI_TEST_OUTPUT) + "/" + outputName));
}
