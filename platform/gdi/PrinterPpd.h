#pragma once
// What a printer's PPD (the driver's own description) says of the printer:
// its resolution, the default page's sheet and printable area, whether its
// driver takes raster pages instead of PostScript, and for a raster printer
// its colours and the bits of each (a one-bit black queue is a one-bit
// device). Values that are not finite numbers or out of range are ignored,
// leaving the device's figures as they were.
#include <istream>

#include "platform/gdi/Printer.h"

void ReadPrinterPpd(std::istream& in, PrinterDevice& device);
