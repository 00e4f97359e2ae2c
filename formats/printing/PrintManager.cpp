/*
 * Holds one cached printer device context and carries a job on it from the dialog to the finished
 * document. An init call chooses the dialog mode and resets the job fields, RunPrintManagerDialog
 * then shows the dialog and fills the record from the context, and the page calls belong between
 * OpenPrintDocument and ClosePrintDocument. The context, the open-job flag and the error word are
 * file-level state shared by all of them, so one job can run at a time.
 */
#include "formats/printing/PrintManager.h"

#include <algorithm>
#include <cstring>

#include "platform/comdlg/PrintDialog.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Profile.h"
#include "platform/user/Message.h"
#include "appframe/PrintDialogs.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/CursorState.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/IniFlags.h"
#include "toolbox/StringList.h"

namespace {

HDC gPrinterDC = nullptr;
bool gNoPrinter = false;
std::string gDriverName;
int16_t gPassThrough = -1;
std::string gDocumentName;
bool gJobOpen = false;
int16_t gError = 0;
// Borrowed from the caller and kept after the dialog returns: SetPrinterFromDialog writes through
// it, so the record has to live until another dialog call replaces it or ResetPrintManager clears
// it.
PrinterPageRecord* gDialogRecord = nullptr;
// Left standing after a dialog; zero makes RunPrintManagerDialog fail as unimplemented.
int16_t gDialogMode = 0;
bool gDefaultsLoaded = false;

constexpr int16_t kProgressStringList = 100, kProgressStringItem = 69;

// Rounds to the nearest point. The half is added with the sign of the value because integer
// division truncates toward zero: at 300 dpi, 2560 gives (184320 + 150) / 300 = 614, and -75 gives
// (-5400 - 150) / 300 = -18.
int ToPoints(int value, int dpi) {
  return value >= 0 ? (value * 72 + dpi / 2) / dpi : (value * 72 - dpi / 2) / dpi;
}

// An ini flag of 0, 1 or 2 settles the answer without asking the driver. A result of 0 makes
// OpenPrinterDevice describe a GDI device in its own dots.
void DetectPassThrough(HDC dc) {
  switch (GetIniFlag(kIniFlagPrintMode)) {
    case 0: gPassThrough = 0; return;
    case 1: gPassThrough = PASSTHROUGH; return;
    case 2: gPassThrough = POSTSCRIPT_PASSTHROUGH; return;
    default: break;
  }
  int32_t asked = POSTSCRIPT_PASSTHROUGH;
  gPassThrough = Escape(dc, QUERYESCSUPPORT, sizeof asked, &asked, nullptr) > 0 ? PASSTHROUGH : 0;
}

// Touches just the job half of the record; the device half is left to OpenPrinterDevice.
void SetJobFields(PrinterPageRecord& record, int16_t last) {
  record.firstPage = 1;
  record.lastPage = last;
  record.copies = 1;
  record.jobFlags[0] = 0;
  record.jobFlags[1] = 1;
  std::fill(std::begin(record.jobWords), std::end(record.jobWords), int16_t(0));
}

}  // namespace

