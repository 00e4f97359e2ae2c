#pragma once
// The print manager: a printer page record that describes the device, one
// cached device context of the chosen printer, the detection of PostScript
// pass-through, the print job and its pages over the platform's printing
// calls, the abort dialog and a last-error word that every call clears.
#include <cstdint>
#include <string>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/ShortRect.h"

// The printer page record of a print handler.
struct PrinterPageRecord {
  int32_t version = 1;
  int16_t resolutionV = 72;
  int16_t resolutionH = 72;
  ShortRect page{0, 0, 720, 576};   // the printable page
  ShortRect paper{0, 0, 792, 612};  // the sheet, relative to the page
  int16_t deviceKind = 256;         // 256 GDI, 768 PostScript
  int16_t paperHeight = 960;        // 1/120 inch
  int16_t paperWidth = 1200;
  int16_t firstPage = 1;
  int16_t lastPage = 32767;
  int16_t copies = 1;
  uint8_t jobFlags[2] = {0, 1};  // the first is the copy mode: 1 the driver makes the copies
  int16_t jobWords[4] = {};

  bool IsPostScript() const { return (deviceKind >> 8) == 3; }
};

// Error words.
inline constexpr int16_t kNoPrinterContext = -192;
inline constexpr int16_t kNoPrinterForJob = int16_t(45531);
inline constexpr int16_t kNoStretchedImages = int16_t(39896);
inline constexpr int16_t kNoPrinterPort = 1;

HDC GetPrinterDC();
HDC CreatePrinterDCFromSetup();
void DeletePrinterDC();
bool NoPrinterAvailable();
// Fills the record from the cached context (the 72-dpi figures without one).
void OpenPrinterDevice(PrinterPageRecord& record);
// 4: the resolution pair (v, h); 8: landscape (v = 1).
void QueryPrinterInfo(int16_t code, int16_t& v, int16_t& h);
void DefaultPrintRecord(PrinterPageRecord& record);
void PrinterPageSetupInit(PrinterPageRecord& record);
void PrinterJobDialogInit(PrinterPageRecord& record);
// The page set-up (mode 1) or print (mode 2) dialog; true when confirmed.
bool RunPrintManagerDialog(PrinterPageRecord& record);
void SetPrinterFromDialog(HDC dc, int16_t copies, int16_t first, int16_t last);
void SetPrintDocumentName(const std::string& name);
const std::string& PrintDocumentName();
// The job's device context, or none (the error word says why).
HDC OpenPrintDocument(PrinterPageRecord& record);
void OpenPrintPage(HDC dc);
void ClosePrintPage(HDC dc);
void ClosePrintDocument(HDC dc);
void ShowPrintProgress();
void SetPrintProgressText(const std::string& name);
void ClosePrintProgress();
bool PrintAbortRequested();
int16_t GetPrintError();
void SetPrintError(int16_t error);
bool IsPrintJobOpen();
// The escape that passes PostScript (0 none, 19 PASSTHROUGH); -1 before a
// printer was asked.
int16_t PrinterPassThroughMode();
// The device context of the open job, else the cached one.
HDC CurrentPrinterDC();
// Forgets every state (tests, shut-down).
void ResetPrintManager();
