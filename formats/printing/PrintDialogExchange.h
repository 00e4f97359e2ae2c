#pragma once
// The print dialog's record filled from the working copy of the print job
// options and the current image print handler, and the choices read back.
struct PrintDialogRecord;

void LoadPrintRecordFromEngine(PrintDialogRecord& record);
void StorePrintRecordFromDialog(PrintDialogRecord& record);
// StoreFromDialog, then the dialog's printer, copies and pages go to the
// print manager.
void EndPrintJobDialog(PrintDialogRecord& record);
