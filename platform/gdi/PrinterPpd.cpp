/*
 * Turns the text of a PPD into the figures of a PrinterDevice. ReadPrinterPpd walks the entries
 * that ReadPpdEntry splits off and gathers page sizes and colour models in maps by option name, so
 * a default may be named before or after the entry it refers to. Only when the reading ends are
 * the defaults looked up, the colour depth chosen and the page's points scaled to device pixels.
 * The small readers check form and range, so that an unusable value does not reach the device.
 */
#include "platform/gdi/PrinterPpd.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// The longest line, and the longest quoted value over several lines, read.
constexpr size_t kLongestValue = 65536;
// Counts only the lines ReadPrinterPpd reads itself; those ReadPpdEntry takes as the rest of a
// quoted value are bounded by kLongestValue instead.
constexpr int kMostLines = 200000;

// One page size, filled from two separate keywords in either order; each flag tells whether its
// keyword came with good numbers.
struct PageFigures {
  double width = 0, height = 0;                     // points
  double left = 0, bottom = 0, right = 0, top = 0;  // the imageable area
  bool hasDimension = false, hasArea = false;
};

// The colours a raster driver is set up for: its colour space (CUPS's
// numbers) and the bits of each colour; -1 where the PPD does not say.
struct RasterColours {
  int space = -1;
  int bits = -1;
};

// "*Keyword Option/Text: value" split into its parts; false for other
// lines. A quoted value may go on over the lines that follow.
bool ReadPpdEntry(std::istream& in, const std::string& line, std::string& keyword, std::string& option,
                  std::string& value) {
  if (line.size() < 2 || line[0] != '*' || line[1] == '%') return false;
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  const std::string head = line.substr(1, colon - 1);
  value = line.substr(colon + 1);
  const size_t quote = value.find('"');
  if (quote != std::string::npos) {
    value.erase(0, quote + 1);
    std::string more;
    // Stops at the closing quote, the size limit or the end of the stream. Without a closing
    // quote, what was gathered so far is kept as the value.
    while (value.find('"') == std::string::npos && value.size() < kLongestValue && std::getline(in, more))
      value += "\n" + more;
    const size_t end = value.find('"');
    if (end != std::string::npos) value.resize(end);
  } else {
    const size_t start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? "" : value.substr(start);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
  }
  // From the head "PageSize A4/A4 210 mm" the keyword is PageSize and the option A4. The text
  // behind the slash is dropped, so that options match the names given by the Default entries.
  const size_t space = head.find(' ');
  keyword = head.substr(0, space);
  option = space == std::string::npos ? "" : head.substr(space + 1);
  const size_t slash = option.find('/');
  if (slash != std::string::npos) option.resize(slash);
  return true;
}

// The whole number at the start of the text (after blanks), within the range.
bool ReadWhole(const char* text, long low, long high, long& value, const char** end = nullptr) {
  while (*text == ' ' || *text == '\t') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*text))) {
    // Testing before the multiplication keeps v within ten times high plus 9, so a long run of
    // digits cannot overflow.
    if (v > high) return false;
    v = v * 10 + (*text++ - '0');
  }
  if (end != nullptr) *end = text;
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// "N" or "NxM", optionally followed by "dpi".
void ReadResolution(const std::string& value, PrinterDevice& device) {
  long x = 0, y = 0;
  const char* end = nullptr;
  if (!ReadWhole(value.c_str(), 72, 4800, x, &end)) return;
  y = x;
  // "600x300dpi" gives 600 by 300, "600dpi" gives 600 both ways. A bad second number returns
  // before either field is written, so the device keeps its old pair.
  if (*end == 'x' && !ReadWhole(end + 1, 72, 4800, y)) return;
  device.dpiX = int(x);
  device.dpiY = int(y);
}

// Finite numbers, as many as asked for.
bool ReadNumbers(const std::string& value, double* numbers, int count) {
  const char* at = value.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    numbers[i] = std::strtod(at, &end);
    // No progress means there was no number; the finite test turns away infinities, NaN and
    // overflowed values. Numbers before the failing one are already stored, so callers use the
    // array only on true.
    if (end == at || !std::isfinite(numbers[i])) return false;
    at = end;
  }
  return true;
}

// "/cupsBitsPerColor 1" and "/cupsColorSpace 3" in an option's code.
void ReadColourCode(const std::string& code, RasterColours& colours) {
  long v = 0;
  size_t at = code.find("/cupsBitsPerColor");
  // 17 is the length of the key with its slash, so reading starts right behind it; 15 does the
  // same for the colour space.
  if (at != std::string::npos && ReadWhole(code.c_str() + at + 17, 1, 16, v)) colours.bits = int(v);
  at = code.find("/cupsColorSpace");
  if (at != std::string::npos && ReadWhole(code.c_str() + at + 15, 0, 62, v)) colours.space = int(v);
}

// CUPS's colour spaces of one colour: W, K, WHITE, GOLD, SILVER, SW and
// the first device space.
bool IsOneColourSpace(int space) {
  return space == 0 || space == 3 || space == 12 || space == 13 || space == 14 || space == 18 || space == 48;
}

