// A queue of a private cupsd whose driver takes one-bit black raster pages
// (its PPD's default colour model says one bit of black) is a one-bit
// raster printer to the program, so that pages for it are halftoned by the
// engine with the document's screen; a job for it arrives as raster.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/platform/display/xvfb/PrivateCupsd.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"

namespace {

namespace fs = std::filesystem;
using private_cupsd::kOneBitRasterPpd;
using private_cupsd::PrivateCupsd;
using private_cupsd::ReadAll;

TEST(CupsQueueDevice, AOneBitBlackRasterQueueIsAOneBitRasterPrinter) {
  PrivateCupsd cups(fs::path(LUMI_TEST_OUTPUT) / "one-bit-queue", kOneBitRasterPpd, "BlackRaster");
  // No skip: a machine that runs this test has the packages to print.
  ASSERT_TRUE(cups.Ready()) << cups.Reason();
  setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
  PrinterDevice device;
  const bool found = FindPrinterDevice("BlackRaster", device);
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(found);
  EXPECT_FALSE(device.postScript);
  EXPECT_EQ(device.bitsPixel, 1);
  EXPECT_EQ(device.dpiX, 150);
  EXPECT_EQ(device.paperWidth, 1275);
  EXPECT_EQ(device.printableWidth, 1200);

  // A page for it: the device context is one bit deep, and the job reaches
  // the queue's file as CUPS raster.
  setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
  HDC dc = CreateDC("WINSPOOL", "BlackRaster", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
  DOCINFO info;
  info.lpszDocName = "one bit";
  ASSERT_GT(StartDoc(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  PatBlt(dc, 100, 100, 300, 200, BLACKNESS);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0) << PrinterJobError();
  DeleteDC(dc);
  const bool arrived = WaitFor([&] { return ReadAll(cups.Output()).size() > 4; }, std::chrono::seconds(60));
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(arrived) << "no job arrived in " << cups.Output() << " (see " << cups.ErrorLog() << ")";
  // The sync word of CUPS raster, in either byte order ("RaS3", "3SaR" ...).
  const std::string sync = ReadAll(cups.Output()).substr(0, 4);
  EXPECT_TRUE(sync.find("RaS") == 0 || sync.find("SaR") == 1) << "the queue's file holds raster: " << sync;
}

}  // namespace
