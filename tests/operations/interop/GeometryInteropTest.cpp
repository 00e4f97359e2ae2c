// Our resampling and exact turns against ImageMagick: a cubic enlargement
// (Keys cubic with a = -0.75) within one level, quarter turns and mirrors
// pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/prefs/GeneralPreferences.h"
#include "operations/GeometricTransforms.h"
#include "operations/Resampling.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace fs = std::filesystem;

namespace {

class GeometryInteropTest : public PlaneTest {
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
Samples Photo(int32_t height, int32_t width) {
  Samples s(size_t(height) * size_t(width));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      double v = 120 + 55 * std::sin(x * 0.09) * std::cos(y * 0.06) + 18 * std::sin((3 * x + y) * 0.4);
      if (((x / 23) + (y / 17)) % 4 == 0) v = 250 - 0.8 * v;
      s[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::clamp(int(v), 0, 255));
    }
  return s;
}

TEST_F(GeometryInteropTest, CubicEnlargementIsWithinOneLevelOfImageMagick) {
  constexpr int32_t kHeight = 96, kWidth = 128;
  const Samples picture = Photo(kHeight, kWidth);
  PlaneRef source = Plane({0, 0, kHeight, kWidth}), destination = Plane({0, 0, 2 * kHeight, 2 * kWidth});
  SetRows(*source, source->Bounds(), picture);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 ResampleImageGeneral(source, destination, source->Bounds(), destination->Bounds(), kInterpolateByRatio,
                                      kNoBufferLimit);
               }).raised);
  const Samples ours = Rows(*destination);
  // ImageMagick's 8-bit output truncates; its 16-bit samples are rounded
  // here instead.
  const Samples theirs = Convert(picture, kHeight, kWidth,
                                 "-filter Cubic -define filter:b=0 -define filter:c=0.75 -resize 200%", 2 * kHeight,
                                 2 * kWidth, 16);
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
  EXPECT_LE(worst, 1);
}

TEST_F(GeometryInteropTest, TurnsAndMirrorsEqualImageMagicks) {
  constexpr int32_t kHeight = 70, kWidth = 110;
  PlaneRef source = Plane({0, 0, kHeight, kWidth});
  const Samples picture = FillNoise(*source, 11);
  struct Case {
    const char* options;
    int32_t angle;  // or a flip when 0
    bool flipH, flipV;
  };
  for (const Case& c : {Case{"-rotate 90", 9000, false, false}, Case{"-rotate -90", -9000, false, false},
                        Case{"-rotate 180", 18000, false, false}, Case{"-flip", 0, false, true},
                        Case{"-flop", 0, true, false}}) {
    SCOPED_TRACE(c.options);
    const LongPoint size = RotatedSize({kHeight, kWidth}, c.angle);
    PlaneRef out = Plane({0, 0, size.v, size.h});
    ASSERT_FALSE(CatchAnyFailure([&] {
                   if (c.angle != 0)
                     RotateImage(source, out, c.angle, false, -1);
                   else
                     FlipBuffer(source, out, c.flipH, c.flipV, false);
                 }).raised);
    EXPECT_EQ(Rows(*out), Convert(picture, kHeight, kWidth, c.options, size.v, size.h));
  }
}

}  // namespace
