// Exporting a photo as PDF as a person does it: a JPEG named in Cyrillic
// letters opened from the command line, File > Create Pagerly File (the
// save dialog offers the PDF type alone), a name, Save. pdftoppm shows the
// photo on a page of its size; after the photo turns grey, a second export
// under the same name asks before it replaces the file, and the new file
// shows the grey photo, whole, with nothing left beside it.
#include <algorithm>
#include <cmath>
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

// Red across, green down, blue rising along the diagonal: smooth, as a photo is.
PhotoColour ColourAt(int x, int y) {
  return PhotoColour{uint8_t(255 * x / (kPhotoWidth - 1)), uint8_t(255 * y / (kPhotoHeight - 1)),
                     uint8_t((x + y) * 255 / (kPhotoWidth + kPhotoHeight))};
}

// pdftoppm's page at 72 dots per inch, as RGB bytes with its size.
std::vector<uint8_t> RenderPage(const fs::path& pdf, int& width, int& height) {
  const fs::path stem = pdf.parent_path() / "page";
  fs::remove(stem.string() + ".ppm");
  if (std::system(("/usr/bin/pdftoppm -r 72 -singlefile '" + pdf.string() + "' '" + stem.string() + "'").c_str()) != 0)
    return {};
  std::ifstream in(stem.string() + ".ppm", std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  return in ? rgb : std::vector<uint8_t>{};
}

std::vector<std::string> Files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

TEST_F(PersonAtTheDisplay, APhotoExportedAsPdfShowsOnAPageOfItsSize) {
  for (const char* tool : {"/usr/bin/cjpeg", "/usr/bin/djpeg", "/usr/bin/pdftoppm", "/usr/bin/qpdf"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(kOutput) / "pdf-export-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // фото один.jpg
  const std::string photo =
      MakeJpegPhoto(folder / "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE \xD0\xBE\xD0\xB4\xD0\xB8\xD0\xBD.jpg", kPhotoWidth,
                    kPhotoHeight, ColourAt);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  ASSERT_EQ(std::system(("/usr/bin/djpeg -pnm '" + photo + "' > '" + (folder / "photo.ppm").string() + "'").c_str()), 0);
  std::vector<uint8_t> pixels;
  {
    std::ifstream in(folder / "photo.ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maximum = 0;
    in >> magic >> w >> h >> maximum;
    in.get();
    pixels.resize(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  }
  START_PROGRAM("pdf-export", "'" + photo + "'");

  // страница: the name typed in the save dialog.
  const std::string name = "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0";
  const fs::path saved = folder / (name + ".PDF");
  PngImage step;
  auto saveAsPdf = [&](const std::string& label) {
    Tool("key alt+f");
    ASSERT_TRUE(Settled(label + "-file-menu", step));
    Tool("key y");
    ASSERT_TRUE(Settled(label + "-save-dialog", step));
    Tool("key alt+n");
    Type(InsideName(folder / name), 20);
    ASSERT_TRUE(Settled(label + "-name-typed", step));
    Tool("key Return");
  };

  saveAsPdf("first");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "no PDF was written in " << folder << " (see " << Log() << ")";
  ASSERT_TRUE(Settled("first-saved", step));
  ASSERT_EQ(running_->Ended(), -1) << "the program ended after the save (see " << Log() << ")";
  EXPECT_EQ(std::system(("/usr/bin/qpdf --check '" + saved.string() + "' > /dev/null").c_str()), 0);
  int width = 0, height = 0;
  const std::vector<uint8_t> first = RenderPage(saved, width, height);
  ASSERT_EQ(width, kPhotoWidth) << "the page is the photo's size at 72 pixels per inch";
  ASSERT_EQ(height, kPhotoHeight);
  EXPECT_GE(Psnr(first, pixels), 38.0);

  // Quality > Mode > Grayscale, OK in the alert; then the same save again,
  // answering the question whether to replace the file.
  Tool("key alt+q");
  ASSERT_TRUE(Settled("quality-menu", step));
  Tool("key m");
  ASSERT_TRUE(Settled("mode-menu", step));
  Tool("key g");
  ASSERT_TRUE(Settled("greyscale-alert", step));
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-greyscale", step, [](const PngImage& s) { return GreyPixels(s) > 20000; }))
      << "the photo did not turn grey (see " << name_ << "-greyscale.png)";
  const auto before = fs::last_write_time(saved);
  const std::vector<std::string> filesBefore = Files(folder);
  saveAsPdf("second");
  ASSERT_TRUE(Settled("replace-question", step));
  Tool("key y");
  ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(saved) != before || running_->Ended() >= 0; },
                      std::chrono::seconds(60)))
      << "the PDF was not replaced (see " << name_ << "-replace-question.png, " << Log() << ")";
  ASSERT_TRUE(Settled("second-saved", step));
  ASSERT_EQ(running_->Ended(), -1) << "the program ended after the second save (see " << Log() << ")";
  EXPECT_EQ(std::system(("/usr/bin/qpdf --check '" + saved.string() + "' > /dev/null").c_str()), 0);
  const std::vector<uint8_t> second = RenderPage(saved, width, height);
  ASSERT_EQ(width, kPhotoWidth);
  ASSERT_EQ(second.size(), first.size());
  size_t grey = 0;
  for (size_t i = 0; i < second.size(); i += 3) grey += second[i] == second[i + 1] && second[i + 1] == second[i + 2];
  EXPECT_GT(grey, second.size() / 3 * 99 / 100) << "the replaced file shows the grey photo";
  EXPECT_EQ(Files(folder), filesBefore) << "the replacing left a file beside the PDF";
}

}  // namespace
