// Feeds arbitrary bytes to the reader of printers' PPD files as CUPS hands
// them over. What it makes of a printer must be a device the print manager
// can use: a resolution of 72 to 4800 dots per inch, a sheet and a
// printable area of whole positive sizes, and a known depth.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/gdi/PrinterPpd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  PrinterDevice device;
  ReadPrinterPpd(in, device);
  const bool sound = device.dpiX >= 72 && device.dpiX <= 4800 && device.dpiY >= 72 && device.dpiY <= 4800 &&
                     device.paperWidth > 0 && device.paperHeight > 0 && device.printableWidth > 0 &&
                     device.printableHeight > 0 && device.offsetX >= 0 && device.offsetY >= 0 &&
                     (device.bitsPixel == 1 || device.bitsPixel == 8 || device.bitsPixel == 24);
  if (!sound) std::abort();
  return 0;
}
