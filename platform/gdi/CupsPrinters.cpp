// The printers of this computer are CUPS destinations. What a destination's
// driver would report comes from its PPD; a destination without one (a
// driverless or raw queue) is taken as a 300 dpi PostScript printer on
// Letter paper with quarter-inch margins.
//
// libcups is loaded the first time a printer is asked for: with its thirty
// libraries it cost every start of the program and of the command-line tools
// a few milliseconds, though most never print. Only its headers are needed at
// build time.
#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "platform/gdi/LoadedLibrary.h"
#include "platform/gdi/Printer.h"

namespace {

struct CupsCalls {
  decltype(&::cupsGetDests) getDests = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  // The PPD is the driver's own description; CUPS marks the call as old.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  decltype(&::cupsGetPPD3) getPPD3 = nullptr;
#pragma GCC diagnostic pop
  decltype(&::cupsAddOption) addOption = nullptr;
  decltype(&::cupsFreeOptions) freeOptions = nullptr;
  decltype(&::cupsPrintFile) printFile = nullptr;
  decltype(&::cupsLastErrorString) lastErrorString = nullptr;
};

const CupsCalls* Load() {
  static CupsCalls calls;
  const bool all = LoadedLibrary("libcups.so.2", "CUPS", "no printer is offered")
                       .Resolve("cupsGetDests", calls.getDests)
                       .Resolve("cupsFreeDests", calls.freeDests)
                       .Resolve("cupsGetPPD3", calls.getPPD3)
                       .Resolve("cupsAddOption", calls.addOption)
                       .Resolve("cupsFreeOptions", calls.freeOptions)
                       .Resolve("cupsPrintFile", calls.printFile)
                       .Resolve("cupsLastErrorString", calls.lastErrorString)
                       .Complete();
  return all ? &calls : nullptr;
}

const CupsCalls* Cups() {
  static const CupsCalls* const calls = Load();
  return calls;
}

struct PageFigures {
  double width = 0, height = 0;                // points
  double left = 0, bottom = 0, right = 0, top = 0;  // the imageable area
  bool hasDimension = false, hasArea = false;
};

// "*Keyword Option/Text: value" split into its parts; false for other lines.
bool SplitPpdLine(const std::string& line, std::string& keyword, std::string& option, std::string& value) {
  if (line.size() < 2 || line[0] != '*' || line[1] == '%') return false;
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  std::string head = line.substr(1, colon - 1);
  value = line.substr(colon + 1);
  const size_t quote = value.find('"');
  if (quote != std::string::npos) {
    const size_t end = value.find('"', quote + 1);
    value = value.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
  } else {
    const size_t start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? "" : value.substr(start);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  }
  const size_t space = head.find(' ');
  keyword = head.substr(0, space);
  option = space == std::string::npos ? "" : head.substr(space + 1);
  const size_t slash = option.find('/');
  if (slash != std::string::npos) option.resize(slash);
  return true;
}

void ReadPpd(const std::string& path, PrinterDevice& device) {
  std::ifstream in(path);
  std::string line, keyword, option, value, pageSize;
  std::map<std::string, PageFigures> pages;
  bool raster = false, colour = true;
  int lines = 0;
  while (std::getline(in, line) && ++lines < 200000) {
    if (!SplitPpdLine(line, keyword, option, value)) continue;
    if (keyword == "DefaultResolution") {
      int x = 0, y = 0;
      const int n = std::sscanf(value.c_str(), "%dx%d", &x, &y);
      if (n >= 1 && x >= 72 && x <= 4800) device.dpiX = device.dpiY = x;
      if (n == 2 && y >= 72 && y <= 4800) device.dpiY = y;
    } else if (keyword == "DefaultPageSize") {
      pageSize = value;
    } else if (keyword == "PaperDimension") {
      PageFigures& f = pages[option];
      f.hasDimension = std::sscanf(value.c_str(), "%lf %lf", &f.width, &f.height) == 2;
    } else if (keyword == "ImageableArea") {
      PageFigures& f = pages[option];
      f.hasArea = std::sscanf(value.c_str(), "%lf %lf %lf %lf", &f.left, &f.bottom, &f.right, &f.top) == 4;
    } else if (keyword == "cupsFilter" || keyword == "cupsFilter2") {
      if (value.find("vnd.cups-raster") != std::string::npos || value.find("vnd.cups-pdf") != std::string::npos)
        raster = true;
    } else if (keyword == "ColorDevice") {
      colour = value != "False";
    }
  }
  device.postScript = !raster;
  device.bitsPixel = raster && !colour ? 8 : 24;
  auto it = pages.find(pageSize);
  if (it == pages.end() || !it->second.hasDimension) return;
  const PageFigures& f = it->second;
  if (f.width < 72 || f.height < 72 || f.width > 14400 || f.height > 14400) return;
  const double kx = device.dpiX / 72.0, ky = device.dpiY / 72.0;
  device.paperWidth = int(std::lround(f.width * kx));
  device.paperHeight = int(std::lround(f.height * ky));
  if (f.hasArea && f.left >= 0 && f.bottom >= 0 && f.right <= f.width && f.top <= f.height && f.right > f.left &&
      f.top > f.bottom) {
    device.offsetX = int(std::lround(f.left * kx));
    device.offsetY = int(std::lround((f.height - f.top) * ky));
    device.printableWidth = int(std::lround((f.right - f.left) * kx));
    device.printableHeight = int(std::lround((f.top - f.bottom) * ky));
  } else {
    device.offsetX = device.offsetY = 0;
    device.printableWidth = device.paperWidth;
    device.printableHeight = device.paperHeight;
  }
}

}  // namespace

std::vector<PrinterDevice> CupsPrinterDevices() {
  std::vector<PrinterDevice> list;
  const CupsCalls* cups = Cups();
  if (cups == nullptr) return list;
  cups_dest_t* dests = nullptr;
  const int count = cups->getDests(&dests);
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance != nullptr) continue;
    PrinterDevice device;
    device.name = dests[i].name;
    device.isDefault = dests[i].is_default != 0;
    char ppd[1024] = {};
    time_t modified = 0;
    // The PPD is the driver's own description.
    const http_status_t status = cups->getPPD3(CUPS_HTTP_DEFAULT, dests[i].name, &modified, ppd, sizeof ppd);
    if (status == HTTP_STATUS_OK) {
      ReadPpd(ppd, device);
      unlink(ppd);
    }
    list.push_back(device);
  }
  cups->freeDests(count, dests);
  return list;
}

bool CupsPrintFile(const std::string& destination, const std::string& path, const std::string& title,
                   std::string& error) {
  const CupsCalls* cups = Cups();
  if (cups == nullptr) {
    error = "the printing system (CUPS) cannot be loaded";
    return false;
  }
  cups_option_t* options = nullptr;
  int count = cups->addOption("document-format", CUPS_FORMAT_POSTSCRIPT, 0, &options);
  const int job = cups->printFile(destination.c_str(), path.c_str(), title.c_str(), count, options);
  cups->freeOptions(count, options);
  if (job > 0) return true;
  const char* reason = cups->lastErrorString();
  error = "the printer " + destination + " did not take the job (" + (reason != nullptr ? reason : "no reason") + ")";
  return false;
}