// Tries the chosen or default printer first, then the WIN.INI one as an information context, and
// sets gNoPrinter when neither opens. The caller owns the result; GetPrinterDC puts it in the
// cache.
HDC CreatePrinterDCFromSetup() {
  HANDLE mode = nullptr, names = nullptr;
  GetPrinterSetupHandles(mode, names);
  if (names == nullptr) {
    // The default printer until a dialog chooses another.
    LoadDefaultPrinterSettings();
    GetPrinterSetupHandles(mode, names);
  }
  if (names != nullptr) {
    const std::string device = DevNamesText(names, 1), output = DevNamesText(names, 2);
    DEVMODE devmode;
    const bool hasMode = ReadDevMode(mode, devmode);
    HDC dc = CreateDC(DevNamesText(names, 0).c_str(), device.c_str(), output.c_str(), hasMode ? &devmode : nullptr);
    // A driver that rejects the saved settings still gets a chance to open with its own defaults.
    if (dc == nullptr) dc = CreateDC(DevNamesText(names, 0).c_str(), device.c_str(), output.c_str(), nullptr);
    if (dc != nullptr) return dc;
  }
  // WIN.INI [windows] device=name,driver,port
  char line[81] = {};
  GetProfileString("windows", "device", ",,,", line, sizeof line);
  std::string text = line;
  const size_t first = text.find(',');
  const std::string device = text.substr(0, first);
  const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  // "Laser,winspool,LPT1:" gives device Laser, driver winspool and port LPT1:. With a single
  // comma, second is npos and the oversized count simply takes the rest of the text.
  gDriverName = first == std::string::npos ? "" : text.substr(first + 1, second - first - 1);
  const std::string port = second == std::string::npos ? "" : text.substr(second + 1);
  if (!device.empty()) {
    if (HDC dc = CreateIC(gDriverName.c_str(), device.c_str(), port.c_str(), nullptr)) return dc;
  }
  gNoPrinter = true;
  return nullptr;
}

HDC GetPrinterDC() {
  if (gPrinterDC != nullptr) return gPrinterDC;
  // Cleared before each attempt, so the flag speaks for the latest one.
  gNoPrinter = false;
  gPrinterDC = CreatePrinterDCFromSetup();
  if (gPrinterDC == nullptr) gError = gNoPrinter ? 0 : kNoPrinterContext;
  return gPrinterDC;
}

// The pointer is cleared as well, so a repeated call does nothing and the next GetPrinterDC builds
// a new context from the current settings.
void DeletePrinterDC() {
  if (gPrinterDC != nullptr) DeleteDC(gPrinterDC);
  gPrinterDC = nullptr;
}

bool NoPrinterAvailable() { return gNoPrinter; }

// The printable page starts at (0, 0) and the sheet is placed around it, so the sheet's top and
// left are the negated printing offset. With a 75-dot offset and a 2550-dot sheet, left is -75 and
// right 2475.
void OpenPrinterDevice(PrinterPageRecord& r) {
  HDC dc = gPrinterDC;
  if (dc == nullptr) {
    r.version = 1;
    r.resolutionV = r.resolutionH = 72;
    r.deviceKind = 256;
    r.page = {0, 0, 720, 576};
    r.paper = {0, 0, 792, 612};
    r.paperHeight = 960;
    r.paperWidth = 1200;
    return;
  }
  r.version = GetDeviceCaps(dc, DRIVERVERSION);
  // At least 1, because ToPoints divides by these values.
  const int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  const int horz = GetDeviceCaps(dc, HORZRES), vert = GetDeviceCaps(dc, VERTRES);
  POINT size{horz, vert}, offset{0, 0};
  // A driver that does not answer these escapes is treated as printing to the edge: the sheet then
  // equals the printable page.
  if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size) <= 0) size = {horz, vert};
  if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0) offset = {0, 0};
  // Has to come before the branch, since it sets the mode that decides between device dots and
  // points.
  DetectPassThrough(dc);
  if (gPassThrough == 0) {
    r.deviceKind = 256;
    r.resolutionV = int16_t(dpiY), r.resolutionH = int16_t(dpiX);
    r.paper = {int16_t(-offset.y), int16_t(-offset.x), int16_t(size.y - offset.y), int16_t(size.x - offset.x)};
    r.page = {0, 0, int16_t(vert), int16_t(horz)};
  } else {
    r.deviceKind = 768;
    r.resolutionV = r.resolutionH = 72;
    // The same sheet at 300 dpi becomes left -18 and right -18 + 612 = 594.
    const int oy = ToPoints(-offset.y, dpiY), ox = ToPoints(-offset.x, dpiX);
    r.paper = {int16_t(oy), int16_t(ox), int16_t(oy + ToPoints(size.y, dpiY)), int16_t(ox + ToPoints(size.x, dpiX))};
    r.page = {0, 0, int16_t(ToPoints(vert, dpiY)), int16_t(ToPoints(horz, dpiX))};
  }
  // The driver answers in millimetres and the cast drops the fraction: 200 mm is 200 * 120 / 25.4
  // = 944.
  r.paperHeight = int16_t(GetDeviceCaps(dc, VERTSIZE) * 120 / 25.4);
  r.paperWidth = int16_t(GetDeviceCaps(dc, HORZSIZE) * 120 / 25.4);
}

