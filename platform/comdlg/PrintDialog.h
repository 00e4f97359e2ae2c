#pragma once
// The print and print set-up common dialogs (PrintDlg): the printers of this
// computer (Printer.h), the page range and copies, the paper and its
// orientation, with the caller's templates and hooks as the common file
// dialogs take them. The dialog is a real dialog window: the caller's
// template is made and the standard items it lacks are added. A person
// works it at the display; tests install a script, as for the file dialogs.
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Printer.h"
#include "platform/user/Dialog.h"

using LPPRINTHOOKPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct PRINTDLG {
  DWORD lStructSize = 66;
  HWND hwndOwner = nullptr;
  HANDLE hDevMode = nullptr;   // a DEVMODE (global memory)
  HANDLE hDevNames = nullptr;  // a DEVNAMES and its texts
  HDC hDC = nullptr;
  DWORD Flags = 0;
  WORD nFromPage = 0, nToPage = 0, nMinPage = 0, nMaxPage = 0, nCopies = 0;
  HINSTANCE hInstance = nullptr;
  LPARAM lCustData = 0;
  LPPRINTHOOKPROC lpfnPrintHook = nullptr;
  LPPRINTHOOKPROC lpfnSetupHook = nullptr;
  LPCSTR lpPrintTemplateName = nullptr;
  LPCSTR lpSetupTemplateName = nullptr;
};

// The offsets of the driver, device and output texts behind it.
struct DEVNAMES {
  WORD wDriverOffset, wDeviceOffset, wOutputOffset, wDefault;
};
// A DEVNAMES block for a device; its texts read back.
HANDLE MakeDevNames(const std::string& device, const std::string& output, bool isDefault);
std::string DevNamesText(HANDLE names, int which);  // 0 driver, 1 device, 2 output
// A DEVMODE block, read back (false when it is none or too small).
HANDLE MakeDevMode(const DEVMODE& mode);
bool ReadDevMode(HANDLE block, DEVMODE& mode);
// GlobalFree of a block of the records (none: nothing).
void FreePrintHandle(HANDLE block);

constexpr DWORD PD_ALLPAGES = 0x0;
constexpr DWORD PD_SELECTION = 0x1;
constexpr DWORD PD_PAGENUMS = 0x2;
constexpr DWORD PD_NOSELECTION = 0x4;
constexpr DWORD PD_NOPAGENUMS = 0x8;
constexpr DWORD PD_PRINTSETUP = 0x40;
constexpr DWORD PD_RETURNDC = 0x100;
constexpr DWORD PD_RETURNIC = 0x200;
constexpr DWORD PD_RETURNDEFAULT = 0x400;
constexpr DWORD PD_SHOWHELP = 0x800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x1000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x2000;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x4000;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x8000;

// Extended errors.
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_DNDMMISMATCH = 0x1009;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;

// Standard items.
constexpr int kPrintSetupButton = 1024;    // psh1
constexpr int kPrintHelpButton = 1038;     // psh15
constexpr int kPrintToFileBox = 1040;      // chx1
constexpr int kPrintAllRadio = 1056;       // rad1 (set-up: portrait)
constexpr int kPrintSelectionRadio = 1057; // rad2 (set-up: landscape)
constexpr int kPrintPagesRadio = 1058;     // rad3 (set-up: the default printer)
constexpr int kSetupSpecificRadio = 1059;  // rad4 of the set-up dialog
constexpr int kPrintFromField = 1152;      // edt1
constexpr int kPrintToField = 1153;        // edt2
constexpr int kPrintCopiesField = 1154;    // edt3
constexpr int kPrintFromLabel = 1089;
constexpr int kPrintToLabel = 1090;
constexpr int kPrintPrinterList = 1139;    // cmb4
constexpr int kSetupPrinterList = 1136;    // cmb1
constexpr int kSetupPaperList = 1137;      // cmb2

// TRUE when confirmed: the record holds the printer (hDevMode, hDevNames,
// hDC when asked), the copies and the page range.
BOOL PrintDlg(PRINTDLG* record);
DWORD PrintDlgExtendedError();

// What a script sees of a running print or set-up dialog and does with it.
class PrintDialogSession {
 public:
  virtual ~PrintDialogSession() = default;
  virtual bool IsSetup() const = 0;
  virtual HWND Window() const = 0;
  virtual std::vector<std::string> Printers() const = 0;
  virtual std::string ChosenPrinter() const = 0;
  virtual void ChoosePrinter(const std::string& name) = 0;
  // Types into a field; clicks a button, box or radio button.
  virtual void SetField(int id, const std::string& text) = 0;
  virtual void Click(int id) = 0;
  virtual bool IsChecked(int id) const = 0;
  virtual bool IsEnabled(int id) const = 0;
  // True when the dialog closed confirmed.
  virtual bool PressOK() = 0;
  virtual void PressCancel() = 0;
  virtual bool Ended() const = 0;
};
// Runs for every print dialog shown (also one opened from another); a
// dialog the script leaves open is cancelled. Message boxes go to the
// message-box script.
using PrintDialogScript = std::function<void(PrintDialogSession& session)>;
void SetPrintDialogScript(PrintDialogScript script);