bool NamesGrey(std::string name) {
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name.find("gray") != std::string::npos || name.find("grey") != std::string::npos ||
         name.find("mono") != std::string::npos || name == "black" || name == "k";
}

}  // namespace

void ReadPrinterPpd(std::istream& in, PrinterDevice& device) {
  std::string line, keyword, option, value, pageSize, colourModel;
  std::map<std::string, PageFigures> pages;
  std::map<std::string, RasterColours> models;
  RasterColours colours;
  bool raster = false, colourDevice = true;
  int lines = 0;
  while (std::getline(in, line) && ++lines < kMostLines) {
    if (line.size() > kLongestValue) continue;
    if (!ReadPpdEntry(in, line, keyword, option, value)) continue;
    if (keyword == "DefaultResolution") {
      ReadResolution(value, device);
    } else if (keyword == "DefaultPageSize") {
      pageSize = value;
    } else if (keyword == "PaperDimension") {
      PageFigures& f = pages[option];
      double n[2];
      f.hasDimension = ReadNumbers(value, n, 2);
      if (f.hasDimension) f.width = n[0], f.height = n[1];
    } else if (keyword == "ImageableArea") {
      PageFigures& f = pages[option];
      double n[4];
      f.hasArea = ReadNumbers(value, n, 4);
      if (f.hasArea) f.left = n[0], f.bottom = n[1], f.right = n[2], f.top = n[3];
    } else if (keyword == "cupsFilter" || keyword == "cupsFilter2") {
      if (value.find("vnd.cups-raster") != std::string::npos || value.find("vnd.cups-pdf") != std::string::npos)
        raster = true;
    } else if (keyword == "ColorDevice") {
      colourDevice = value != "False";
    } else if (keyword == "cupsBitsPerColor") {
      long v = 0;
      if (ReadWhole(value.c_str(), 1, 16, v)) colours.bits = int(v);
    } else if (keyword == "cupsColorSpace") {
      long v = 0;
      if (ReadWhole(value.c_str(), 0, 62, v)) colours.space = int(v);
    } else if (keyword == "DefaultColorModel") {
      colourModel = value;
    } else if (keyword == "ColorModel" && !option.empty() && models.size() < 64) {
      RasterColours& model = models[option];
      ReadColourCode(value, model);
      // A model whose code gives no usable space but whose name says grey gets 3, a space
      // IsOneColourSpace accepts. A space given by the code wins over the name.
      if (model.space < 0 && NamesGrey(option)) model.space = 3;
    }
  }
  // The default colour model's code sets the page up as it prints.
  if (auto it = models.find(colourModel); it != models.end()) {
    if (it->second.space >= 0) colours.space = it->second.space;
    if (it->second.bits >= 0) colours.bits = it->second.bits;
  }
  device.postScript = !raster;
  if (raster) {
    // The colour space decides when one is known; ColorDevice is only the fallback.
    const bool oneColour = colours.space >= 0 ? IsOneColourSpace(colours.space) : !colourDevice;
    // One colour at 1 bit gives a one-bit device, one colour at any other or unknown depth gives
    // 8, and everything else 24.
    device.bitsPixel = !oneColour ? 24 : colours.bits == 1 ? 1 : 8;
  } else {
    device.bitsPixel = 24;
  }
  auto it = pages.find(pageSize);
  // Without a usable default page the sheet and printable area stay as the caller passed them in.
  if (it == pages.end() || !it->second.hasDimension) return;
  const PageFigures& f = it->second;
  // Accepts sides from 1 to 200 inches (72 points each). At 4800 dpi, the most ReadResolution
  // takes, that is 960000 pixels, well within an int.
  if (!(f.width >= 72 && f.height >= 72 && f.width <= 14400 && f.height <= 14400)) return;
  const double kx = device.dpiX / 72.0, ky = device.dpiY / 72.0;
  device.paperWidth = int(std::lround(f.width * kx));
  device.paperHeight = int(std::lround(f.height * ky));
  if (f.hasArea && f.left >= 0 && f.bottom >= 0 && f.right <= f.width && f.top <= f.height && f.right > f.left &&
      f.top > f.bottom) {
    // Letter is 612 by 792 points; with the area 18 18 594 774 at 300 dpi the offsets are 75 and
    // 75 and the printable size 2400 by 3150. The vertical offset is measured from the top edge,
    // since PPD coordinates rise from the bottom while device pixels run downwards.
    device.offsetX = int(std::lround(f.left * kx));
    device.offsetY = int(std::lround((f.height - f.top) * ky));
    // A very narrow area could round to 0 pixels; at least 1 is kept.
    device.printableWidth = std::max(1, int(std::lround((f.right - f.left) * kx)));
    device.printableHeight = std::max(1, int(std::lround((f.top - f.bottom) * ky)));
  } else {
    // An absent area, or one that is empty or reaches outside the sheet, is replaced by the whole
    // sheet.
    device.offsetX = device.offsetY = 0;
    device.printableWidth = device.paperWidth;
    device.printableHeight = device.paperHeight;
  }
}
