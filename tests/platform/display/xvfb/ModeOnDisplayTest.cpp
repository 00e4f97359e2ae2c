// Mode changes as a person makes them on the display: a colour photo opened
// from the command line becomes greyscale through Quality > Mode >
// Grayscale (answering the alert), then a bitmap by diffusion through
// Quality > Mode > Bitmap; the screen shows the grey photo and then black
// and white dots; Edit > Undo brings the grey photo back and Ctrl+Z the
// bitmap again. The grey photo and the bitmap are saved as TIFF files:
// tiffinfo reads one bit per sample in the bitmap's, and its mean stays
// within 2 % of the grey photo's.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 240, kPhotoHeight = 160;


// Pure black and white pixels side by side on a row: a dithered bitmap.
int Speckles(const PngImage& shot) {
  int n = 0;
  for (size_t i = 1; i < shot.pixels.size(); ++i) {
    const uint32_t a = shot.pixels[i - 1] & 0xFFFFFF, b = shot.pixels[i] & 0xFFFFFF;
    n += (a == 0 && b == 0xFFFFFF) || (a == 0xFFFFFF && b == 0);
  }
  return n;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The mean of a picture's samples (0..1) as ImageMagick reads it; -1 when it cannot.
double MeanOf(const std::filesystem::path& picture, const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / (picture.stem().string() + "-mean.txt");
  const std::string command =
      "/usr/bin/convert '" + picture.string() + "' -format '%[fx:mean]' info: > '" + out.string() + "' 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  try {
    return std::stod(FileText(out));
  } catch (...) {
    return -1;
  }
}

class ModeOnDisplay : public PersonAtTheDisplay {
 protected:
  // File > Export > File Formats..., the TIFF type, the name, and OK in the
  // TIFF options; answers the file written.
  std::filesystem::path SaveAsTiff(const std::filesystem::path& folder, const std::string& name) {
    PngImage step;
    ExportFileFormats();
    EXPECT_TRUE(Settled("save-" + name + "-dialog", step));
    Tool("key alt+t");
    EXPECT_TRUE(Settled("save-" + name + "-type-list", step));
    Tool("key t");
    EXPECT_TRUE(Settled("save-" + name + "-type-chosen", step));
    Tool("key alt+n");
    EXPECT_TRUE(Settled("save-" + name + "-name-field", step));
    Type(InsideName(folder / name), 30);
    EXPECT_TRUE(Settled("save-" + name + "-name-typed", step));
    Tool("key Return");
    EXPECT_TRUE(Settled("save-" + name + "-tiff-options", step));
    Tool("key Return");
    const std::filesystem::path saved = folder / (name + ".TIF");
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(saved) || running_->Ended() >= 0; },
                        std::chrono::seconds(60)))
        << "no TIFF file was written in " << folder << " (see " << Log() << ")";
    EXPECT_TRUE(Settled("saved-" + name, step));
    return saved;
  }
};

TEST_F(ModeOnDisplay, GreyscaleThenBitmapByDiffusionUndoAndRedo) {
  for (const char* tool : {"/usr/bin/cjpeg", "/usr/bin/tiffinfo", "/usr/bin/convert"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "mode-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Red across, green down, a blue wave: every grey level somewhere.
  const std::string photo = MakeJpegPhoto(folder / "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE colour.jpg", kPhotoWidth,
                                          kPhotoHeight, [](int x, int y) {
                                            return PhotoColour{uint8_t(255 * x / (kPhotoWidth - 1)),
                                                               uint8_t(255 * y / (kPhotoHeight - 1)),
                                                               uint8_t((x * 7 + y * 3) % 256)};
                                          });
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("mode-on-display", "'" + photo + "'");
  PngImage step;

  // Quality > Mode > Grayscale, and OK in the alert about the colours.
  Tool("key alt+q");
  ASSERT_TRUE(Settled("quality-menu", step));
  Tool("key m");
  ASSERT_TRUE(Settled("mode-menu", step));
  Tool("key g");
  ASSERT_TRUE(Settled("greyscale-alert", step));
  Tool("key Return");
  PngImage grey;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-greyscale", grey, [](const PngImage& s) { return GreyPixels(s) > 20000; }))
      << "the photo did not turn grey (see " << name_ << "-greyscale.png)";
  ASSERT_TRUE(Settled("greyscale", grey));
  const std::filesystem::path greyFile = SaveAsTiff(folder, "grey");
  // Quality > Mode > Bitmap, Flatten (the opened photo is a layer), and
  // Diffusion Dither at the photo's resolution.
  Tool("key alt+q");
  ASSERT_TRUE(Settled("quality-menu-again", step));
  Tool("key m");
  ASSERT_TRUE(Settled("mode-menu-again", step));
  Tool("key b");
  ASSERT_TRUE(Settled("flatten-question", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("bitmap-dialog", step));
  Tool("key alt+d");
  ASSERT_TRUE(Settled("bitmap-diffusion", step));
  Tool("key Return");
  PngImage bits;
  // The windows' own frames draw black beside white too: the dots are
  // counted over what the screen showed at the start.
  const int frames = Speckles(start_);
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-bitmap", bits, [&](const PngImage& s) { return Speckles(s) > frames + 5000; }))
      << "the photo did not become a bitmap (see " << name_ << "-bitmap.png)";
  ASSERT_TRUE(Settled("bitmap", bits));

  // Edit > Undo (the first item of the Edit menu) shows the grey photo again.
  Tool("key alt+e");
  ASSERT_TRUE(Settled("edit-menu", step));
  Tool("key Return");
  PngImage undone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undone", undone,
                        [&](const PngImage& s) { return GreyPixels(s) > 20000 && Speckles(s) < frames + 1000; }))
      << "undo did not bring the grey photo back (see " << name_ << "-undone.png)";
  ASSERT_TRUE(Settled("undone", undone));
  // Ctrl+Z redoes the bitmap.
  Tool("key ctrl+z");
  PngImage redone;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-redone", redone, [&](const PngImage& s) { return Speckles(s) > frames + 5000; }))
      << "redo did not bring the bitmap back (see " << name_ << "-redone.png)";
  ASSERT_TRUE(Settled("redone", redone));

  // Saved as TIFF: one bit per sample, and the dots keep the grey photo's tone.
  const std::filesystem::path bitsFile = SaveAsTiff(folder, "dots");
  const std::filesystem::path info = folder / "tiffinfo.txt";
  ASSERT_EQ(std::system(("/usr/bin/tiffinfo '" + bitsFile.string() + "' > '" + info.string() + "' 2>&1").c_str()), 0);
  const std::string text = FileText(info);
  EXPECT_NE(text.find("Bits/Sample: 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Image Width: 240 Image Length: 160"), std::string::npos) << text;
  const double greyMean = MeanOf(greyFile, folder), bitsMean = MeanOf(bitsFile, folder);
  ASSERT_GE(greyMean, 0) << "ImageMagick cannot read " << greyFile;
  ASSERT_GE(bitsMean, 0) << "ImageMagick cannot read " << bitsFile;
  EXPECT_NEAR(bitsMean, greyMean, 0.02) << "the dots' mean against the grey photo's";
}

}  // namespace
