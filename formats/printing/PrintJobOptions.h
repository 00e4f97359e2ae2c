#pragma once
// The six choices of the last print job, remembered across runs in the
// preference unit 'prin' (their exchange with the print dialog:
// PrintDialogExchange.h).
#include <array>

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

// Registers the preference unit.
void InstallPrintJobOptionsUnit();
