#pragma once
// The abort-key test of long operations: Escape or Cancel held, or an
// Escape waiting first among the queued keys. Never in a modal state; while
// a print job is open, the cancel flag of the print progress dialog.
#include <functional>

bool CheckUserAbortKey();
inline bool CheckUserAbortKeyEntry() { return CheckUserAbortKey(); }

// The print progress dialog (the printing layer fills these in).
struct PrintAbortServices {
  std::function<bool()> printJobOpen;
  std::function<bool()> printCancelled;
};
PrintAbortServices& GetPrintAbortServices();