void QueryPrinterInfo(int16_t code, int16_t& v, int16_t& h) {
  if (code == 4) {
    v = gPrinterDC != nullptr ? int16_t(GetDeviceCaps(gPrinterDC, LOGPIXELSY)) : 72;
    h = gPrinterDC != nullptr ? int16_t(GetDeviceCaps(gPrinterDC, LOGPIXELSX)) : 72;
    return;
  }
  if (code == 8) {
    // Without input data the escape just reports the orientation, where 2 is landscape.
    v = gPrinterDC != nullptr && Escape(gPrinterDC, GETSETPRINTORIENT, 0, nullptr, nullptr) == 2 ? 1 : 0;
    h = 0;
    return;
  }
  FailUnimplemented();
}

// 32767 is the largest page number the field can hold, which leaves the range open at its upper
// end.
void DefaultPrintRecord(PrinterPageRecord& record) { SetJobFields(record, 32767); }

void PrinterPageSetupInit(PrinterPageRecord& record) {
  gError = 0;
  gDialogMode = 1;
  gDialogRecord = &record;
  SetJobFields(record, 1);
}

void PrinterJobDialogInit(PrinterPageRecord& record) {
  gError = 0;
  gDialogMode = 2;
  gDialogRecord = &record;
  SetJobFields(record, 32767);
}

// Needs one of the two init calls first, as they set the mode. The record is refilled from the
// context in both modes, even when the user cancels.
bool RunPrintManagerDialog(PrinterPageRecord& record) {
  gError = 0;
  gDialogRecord = &record;
  if (!gDefaultsLoaded) {
    // Set before the load, so a load that fails is not tried again until the manager is reset.
    gDefaultsLoaded = true;
    LoadDefaultPrinterSettings();
  }
  if (gDialogMode == 1) {
    if (GetPrinterDC() == nullptr) RaiseFailure(kNoPrinterForJob, 0);
    const bool confirmed = PrintDialogAction(GetFrameWindow(), 7) != 2;
    if (confirmed) {
      // The cached context still carries the settings from before the dialog; it is dropped so
      // that the next one is made from the new choice.
      DeletePrinterDC();
      GetPrinterDC();
    }
    OpenPrinterDevice(record);
    return confirmed;
  }
  if (gDialogMode == 2) {
    SetCursorBusy(true);
    // Rebuilt before the dialog opens, so the record describes the printer as it is set up now.
    DeletePrinterDC();
    GetPrinterDC();
    OpenPrinterDevice(record);
    SetCursorBusy(false);
    // A computer without any printer says so at once.
    if (gPrinterDC == nullptr && gNoPrinter) RaiseFailure(kNoPrinterForJob, 0);
    const bool confirmed = PrintDialogAction(GetFrameWindow(), 6) != 2;
    return confirmed && !PrintAbortRequested();
  }
  FailUnimplemented();
}

// Takes over the context, which DeletePrinterDC later deletes. A null one keeps the current
// printer but still stores the copies and the page range.
void SetPrinterFromDialog(HDC dc, int16_t copies, int16_t first, int16_t last) {
  if (gDialogRecord != nullptr) {
    gDialogRecord->copies = copies;
    gDialogRecord->firstPage = first;
    gDialogRecord->lastPage = last;
  }
  if (dc == nullptr) return;
  // Deletes the old cached context, so the caller must pass a different one.
  DeletePrinterDC();
  gPrinterDC = dc;
  if (gDialogRecord != nullptr) OpenPrinterDevice(*gDialogRecord);
}

