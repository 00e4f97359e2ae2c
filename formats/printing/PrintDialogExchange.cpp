/*
 * Carries print choices between the dialog's record and the working print job options. Loading
 * combines the options with what the current image print handler says it can do. Storing writes a
 * choice back only where that handler supports it, so an option behind an unavailable control
 * keeps its value. Both directions look the handler up afresh, so it must be made current before
 * the dialog runs.
 */
#include "formats/printing/PrintDialogExchange.h"

#include "formats/printing/ImagePrintHandler.h"
#include "formats/printing/PrintJobOptions.h"
#include "formats/printing/PrintManager.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/PrintDialogs.h"

namespace {

// Null when no handler is current or when it is not an image print handler; callers must allow for
// both.
TImagePrintHandler* CurrentImageHandler() { return dynamic_cast<TImagePrintHandler*>(CurrentPrintHandler()); }

}  // namespace

void LoadPrintRecordFromEngine(PrintDialogRecord& record) {
  const PrintJobOptions& options = WorkingPrintJobOptions();
  TImagePrintHandler* handler = CurrentImageHandler();
  const bool selection = handler != nullptr && handler->HasPrintableSelection();
  if (selection) {
    record.rangeBoxes[1] = options[kPrintSelectionOption] ? 1 : 0;
    record.rangeBoxes[0] = options[kPrintSelectionOption] ? 0 : 1;
  } else {
    record.rangeBoxes[1] = 256;
  }
  const bool postScript = handler != nullptr && handler->IsPostScriptPrinter();
  record.groupB = postScript;
  record.single = handler != nullptr && handler->CanPrintSeparations();
  record.groupA = handler != nullptr && handler->CanPrintComposite();
  record.labLabel = handler != nullptr && handler->ImageDocument()->Mode() == kModeLab;
  // Gray wins when both options are set: 0 is gray, 2 is CMYK, 1 is neither.
  record.choiceA = options[kPrintAsGrayOption] ? 0 : options[kPrintAsCMYKOption] ? 2 : 1;
  if (postScript) {
    record.groupBThird = handler->CanPrintPostScriptColour();
    // JPEG counts only when the handler can print PostScript colour; otherwise the choice falls to
    // binary (1) or 0.
    record.choiceB = options[kPrintJPEGOption] && record.groupBThird ? 2 : options[kPrintBinaryOption] ? 1 : 0;
  }
  record.singleState = options[kPrintSeparationsOption] ? 1 : 0;
  record.copies = 1;
  record.from = 1;
  record.minPage = 1;
  record.maxPage = 32767;
  record.to = handler != nullptr ? handler->CountPages() : 1;
}

void StorePrintRecordFromDialog(PrintDialogRecord& record) {
  PrintJobOptions& options = WorkingPrintJobOptions();
  TImagePrintHandler* handler = CurrentImageHandler();
  if (handler == nullptr) return;
  if (handler->IsPostScriptPrinter()) {
    // One choice sets both options, so at most one of them is on afterwards.
    options[kPrintJPEGOption] = record.choiceB == 2;
    options[kPrintBinaryOption] = record.choiceB == 1;
  }
  if (handler->HasPrintableSelection()) options[kPrintSelectionOption] = record.rangeBoxes[1] == 1;
  if (handler->CanPrintComposite()) {
    options[kPrintAsGrayOption] = record.choiceA == 0;
    options[kPrintAsCMYKOption] = record.choiceA == 2;
  }
  if (handler->CanPrintSeparations()) options[kPrintSeparationsOption] = record.singleState == 1;
}

void EndPrintJobDialog(PrintDialogRecord& record) {
  StorePrintRecordFromDialog(record);
  SetPrinterFromDialog(record.dc, record.copies, record.from, record.to);
}
