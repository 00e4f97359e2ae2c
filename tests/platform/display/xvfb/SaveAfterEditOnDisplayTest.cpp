// Saving an edited photo as a person does it: a colour JPEG opened from the
// command line becomes greyscale through Quality > Mode > Grayscale, and
// File > Save As writes it as TIFF while the program pages the changed
// picture out in the background. The program keeps running, the TIFF reads
// back grey with the photo's brightness, and the JPEG is left as it was.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

constexpr int kPhotoWidth = 240, kPhotoHeight = 160;

// Red across, green down, a blue wave.
PhotoColour ColourAt(int x, int y) {
  return PhotoColour{uint8_t(255 * x / (kPhotoWidth - 1)), uint8_t(255 * y / (kPhotoHeight - 1)),
                     uint8_t((x * 7 + y * 3) % 256)};
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(PersonAtTheDisplay, AnEditedPhotoSavedAsTiffReadsBackWithTheEdit) {
  for (const char* tool : {"/usr/bin/cjpeg", "/usr/bin/tiffinfo"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(kOutput) / "save-after-edit-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "photo.jpg", kPhotoWidth, kPhotoHeight, ColourAt);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  const std::string original = FileBytes(photo);
  START_PROGRAM("save-after-edit", "'" + photo + "'");

  // Quality > Mode > Grayscale, and OK in the alert about the colours.
  PngImage step;
  Tool("key alt+q");
  ASSERT_TRUE(Settled("quality-menu", step));
  Tool("key m");
  ASSERT_TRUE(Settled("mode-menu", step));
  Tool("key g");
  ASSERT_TRUE(Settled("greyscale-alert", step));
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-greyscale", step, [](const PngImage& s) { return GreyPixels(s) > 20000; }))
      << "the photo did not turn grey (see " << name_ << "-greyscale.png)";
  ASSERT_TRUE(Settled("greyscale", step));

  // File > Export > File Formats..., the TIFF type, a name, and OK in the
  // TIFF options.
  ExportFileFormats();
  ASSERT_TRUE(Settled("save-dialog", step));
  Tool("key alt+t");
  ASSERT_TRUE(Settled("save-type-list", step));
  Tool("key t");
  ASSERT_TRUE(Settled("save-type-chosen", step));
  Tool("key alt+n");
  ASSERT_TRUE(Settled("save-name-field", step));
  Type(InsideName(folder / "edited"), 30);
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("save-tiff-options", step));
  Tool("key Return");
  const fs::path saved = folder / "edited.TIF";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "no TIFF file was written in " << folder << " (see " << Log() << ")";
  ASSERT_EQ(running_->Ended(), -1) << "the program ended while it saved (see " << Log() << ")";
  ASSERT_TRUE(Settled("saved", step));
  EXPECT_EQ(running_->Ended(), -1) << "the program ended after the save (see " << Log() << ")";
  EXPECT_EQ(FileBytes(photo), original) << "the opened JPEG changed";

  // tiffinfo reads one grey sample per pixel at the photo's size.
  const fs::path info = folder / "tiffinfo.txt";
  ASSERT_EQ(std::system(("/usr/bin/tiffinfo '" + saved.string() + "' > '" + info.string() + "' 2>&1").c_str()), 0);
  const std::string text = FileBytes(info);
  EXPECT_NE(text.find("Image Width: 240 Image Length: 160"), std::string::npos) << text;
  EXPECT_NE(text.find("Samples/Pixel: 1"), std::string::npos) << text;
  // Read back by the program's own reader: a grey picture (it can only be
  // written as a grey map) of the photo: dark at the top left where the
  // photo is black, bright at the bottom right, brighter to the right and
  // downwards as the red and the green grow.
  const fs::path pgm = folder / "edited.pgm";
  ASSERT_EQ(std::system(("'" + std::string(LUMI_BIN_DIR) + "/kqconvert' '" + saved.string() + "' '" + pgm.string() + "'")
                            .c_str()),
            0);
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  ASSERT_EQ(magic, "P5");
  ASSERT_EQ(width, kPhotoWidth);
  ASSERT_EQ(height, kPhotoHeight);
  std::vector<uint8_t> grey(size_t(width) * size_t(height));
  in.read(reinterpret_cast<char*>(grey.data()), std::streamsize(grey.size()));
  ASSERT_TRUE(in);
  auto mean = [&](int left, int top, int right, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) sum += grey[size_t(y) * size_t(width) + size_t(x)];
    return sum / double((right - left) * (bottom - top));
  };
  EXPECT_LT(mean(0, 0, 8, 8), 30);
  EXPECT_GT(mean(width - 8, height - 8, width, height), 200);
  EXPECT_GT(mean(width * 3 / 4, 0, width, height), mean(0, 0, width / 4, height) + 40);
  EXPECT_GT(mean(0, height * 3 / 4, width, height), mean(0, 0, width, height / 4) + 40);
}

}  // namespace