void SetPrintDocumentName(const std::string& name) { gDocumentName = name; }
const std::string& PrintDocumentName() { return gDocumentName; }

HDC OpenPrintDocument(PrinterPageRecord&) {
  gError = 0;
  HDC dc = gPrinterDC;
  if (dc == nullptr) {
    gError = kNoPrinterForJob;
    return nullptr;
  }
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  // Depths of 2 to 15 bits need the driver's DIB stretching; 1-bit printers and those of 16 bits
  // or more pass without it.
  if (depth >= 2 && depth <= 15 && (GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB) == 0) {
    gError = kNoStretchedImages;
    return nullptr;
  }
  DOCINFO info;
  // Points into gDocumentName, which must not change until StartDoc has returned.
  info.lpszDocName = gDocumentName.c_str();
  EnableAbortCancel(false);
  const int started = StartDoc(dc, &info);
  // Read at once, because the next call could overwrite the thread's last error.
  const DWORD cause = GetLastError();
  EnableAbortCancel(true);
  if (started <= 0) {
    // The job ends with AbortDoc.
    PrintDialogAction(nullptr, 11);
    gError = cause != ERROR_SUCCESS ? int16_t(MapWin32ErrorToFileError(cause)) : kNoPrinterForJob;
    return nullptr;
  }
  SetBkColor(dc, RGB(255, 255, 255));
  gJobOpen = true;
  return dc;
}

void OpenPrintPage(HDC dc) {
  gError = 0;
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SetTextColor(dc, 0);
  if (StartPage(dc) <= 0) gError = kNoPrinterPort;
}

void ClosePrintPage(HDC dc) {
  gError = 0;
  // A page that fails after the user cancelled is no error.
  if (EndPage(dc) <= 0 && !AbortDialogCancelled()) gError = -1;
}

void ClosePrintDocument(HDC dc) {
  gError = 0;
  // Falls before anything else, so even a null context or a failing EndDoc leaves no job marked as
  // open.
  gJobOpen = false;
  if (dc == nullptr) return;
  if (AbortDialogCancelled()) {
    // A cancelled job is thrown away and leaves the error word at zero.
    AbortDoc(dc);
  } else if (EndDoc(dc) <= 0) {
    // A job that could not be written says why (the disk is full, the file
    // is write-protected ...); one the printer did not take has no printer.
    const DWORD cause = GetLastError();
    gError = cause != ERROR_SUCCESS ? int16_t(MapWin32ErrorToFileError(cause)) : kNoPrinterForJob;
  }
}

void ShowPrintProgress() {
  gError = 0;
  if (GetPrinterDC() == nullptr) return;
  PrintDialogAction(gPrinterDC, 12);
  std::string name = gDocumentName;
  // Keeps what follows the last separator: C:\work\page.tif shows as page.tif.
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  SetPrintProgressText(name);
}

void SetPrintProgressText(const std::string& name) {
  std::string text = IndexedString(kProgressStringList, kProgressStringItem) + name;
  // The limit covers the fixed text and the name together, so a long name loses its end.
  if (text.size() > 128) text.resize(128);
  SetAbortDialogText(text);
}

void ClosePrintProgress() { PrintDialogAction(nullptr, 11); }

// The dialog is polled just while it is open; without one the answer is false.
bool PrintAbortRequested() { return AbortDialogOpen() && PollAbortDialog(); }

int16_t GetPrintError() { return gError; }
void SetPrintError(int16_t error) { gError = error; }
bool IsPrintJobOpen() { return gJobOpen; }
int16_t PrinterPassThroughMode() { return gPassThrough; }
HDC CurrentPrinterDC() { return gPrinterDC; }

// The document and driver names keep their values.
void ResetPrintManager() {
  DeletePrinterDC();
  gNoPrinter = false;
  gPassThrough = -1;
  gJobOpen = false;
  gError = 0;
  gDialogRecord = nullptr;
  gDialogMode = 0;
  gDefaultsLoaded = false;
  FreePrinterSetupHandles();
}
