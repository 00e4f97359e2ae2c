#pragma once
// The six choices of the last print job, remembered across runs in the
// preference unit 'prin', and their exchange with the print dialog.
#include <array>

struct PrintDialogRecord;
class TImagePrintHandler;

enum PrintJobOption : int {
  kPrintSelectionOption = 0,
  kPrintSeparationsOption = 1,
  kPrintAsGrayOption = 2,
  kPrintAsCMYKOption = 3,
  kPrintBinaryOption = 4,
  kPrintJPEGOption = 5,
};
using PrintJobOptions = std::array<bool, 6>;

// The stored options, and the working copy while the print dialog runs.
PrintJobOptions& StoredPrintJobOptions();
PrintJobOptions& WorkingPrintJobOptions();

// The print dialog's record from the working copy and the current handler,
// and back.
void LoadPrintRecordFromEngine(PrintDialogRecord& record);
void StorePrintRecordFromDialog(PrintDialogRecord& record);
// StoreFromDialog, then the dialog's printer, copies and pages go to the
// print manager.
void EndPrintJobDialog(PrintDialogRecord& record);
// Registers the preference unit.
void InstallPrintJobOptionsUnit();
