// Photo Size, Rotate Right and Save As as a person does them on the display:
// the dialog's width field typed to half the photo's width, the picture
// turned a quarter to the right and saved as TIFF; libtiff's tools read the
// new size and the pixels are ImageMagick's -resize 50% -rotate 90 of the
// same photo within the resampling's tolerance.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 160, kPhotoHeight = 120;

// Smooth shading with soft blobs, written as a PPM and compressed by
// cjpeg; "" when that fails.
std::string MakePhoto(const std::filesystem::path& folder) {
  const std::filesystem::path ppm = folder / "smooth.ppm", jpeg = folder / "smooth.jpg";
  std::ofstream out(ppm, std::ios::binary);
  out << "P6 " << kPhotoWidth << " " << kPhotoHeight << " 255\n";
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      const double fx = double(x) / kPhotoWidth, fy = double(y) / kPhotoHeight;
      const double blob = 40 * std::sin(fx * 7.0) * std::cos(fy * 5.0);
      out.put(char(std::clamp(int(40 + 170 * fx + blob), 0, 255)));
      out.put(char(std::clamp(int(60 + 150 * fy - blob), 0, 255)));
      out.put(char(std::clamp(int(200 - 120 * fx * fy + blob / 2), 0, 255)));
    }
  out.close();
  if (std::system(("/usr/bin/cjpeg -quality 95 " + ppm.string() + " > " + jpeg.string()).c_str()) != 0) return "";
  return jpeg.string();
}


TEST_F(PersonAtTheDisplay, PhotoSizeToHalfTheWidthRotateRightAndSaveAsTiff) {
  for (const char* tool : {"/usr/bin/cjpeg", "/usr/bin/djpeg", "/usr/bin/tiffinfo", "/usr/bin/tifftopnm"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  if (std::system("command -v convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is missing";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "size-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakePhoto(folder);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("size-on-display", photo);

  PngImage step;
  // Size > Photo Size from the keyboard: the dialog opens in inches (the
  // rulers' unit) with the file size fixed.
  Tool("key alt+z");
  ASSERT_TRUE(Settled("size-menu", step));
  Tool("key s");
  PngImage dialog;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-size-dialog", dialog,
                        [&](const PngImage& s) { return ActiveCaption(s).top > 40; }))
      << "no Photo Size dialog came up (see " << name_ << "-size-dialog.png)";
  ASSERT_TRUE(Settled("size-dialog-ready", dialog));
  const Caption caption = ActiveCaption(dialog);
  const int clientTop = caption.top + GetSystemMetrics(SM_CYCAPTION);
  // Let the pixels change: File Size Fixed off, then half of the photo's
  // 2.222 inches typed into the width field (proportions kept).
  Tool("key alt+f");
  ASSERT_TRUE(Settled("size-unlocked", step));
  Tool(At(caption.left + 138, clientTop + 135) + " click --repeat 2 1");
  Tool("key ctrl+a");
  Tool("type --delay 30 1.111");
  Tool("key Tab");
  ASSERT_TRUE(Settled("size-typed", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("size-done", step));
  // Orientation > Rotate Right.
  Tool("key alt+o");
  ASSERT_TRUE(Settled("orientation-menu", step));
  Tool("key r");
  ASSERT_TRUE(Settled("rotated", step));
  // File > Export > File Formats..., the TIFF type and a name.
  ExportFileFormats();
  ASSERT_TRUE(Settled("save-dialog", step));
  Tool("key alt+t");
  ASSERT_TRUE(Settled("save-type-list", step));
  Tool("key t");
  ASSERT_TRUE(Settled("save-type-chosen", step));
  Tool("key alt+n");
  ASSERT_TRUE(Settled("save-name-field", step));
  Type(InsideName(folder / "turned"), 30);
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("save-tiff-options", step));
  Tool("key Return");
  std::filesystem::path saved;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
          std::string name = entry.path().filename().string();
          for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
          if (name == "turned.tif") saved = entry.path();
        }
        return !saved.empty();
      },
      std::chrono::seconds(60)))
      << "no TIFF file was written in " << folder;
  ASSERT_TRUE(Settled("saved", step));
  // tiffinfo reads the turned half size: 60 wide, 80 high.
  const std::filesystem::path info = folder / "tiffinfo.txt";
  ASSERT_EQ(std::system(("/usr/bin/tiffinfo " + saved.string() + " > " + info.string() + " 2>&1").c_str()), 0);
  std::ifstream infoText(info);
  const std::string text((std::istreambuf_iterator<char>(infoText)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Image Width: 60 Image Length: 80"), std::string::npos) << text;
  // ImageMagick's cubic (a = -0.75) reduction of the same decoded photo,
  // turned: within a few levels (the two JPEG decoders round apart too).
  ASSERT_EQ(std::system(("/usr/bin/tifftopnm " + saved.string() + " > " + (folder / "saved.ppm").string() + " 2>/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/djpeg -dct int -nosmooth -pnm " + photo + " > " + (folder / "djpeg.ppm").string()).c_str()), 0);
  ASSERT_EQ(std::system(("convert " + (folder / "djpeg.ppm").string() +
                         " -filter Cubic -define filter:b=0 -define filter:c=0.75 -resize 50% -rotate 90 -depth 8 ppm:" +
                         (folder / "magick.ppm").string())
                            .c_str()),
            0);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<uint8_t> ours = PpmSamples(folder / "saved.ppm", w1, h1), theirs = PpmSamples(folder / "magick.ppm", w2, h2);
  ASSERT_EQ(w1, 60);
  ASSERT_EQ(h1, 80);
  ASSERT_EQ(w2, w1);
  ASSERT_EQ(h2, h1);
  ASSERT_EQ(ours.size(), theirs.size());
  int largest = 0;
  double total = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int d = std::abs(int(ours[i]) - int(theirs[i]));
    largest = std::max(largest, d);
    total += d;
  }
  EXPECT_LE(total / double(ours.size()), 1.0);
  EXPECT_LE(largest, 6);
}

}  // namespace
