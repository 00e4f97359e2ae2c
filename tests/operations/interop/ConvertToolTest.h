#pragma once
// Planes beside ImageMagick's convert: a folder of the test's own, grey PGM
// files in and out, and a photo-like picture to work on. A test skips when
// convert is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/imagedata/PlaneTestSupport.h"

namespace fs = std::filesystem;

class ConvertToolTest : public PlaneTest {
 protected:
  void SetUp() override {
    PlaneTest::SetUp();
    if (std::system("command -v convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
    dir_ = fs::path(LUMI_TEST_OUTPUT) / "operations-interop" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
  }

  void WritePgm(const fs::path& path, int32_t height, int32_t width, const Samples& rows) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size()));
  }

  // The raster of a binary PGM of the size expected, 8-bit samples; a
  // 16-bit one is rounded to 8 bits.
  Samples ReadPgm(const fs::path& path, int32_t height, int32_t width) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, most = 0;
    in >> magic >> w >> h >> most;
    in.get();
    EXPECT_EQ(magic, "P5");
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    const size_t bytes = most > 255 ? 2 : 1;
    std::vector<uint8_t> raw(size_t(width) * size_t(height) * bytes);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    Samples rows(size_t(width) * size_t(height));
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i] = bytes == 1 ? raw[i] : uint8_t((((raw[2 * i] << 8) | raw[2 * i + 1]) * 255 + 32767) / 65535);
    return rows;
  }

  // convert IN OPTIONS OUT, grey PGM of the depth asked.
  Samples Convert(const Samples& rows, int32_t height, int32_t width, const std::string& options, int32_t outHeight,
                  int32_t outWidth, int depth = 8) {
    const fs::path in = dir_ / "in.pgm", out = dir_ / "out.pgm";
    WritePgm(in, height, width, rows);
    const std::string command = "convert '" + in.string() + "' " + options + " -depth " + std::to_string(depth) +
                                " 'pgm:" + out.string() + "' 2> '" + (dir_ / "log").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadPgm(out, outHeight, outWidth);
  }

  fs::path dir_;
};

// A photo-like picture: smooth shading, fine detail and hard edges, the
// overshoots of its edges within 0..255.
inline Samples Photo(int32_t height, int32_t width) {
  Samples s(size_t(height) * size_t(width));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      double v = 120 + 55 * std::sin(x * 0.09) * std::cos(y * 0.06) + 18 * std::sin((3 * x + y) * 0.4);
      if (((x / 23) + (y / 17)) % 4 == 0) v = 250 - 0.8 * v;
      s[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::clamp(int(v), 0, 255));
    }
  return s;
}

