// A photo saved as a PICT file as a person does it: File > Save As, the
// PICT type, a name of Cyrillic letters with a space, Save and Save in the
// box that warns of what the format cannot keep; the file holds the
// photo's pixels (as the program and ImageMagick read it), and opened again
// from File > Open it shows as it did.
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using gradient_photo::Box;
using gradient_photo::PhotoBox;
namespace fs = std::filesystem;

class PICTOnDisplay : public photo_on_display::PersonWithAPhoto {
 protected:
  // The samples of a file as kqconvert reads it, written as a PPM.
  std::vector<uint8_t> OursOf(const fs::path& file, const std::string& ppm) {
    const std::string kqconvert = std::string(LUMI_BIN_DIR) + "/kqconvert";
    EXPECT_EQ(std::system(("'" + kqconvert + "' '" + file.string() + "' '" + (folder_ / ppm).string() + "' 2>/dev/null")
                              .c_str()),
              0)
        << file;
    int width = 0, height = 0;
    return PpmSamples(folder_ / ppm, width, height);
  }
};

TEST_F(PICTOnDisplay, APhotoSavedAsPICTOpensAgainWithItsPixels) {
  if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick is missing (see devtools/packages.txt)";
  PngImage opened;
  Box photo;
  OPEN_PHOTO("pict-on-display", gradient_photo::Named("the photo.jpg"), opened, photo);

  // File > Export > File Formats..., the PICT type, the name.
  PngImage step;
  ExportFileFormats();
  ASSERT_TRUE(Settled("save-dialog", step));
  Tool("key alt+t");
  Tool("key alt+Down");
  ASSERT_TRUE(Settled("save-type-list", step));
  Tool("key p Return");
  ASSERT_TRUE(Settled("save-type-chosen", step));
  Tool("key alt+n");
  Tool("key ctrl+a");
  Type(InsideName(folder_) + "\\\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE \xD0\xB4\xD0\xBD\xD1\x8F", 30);  // фото дня
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  // The image resources the picture cannot carry: Save anyway.
  ASSERT_TRUE(Settled("save-resources-box", step));
  Tool("key Return");
  const fs::path saved = folder_ / "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE \xD0\xB4\xD0\xBD\xD1\x8F.PIC";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "no PICT file was written in " << folder_ << " (see " << Log() << ")";
  ASSERT_TRUE(Settled("saved", step));
  EXPECT_EQ(running_->Ended(), -1) << "the program ended after the save (see " << Log() << ")";

  // The file holds the photo as the program decoded it; ImageMagick reads
  // the same pixels.
  const std::vector<uint8_t> photoPixels = OursOf(folder_ / "the photo.jpg", "photo.ppm");
  ASSERT_EQ(photoPixels.size(), size_t(gradient_photo::kWidth) * gradient_photo::kHeight * 3);
  EXPECT_EQ(OursOf(saved, "saved.ppm"), photoPixels);
  ASSERT_EQ(std::system(("/usr/bin/convert 'PICT:" + saved.string() + "' 'ppm:" + (folder_ / "magick.ppm").string() +
                         "'")
                            .c_str()),
            0);
  int width = 0, height = 0;
  EXPECT_EQ(PpmSamples(folder_ / "magick.ppm", width, height), photoPixels);

  // Closed (the opened photo is untitled and written only as a copy: Don't
  // Save) and opened again from File > Open: the window shows the same.
  Tool("key ctrl+w");
  ASSERT_TRUE(Settled("save-question", step));
  Tool("key d");
  ASSERT_TRUE(Settled("closed", step));
  Tool("key ctrl+o");
  ASSERT_TRUE(Settled("open-dialog", step));
  Type("\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE \xD0\xB4\xD0\xBD\xD1\x8F.PIC", 30);
  ASSERT_TRUE(Settled("open-name-typed", step));
  Tool("key Return");
  PngImage reopened;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-reopened", reopened, [&](const PngImage& s) {
    const Box b = PhotoBox(s);
    return b.right - b.left >= gradient_photo::kWidth - 2 && b.bottom - b.top >= gradient_photo::kHeight - 2;
  })) << "the PICT file does not show (see " << name_ << "-reopened.png)";
  ASSERT_TRUE(Settled("reopened", reopened));
  const Box again = PhotoBox(reopened);
  ASSERT_EQ(again.right - again.left, photo.right - photo.left);
  ASSERT_EQ(again.bottom - again.top, photo.bottom - photo.top);
  int differing = 0;
  for (int y = 0; y < photo.bottom - photo.top; ++y)
    for (int x = 0; x < photo.right - photo.left; ++x)
      differing += PixelAt(opened, photo.left + x, photo.top + y) != PixelAt(reopened, again.left + x, again.top + y);
  EXPECT_EQ(differing, 0) << "(see " << name_ << "-opened.png and " << name_ << "-reopened.png)";
}

}  // namespace
