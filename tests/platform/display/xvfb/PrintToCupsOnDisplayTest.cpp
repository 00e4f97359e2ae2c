// Printing a photo as a person does it, to a printer of this computer: a
// private cupsd (its configuration, spool and socket in the build folder)
// with one PostScript queue whose device is a file. The photo is opened from
// the command line; Page Setup turns the labels on; File > Print lists the
// queue as the default printer and OK sends the job. What arrived in the
// queue's file renders in Ghostscript with the photo centred on the sheet,
// close to the photo's own pixels.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/platform/display/xvfb/PrivateCupsd.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

constexpr int kPhotoWidth = 240, kPhotoHeight = 160;

PhotoColour ColourAt(int x, int y) {
  return PhotoColour{uint8_t(255 * x / (kPhotoWidth - 1)), uint8_t(255 * y / (kPhotoHeight - 1)),
                     uint8_t((x + y) * 255 / (kPhotoWidth + kPhotoHeight))};
}

using private_cupsd::PrivateCupsd;
using private_cupsd::ReadAll;

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

TEST_F(PersonAtTheDisplay, APhotoPrintedToACupsQueueArrivesCentredOnTheSheet) {
  for (const char* tool : {"/usr/bin/cjpeg", "/usr/bin/djpeg", "/usr/bin/gs"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(kOutput) / "print-to-cups-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  PrivateCupsd cups(fs::path(kOutput) / "print-to-cups-server");
  // No skip: a machine that runs this test has the packages to print.
  ASSERT_TRUE(cups.Ready()) << cups.Reason();
  setenv("CUPS_SERVER", cups.Socket().c_str(), 1);

  const std::string photo = MakeJpegPhoto(folder / "print me.jpg", kPhotoWidth, kPhotoHeight, ColourAt);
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
  START_PROGRAM("print-to-cups", "'" + photo + "'");

  // File > Page Setup, Labels on, OK.
  PngImage step;
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu", step));
  Tool("key g");
  ASSERT_TRUE(Settled("page-setup", step));
  Tool("key alt+b");
  ASSERT_TRUE(Settled("labels-on", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("page-setup-closed", step));

  // File > Print: the queue is the printer chosen; OK.
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu-again", step));
  Tool("key p");
  ASSERT_TRUE(Settled("print-dialog", step));
  Tool("key Return");
  const auto arrived = [&] {
    const std::string text = ReadAll(cups.Output());
    return text.find("%%EOF") != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return arrived() || running_->Ended() >= 0; }, std::chrono::seconds(90)))
      << "no job arrived in " << cups.Output() << " (see " << name_ << "-print-dialog.png, " << Log() << ", "
      << cups.ErrorLog() << ")";
  ASSERT_EQ(running_->Ended(), -1) << "the program ended while printing (see " << Log() << ")";
  const std::string job = ReadAll(cups.Output());
  // The opened photo is untitled.
  EXPECT_NE(job.find("Untitled-1"), std::string::npos) << "the job is named after the document";

  // Ghostscript at 72 dots per inch: one dot per photo pixel (the photo is
  // at 72 pixels per inch), the sheet Letter.
  const fs::path page = folder / "page.png";
  ASSERT_EQ(std::system(("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile='" +
                         page.string() + "' '" + cups.Output().string() + "' 2>'" + (folder / "gs.log").string() + "'")
                            .c_str()),
            0)
      << ReadAll(folder / "gs.log");
  PngImage sheet;
  ASSERT_TRUE(ReadPng(page.string(), sheet));
  ASSERT_EQ(sheet.width, 612);
  ASSERT_EQ(sheet.height, 792);
  const int left = (612 - kPhotoWidth) / 2, top = (792 - kPhotoHeight) / 2;
  std::vector<uint8_t> printed;
  for (int y = top; y < top + kPhotoHeight; ++y) {
    for (int x = left; x < left + kPhotoWidth; ++x) {
      const uint32_t p = sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(x)];
      printed.push_back(uint8_t(p >> 16)), printed.push_back(uint8_t(p >> 8)), printed.push_back(uint8_t(p));
    }
  }
  EXPECT_GE(Psnr(printed, pixels), 30.0) << "the photo is not where it belongs on " << page;
  // The label stands just above the photo; far above and below it the sheet is white.
  const auto inked = [&](int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < sheet.width; ++x) n += (sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  EXPECT_GT(inked(top - 70, top - 2), 20) << "no label above the photo on " << page;
  EXPECT_EQ(inked(0, top - 80), 0) << "ink far above the photo on " << page;
  EXPECT_EQ(inked(top + kPhotoHeight + 2, sheet.height), 0) << "ink below the photo on " << page;
}

}  // namespace
