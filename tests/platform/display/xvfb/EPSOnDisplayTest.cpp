// A photo saved as EPS as a person does it: File > Save As, the EPS type, a
// name with a space, Save and OK in the EPS options; Ghostscript renders the
// file with the photo's pixels at its resolution, and opened again from File
// > Open it shows as it did.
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

class EPSOnDisplay : public photo_on_display::PersonWithAPhoto {
 protected:
  std::vector<uint8_t> Ppm(const std::string& command, const std::string& ppm, int& width, int& height) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return PpmSamples(folder_ / ppm, width, height);
  }
};

TEST_F(EPSOnDisplay, APhotoSavedAsEPSRendersAndOpensAgain) {
  for (const char* tool : {"/usr/bin/gs", "/usr/bin/pngtopnm"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  PngImage opened;
  Box photo;
  OPEN_PHOTO("eps-on-display", gradient_photo::Named("the photo.jpg"), opened, photo);

  // File > Export > File Formats..., the EPS type, the name.
  PngImage step;
  ExportFileFormats();
  ASSERT_TRUE(Settled("save-dialog", step));
  Tool("key alt+t");
  Tool("key alt+Down");
  ASSERT_TRUE(Settled("save-type-list", step));
  Tool("key e Return");
  ASSERT_TRUE(Settled("save-type-chosen", step));
  Tool("key alt+n");
  Tool("key ctrl+a");
  Type(InsideName(folder_ / "my photo"), 30);
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  // The EPS options: as they are.
  ASSERT_TRUE(Settled("eps-options", step));
  Tool("key Return");
  const fs::path saved = folder_ / "my photo.EPS";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "no EPS file was written in " << folder_ << " (see " << Log() << ")";
  ASSERT_TRUE(Settled("saved", step));
  EXPECT_EQ(running_->Ended(), -1) << "the program ended after the save (see " << Log() << ")";

  // Ghostscript draws the photo as the program decoded it, a pixel a pixel
  // at the photo's 72 pixels per inch.
  int width = 0, height = 0;
  const std::string kqconvert = std::string(LUMI_BIN_DIR) + "/kqconvert";
  const std::vector<uint8_t> decoded = Ppm("'" + kqconvert + "' '" + (folder_ / "the photo.jpg").string() + "' '" +
                                               (folder_ / "photo.ppm").string() + "' 2>/dev/null",
                                           "photo.ppm", width, height);
  ASSERT_EQ(decoded.size(), size_t(gradient_photo::kWidth) * gradient_photo::kHeight * 3);
  const std::vector<uint8_t> rendered =
      Ppm("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -sOutputFile='" +
              (folder_ / "gs.png").string() + "' '" + saved.string() + "' && /usr/bin/pngtopnm '" +
              (folder_ / "gs.png").string() + "' > '" + (folder_ / "gs.ppm").string() + "'",
          "gs.ppm", width, height);
  EXPECT_EQ(width, gradient_photo::kWidth);
  EXPECT_EQ(height, gradient_photo::kHeight);
  EXPECT_EQ(rendered, decoded);

  // Closed (the opened photo is untitled and written only as a copy: Don't
  // Save) and opened again from File > Open: the window shows the same.
  Tool("key ctrl+w");
  ASSERT_TRUE(Settled("save-question", step));
  Tool("key d");
  ASSERT_TRUE(Settled("closed", step));
  Tool("key ctrl+o");
  ASSERT_TRUE(Settled("open-dialog", step));
  Type("my photo.EPS", 30);
  ASSERT_TRUE(Settled("open-name-typed", step));
  Tool("key Return");
  PngImage reopened;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-reopened", reopened, [&](const PngImage& s) {
    const Box b = PhotoBox(s);
    return b.right - b.left >= gradient_photo::kWidth - 2 && b.bottom - b.top >= gradient_photo::kHeight - 2;
  })) << "the EPS file does not show (see " << name_ << "-reopened.png)";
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
