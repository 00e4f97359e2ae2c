#pragma once
// Golden pictures: what a test drew is saved under the test output, then
// compared pixel for pixel with the committed picture beside the tests.
// LUMI_UPDATE_GOLDEN=1 writes the committed picture anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Png.h"

// golden: path below the source folder, e.g. "tests/shell/golden/x.png";
// outputName: the file name under the test output.
inline void ExpectBitmapMatchesGolden(const Bitmap& drawn, const std::string& golden,
                                      const std::string& outputName) {
  WritePng(std::string(LUMI_TEST_OUTPUT) + "/" + outputName, drawn.Row(0), drawn.Width(),
           drawn.Height(), size_t(drawn.Width()));
  const std::string path = std::string(LUMI_SOURCE_DIR) + "/" + golden;
  if (std::getenv("LUMI_UPDATE_GOLDEN") != nullptr)
    WritePng(path, drawn.Row(0), drawn.Width(), drawn.Height(), size_t(drawn.Width()));
  PngImage expected;
  ASSERT_TRUE(ReadPng(path, expected)) << path;
  ASSERT_EQ(expected.width, drawn.Width());
  ASSERT_EQ(expected.height, drawn.Height());
  int differing = 0;
  for (int y = 0; y < drawn.Height(); ++y)
    for (int x = 0; x < drawn.Width(); ++x)
      differing += drawn.Pixel(x, y) != expected.pixels[size_t(y) * size_t(expected.width) + size_t(x)];
  EXPECT_EQ(differing, 0) << "see " << outputName << " in the test output";
}
