// What a printer's PPD makes of the device: raster or PostScript, the depth
// from the default colour model (a one-bit black queue is a one-bit
// device), and a sheet only from finite, sensible numbers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/gdi/PrinterPpd.h"

namespace {

// Parses the text into a fresh device, so a field for which the PPD gives nothing usable keeps its
// default.
PrinterDevice Read(const std::string& ppd) {
  std::istringstream in(ppd);
  PrinterDevice device;
  ReadPrinterPpd(in, device);
  return device;
}

// A filter that ends in CUPS raster: the cases that start with this line expect a raster device,
// those without it a PostScript one.
constexpr const char* kRaster = "*cupsFilter2: \"application/vnd.cups-postscript application/vnd.cups-raster 0 -\"\n";

TEST(PrinterPpdTest, TheDepthComesFromTheDefaultColourModel) {
  struct Case {
    const char* what;
    std::string ppd;
    bool postScript;
    // Bits per pixel over all colours: 8 bits each for red, green and blue make 24.
    int bits;
  };
  // A PostScript device stays at 24 bits whatever the colour keys say. For raster, the default
  // model's code wins over the general keys: Mono gives 1 bit despite a colour device, and RGB
  // gives 24 despite a cupsBitsPerColor of 1. The quoted code may run over a line break, and when
  // it is empty the model's name decides.
  const Case cases[] = {
      {"a PostScript printer", "*ColorDevice: True\n", true, 24},
      {"a black PostScript printer keeps its pass-through", "*ColorDevice: False\n*cupsBitsPerColor: 1\n", true, 24},
      {"a colour raster printer", std::string(kRaster) + "*ColorDevice: True\n", false, 24},
      {"a grey raster printer", std::string(kRaster) + "*ColorDevice: False\n", false, 8},
      {"bits and space named alone", std::string(kRaster) + "*cupsBitsPerColor: 1\n*cupsColorSpace: 3\n", false, 1},
      {"the default model's code over several lines",
       std::string(kRaster) +
           "*ColorDevice: True\n*DefaultColorModel: Mono\n"
           "*ColorModel RGB/Colour: \"<</cupsColorSpace 1/cupsBitsPerColor 8>>setpagedevice\"\n"
           "*ColorModel Mono/Black: \"<</cupsColorOrder 0/cupsColorSpace 18\n/cupsBitsPerColor 1>>setpagedevice\"\n",
       false, 1},
      {"a colour default model", std::string(kRaster) +
                                     "*cupsBitsPerColor: 1\n*DefaultColorModel: RGB\n"
                                     "*ColorModel RGB: \"<</cupsColorSpace 1/cupsBitsPerColor 8>>setpagedevice\"\n",
       false, 24},
      {"a grey model named only", std::string(kRaster) + "*DefaultColorModel: Gray\n*ColorModel Gray: \"\"\n", false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PrinterDevice device = Read(c.ppd);
    EXPECT_EQ(device.postScript, c.postScript);
    EXPECT_EQ(device.bitsPixel, c.bits);
  }
}

TEST(PrinterPpdTest, OnlyFiniteSensibleNumbersMakeTheSheet) {
  // An untouched device supplies the fallback values, so the cases do not repeat the defaults as
  // numbers.
  const PrinterDevice standard;
  struct Case {
    const char* dimension;
    const char* area;
    int paperWidth, printableWidth, offsetY;
  };
  // At 300 dpi a point is 300 / 72 pixels: 612 points give 2550, the area from 18 to 594 gives
  // 2400, and the top margin of 792 - 774 = 18 gives 75. An unusable paper size, even a finite one
  // of 10 points, leaves the default sheet; an unusable area alone keeps the paper and makes its
  // full width printable.
  const Case cases[] = {
      {"612 792", "18 36 594 774", 2550, 2400, 75},
      {"nan nan", "0 0 612 792", standard.paperWidth, standard.printableWidth, standard.offsetY},
      {"612 inf", "0 0 612 792", standard.paperWidth, standard.printableWidth, standard.offsetY},
      {"1e400 792", "0 0 612 792", standard.paperWidth, standard.printableWidth, standard.offsetY},
      {"612 792", "nan 0 612 792", 2550, 2550, 0},
      {"612 792", "0 0 -nan 792", 2550, 2550, 0},
      {"10 792", "0 0 10 792", standard.paperWidth, standard.printableWidth, standard.offsetY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dimension) + " / " + c.area);
    const PrinterDevice device = Read(std::string("*DefaultResolution: 300dpi\n*DefaultPageSize: Letter\n") +
                                      "*PaperDimension Letter: \"" + c.dimension + "\"\n*ImageableArea Letter: \"" +
                                      c.area + "\"\n");
    EXPECT_EQ(device.paperWidth, c.paperWidth);
    EXPECT_EQ(device.printableWidth, c.printableWidth);
    EXPECT_EQ(device.offsetY, c.offsetY);
    EXPECT_GT(device.printableHeight, 0);
  }
  // Resolutions past any printer's leave the default.
  EXPECT_EQ(Read("*DefaultResolution: 99999999999999999999dpi\n").dpiX, standard.dpiX);
  // With two numbers, the second is the vertical resolution.
  EXPECT_EQ(Read("*DefaultResolution: 600x1200dpi\n").dpiY, 1200);
}

}  // namespace
