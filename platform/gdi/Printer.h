#pragma once
// Printers: the destinations of this computer (CUPS queues, and a file that
// takes PostScript), their device contexts with the capabilities a driver
// reports, the escapes of PostScript drivers, and print jobs.
//
// A printer's device context draws into a page image of its printable area
// at the device's resolution. A PostScript printer also takes PostScript
// text through the pass-through escape, which lands behind a prologue that
// gives the driver's device space (device pixels, origin at the printable
// area's top-left, y downwards). At each page's end the drawn part of the
// page image and the passed text become one page of a PostScript document;
// at the job's end the document goes to CUPS (or into the file).
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"

// What a printer is: the figures its driver reports.
struct PrinterDevice {
  std::string name;
  bool isDefault = false;
  bool postScript = true;
  // The file destination: the job's PostScript goes to a path chosen when
  // it is printed (the output name of the job, or of the device context).
  bool toFile = false;
  int dpiX = 300, dpiY = 300;
  int bitsPixel = 24;  // 1 for a black-and-white raster printer
  bool stretchDib = true;
  // The sheet and its printable area in device pixels, portrait.
  int paperWidth = 2550, paperHeight = 3300;
  int offsetX = 75, offsetY = 75;
  int printableWidth = 2400, printableHeight = 3150;
  // Where a test printer's finished document goes (it replaces CUPS).
  std::function<void(const std::string& postScript)> sink;
};

// The file destination's name.
inline constexpr const char* kFilePrinterName = "PostScript File";

// The destinations: the test printers when set, else the CUPS destinations
// (the default one marked) and the file destination.
std::vector<PrinterDevice> ListPrinterDevices();
bool FindPrinterDevice(const std::string& name, PrinterDevice& device);
// Replaces the destinations (tests); an empty list is a computer without
// printers. ClearTestPrinters goes back to CUPS.
void SetTestPrinters(std::vector<PrinterDevice> printers);
void ClearTestPrinters();

// Paper sizes the printers offer (DEVMODE dmPaperSize values).
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_A4 = 9;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
// The device mode of a printer: its name, orientation and paper.
struct DEVMODE {
  char dmDeviceName[32] = {};
  WORD dmSize = 0;
  DWORD dmFields = 0;
  short dmOrientation = DMORIENT_PORTRAIT;
  short dmPaperSize = 0;  // 0: the printer's own
  short dmCopies = 1;
};
constexpr DWORD DM_ORIENTATION = 0x1;
constexpr DWORD DM_PAPERSIZE = 0x2;
constexpr DWORD DM_COPIES = 0x100;

// The device as a context made with this mode would report it.
PrinterDevice ApplyDeviceMode(PrinterDevice device, const DEVMODE* mode);

// Escapes.
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
constexpr int PASSTHROUGH = 19;
constexpr int GETTECHNOLOGY = 20;
constexpr int GETSETPRINTORIENT = 30;
constexpr int POSTSCRIPT_PASSTHROUGH = 4115;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASPRINTER = 2;
// The escapes of printer drivers (QUERYESCSUPPORT's input is the 32-bit
// escape number); other device contexts go to ExtEscape. PASSTHROUGH's
// input is a 16-bit byte count and the bytes.
int Escape(HDC dc, int escape, int inSize, const void* in, void* out);

// Print jobs.
struct DOCINFO {
  int cbSize = 20;
  LPCSTR lpszDocName = nullptr;
  LPCSTR lpszOutput = nullptr;
  LPCSTR lpszDatatype = nullptr;
  DWORD fwType = 0;
};
using ABORTPROC = BOOL (*)(HDC dc, int error);
int SetAbortProc(HDC dc, ABORTPROC procedure);
// The job's number (> 0), or SP_ERROR.
constexpr int SP_ERROR = -1;
int StartDoc(HDC dc, const DOCINFO* info);
int StartPage(HDC dc);
// Asks the abort procedure whether to go on; SP_ERROR when it says no.
int EndPage(HDC dc);
// Sends the document; SP_ERROR when it could not go (the reason is in
// PrinterJobError and GetLastError). The file destination's file is
// replaced whole, as documents are saved (FileReplacement.h).
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// Why the last job failed, in words (GetLastError gives the error itself:
// none when the printer did not take the job).
std::string PrinterJobError();
// Removes the spool files that runs of the program which have ended left in
// the temporary folder (a run killed while printing).
void RemoveAbandonedPrintSpools();

// Every printer call of the jobs (tests): "StartDoc name", "StartPage",
// "EndPage", "EndDoc", "AbortDoc", "StretchDIBits sw sh bits -> dw dh".
std::vector<std::string>& PrinterCallTrace();

// Inside the drawing module: a printer's device contexts.
HDC CreatePrinterDC(LPCSTR device, LPCSTR output, const void* mode, bool information);
bool PrinterDeviceCaps(HDC dc, int index, int& value);
bool IsPrinterDC(HDC dc);
void ForgetPrinterDC(HDC dc);
void NotePrinterStretch(HDC dc, int sourceWidth, int sourceHeight, int bits, int width, int height);

// The CUPS side: the destinations and a finished document handed to one.
std::vector<PrinterDevice> CupsPrinterDevices();
// True when the job was accepted; else the reason.
bool CupsPrintFile(const std::string& destination, const std::string& path, const std::string& title,
                   std::string& error);
