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

#include <cstring>
#include <fstream>
#include <string>

#include "platform/gdi/LoadedLibrary.h"
#include "platform/gdi/Printer.h"
#include "platform/gdi/PrinterPpd.h"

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
      std::ifstream in(ppd);
      ReadPrinterPpd(in, device);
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
