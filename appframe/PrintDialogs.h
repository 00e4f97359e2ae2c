#pragma once
// The printing dialogs of the application frame: the print and page set-up common
// dialogs with the program's templates and hooks, the records they exchange
// with the printing engine, the default printer's set-up handles and the
// modeless abort dialog that a print job shows.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/GdiTypes.h"
#include "platform/user/WindowTypes.h"

// What the print dialog shows and the engine reads back.
struct PrintDialogRecord {
  // Option group A (print as: 1059 grey, 1060 unchanged, 1061 CMYK), group
  // B (data: 1062 hexadecimal, 1063 binary, 1064 JPEG, the last only with
  // its own flag) and the single option box 1042 (separations).
  bool groupA = false;
  bool groupB = false;
  bool groupBThird = false;
  bool single = false;
  bool labLabel = false;  // group A's unchanged choice reads Lab
  int16_t choiceA = 1;
  int16_t choiceB = 0;
  int16_t singleState = 0;
  int16_t from = 1, to = 32767, minPage = 1, maxPage = 32767;
  // Boxes 1056 (all pages), 1057 (selection) and 1058 (page numbers), and
  // 1040: 0 or 1 the state, 256 or more not available.
  std::array<int16_t, 3> rangeBoxes{1, 256, 0};
  int16_t box1040 = 256;
  int16_t copies = 1;
  HDC dc = nullptr;
};

// What the page set-up dialog shows: the title of button 1027, the six
// buttons' enable flags (1027-1032) and the nine option values
// (1: labels, 2: centre crop marks, 3: crop marks, 4: caption, 5: calibration
// bars, 6: registration marks, 7: negative, 8: emulsion down, 9: interpolation).
struct PageSetupRecord {
  std::string title;
  std::array<int32_t, 6> enabled{1, 1, 1, 1, 1, 1};
  std::array<int16_t, 9> options{};
};

// The printing engine's side, registered at start-up.
struct PrintEngineServices {
  std::function<void(PrintDialogRecord&)> loadPrintRecord;  // fill from the engine
  std::function<void(PrintDialogRecord&)> endJob;           // hand the choices and the printer over
  std::function<void(PageSetupRecord&)> fillPageSetup;
  std::function<void(PageSetupRecord&)> storePageSetup;
  // Button n (0-5) of the page set-up dialog for the record.
  std::function<void(PageSetupRecord&, HWND dialog, int button)> runPageSetupButton;
};
PrintEngineServices& GetPrintEngineServices();

// 6 print, 7 page set-up, 11 close the abort dialog, 12 open it on the
// printer's device context (the target); 1 done, 2 cancelled or failed.
int PrintDialogAction(void* target, int action);
// The default printer's handles, without a dialog (once).
void LoadDefaultPrinterSettings();
void GetPrinterSetupHandles(HANDLE& deviceMode, HANDLE& deviceNames);
void FreePrinterSetupHandles();
// After WM_WININICHANGE: a new default printer forgets the held handles.
void CheckDefaultPrinterChange(const char* section);
// The abort dialog's Cancel button, and whether it was pressed.
void EnableAbortCancel(bool enable);
bool AbortDialogCancelled();
bool AbortDialogOpen();
// Handles the waiting messages (the abort dialog's keys among them);
// answers whether Cancel was pressed.
bool PollAbortDialog();
HWND AbortDialogWindow();
// Sets the abort dialog's text (item 100).
void SetAbortDialogText(const std::string& text);

// Template numbers of the first resource library.
inline constexpr int kPrintDialogTemplate = 6;
inline constexpr int kPageSetupTemplate = 20;
inline constexpr int kAbortDialogTemplate = 10;
