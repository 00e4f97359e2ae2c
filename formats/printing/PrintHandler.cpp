/*
 * Runs print jobs for a view, from menu command to closed document. A confirmed dialog posts a
 * TViewCommand, whose DoIt calls PrintJob; that works out the page range and hands it in passes to
 * PrintPages, which calls PrintOnePage for each page. Errors arrive both as raised failures and in
 * the print manager's error word, which CheckStatus folds into the job status. The current handler
 * is shared with the dialog code, so it is set before a dialog or the page loop starts.
 */
#include "formats/printing/PrintHandler.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "framework/views/View.h"
#include "appframe/Alerts.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/PrintDialogs.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "imagedata/document/ImageDocument.h"

namespace {
TPrintHandler* gCurrentHandler = nullptr;
bool gPrintingAvailable = true;
bool gLastAborted = false;
constexpr int32_t kPassSize = 32767;

// Error 0 counts as a cancel, so a failure raised without a code ends the job quietly.
bool IsCancel(ErrorCode error) { return error == 0 || error == kUserCancelled || error == 128; }
}  // namespace

TPrintHandler* CurrentPrintHandler() { return gCurrentHandler; }
void SetCurrentPrintHandler(TPrintHandler* handler) { gCurrentHandler = handler; }
bool PrintingAvailable() { return gPrintingAvailable; }
void SetPrintingAvailable(bool on) { gPrintingAvailable = on; }
bool LastJobAborted() { return gLastAborted; }
PrintLoopServices& GetPrintLoopServices() {
  static PrintLoopServices services;
  return services;
}

TPrintHandler::~TPrintHandler() {
  // Keeps CurrentPrintHandler from handing out a destroyed handler.
  if (gCurrentHandler == this) gCurrentHandler = nullptr;
  if (view_ != nullptr) view_->DetachHandler(this);
}

void TPrintHandler::InitPrintHandler(TView* view, TFileBasedDocument* document, bool useMargins, bool fixedH, bool fixedV) {
  view_ = view;
  document_ = document;
  useMargins_ = useMargins, fixedH_ = fixedH, fixedV_ = fixedV;
  DefaultRecord(record_);
  if (view_ != nullptr) view_->AttachHandler(this);
}

void TPrintHandler::DefaultRecord(PrinterPageRecord& record) {
  record = PrinterPageRecord{};
  if (PrintingAvailable()) {
    // A failure in any of these three steps falls through to the fixed figures below.
    FailureFrame frame;
    if (frame.Try([&] {
          GetPrinterDC();
          OpenPrinterDevice(record);
          DefaultPrintRecord(record);
        })) {
      frame.Pop();
      return;
    }
    frame.Catch();
  }
  record.version = 0;
  record.resolutionV = record.resolutionH = 72;
  record.page = {0, 0, 576, 576};
  // At 72 units to the inch the sheet is 792 by 612, or 11 by 8.5 inches; 1320 and 1020 below are
  // the same sides at 120 to the inch.
  record.paper = {-18, -18, 774, 594};
  record.paperHeight = 1320;
  record.paperWidth = 1020;
  DefaultPrintRecord(record);
}

void TPrintHandler::UpdateFromPrinter() {
  if (IsPrintJobOpen()) return;
  // Copied before OpenPrinterDevice refills the record, so the old and new page can be compared.
  const ShortRect paper = record_.paper, page = record_.page;
  GetPrinterDC();
  OpenPrinterDevice(record_);
  int16_t landscape = 0, unused = 0;
  QueryPrinterInfo(8, landscape, unused);
  // Comes before the early return, so the orientation is passed on even when the page did not
  // change.
  if (auto& hand = GetPrintLoopServices().setLandscapeFlag) hand(landscape != 0);
  if (record_.paper == paper && record_.page == page) return;
  if (view_ != nullptr) view_->ForceRedraw();
  else if (document_ != nullptr) document_->EachView([](TView* view) { view->ForceRedraw(); });
}

std::string TPrintHandler::JobName() const {
  if (!jobName_.empty()) return jobName_;
  return document_ != nullptr ? document_->FullName().ToString() : std::string();
}

int32_t TPrintHandler::HandleMenuCommand(CommandNumber command) {
  if ((command == kPrintMenuCommand || command == kPageSetupMenuCommand) && DoPrintMenuCommand(command)) return 1;
  return TPrintBehaviour::HandleMenuCommand(command);
}

void TPrintHandler::HandleSetupMenus() {
  TPrintBehaviour::HandleSetupMenus();
  DoPrintSetupMenus();
}

void TPrintHandler::DoPrintSetupMenus() {
  // The frame stands as the modal window while no dialog is up.
  const HWND modal = GetModalDialogWindow();
  if (!PrintingAvailable() || view_ == nullptr || (modal != nullptr && modal != GetFrameWindow())) return;
  SetCommandEnabled(kPrintMenuCommand, true);
  SetCommandEnabled(kPageSetupMenuCommand, true);
}

int32_t TPrintHandler::DoPrintMenuCommand(CommandNumber command) {
  if (command == kPageSetupMenuCommand) {
    RunPageSetupDialog();
    return 1;
  }
  if (command != kPrintMenuCommand) return 0;
  ShowOrHideFloatingWindows(false);
  bool confirmed = false;
  FailureFrame frame;
  // The frame lets the floating windows come back even when the dialog fails; confirmed then stays
  // false and no job is posted.
  frame.Try([&] { confirmed = RunPrintDialog(); });
  ShowOrHideFloatingWindows(true);
  frame.Pop();
  // The job runs later from the command queue. The command holds a bare pointer to this handler,
  // which must still exist by then.
  if (confirmed && gApplication != nullptr) gApplication->PostCommand(new TViewCommand(kPrintMenuCommand, this, document_));
  return 1;
}

bool TPrintHandler::RunPrintDialog() {
  // The dialog exchange code finds its handler through this setting, so it must precede the
  // dialog.
  SetCurrentPrintHandler(this);
  PrinterJobDialogInit(record_);
  const bool confirmed = RunPrintManagerDialog(record_);
  return confirmed && GetPrintError() == 0;
}

void TPrintHandler::RunPageSetupDialog() {
  SetCurrentPrintHandler(this);
  PrinterPageSetupInit(record_);
  if (GetPrintError() != 0) return;
  RunPrintManagerDialog(record_);
}

void TPrintHandler::JobEnded() {
  if (auto& enable = GetPrintLoopServices().enableMainWindow) enable(true);
  ClosePrintProgress();
}

void TPrintHandler::OpenPrintManager() {
  // Only the outermost open reaches the printer. The count rises before anything can fail, so a
  // failed open is still counted and PrintJob's closing loop brings it back to zero.
  if (openCount_++ > 0) return;
  GetPrinterDC();
  const int16_t error = GetPrintError();
  if (error == -193 || error == kNoPrinterContext || error == -43) RaiseFailure(kNoPrinterForJob, 0);
  if (error != 0) RaiseFailure(error, 0);
}

void TPrintHandler::ClosePrintManager() {
  // The last close clears the error word, so whoever needs the error must read it earlier.
  if (openCount_ > 0 && --openCount_ == 0) SetPrintError(0);
}

bool TPrintHandler::CheckStatus() {
  const int16_t error = GetPrintError();
  if (error == 0) return true;
  if (error == -1) cancelled_ = true;
  else if (jobError_ == 0) jobError_ = error;
  return false;
}

void TPrintHandler::SetPageCount(int16_t vertical, int16_t horizontal) {
  pagesV_ = vertical;
  pagesH_ = horizontal;
}

bool TPrintHandler::PrintJob(CommandNumber command) {
  aborted_ = false;
  gLastAborted = false;
  auto& services = GetPrintLoopServices();
  if (services.enableMainWindow) services.enableMainWindow(false);
  PreparePrinting();
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    if (!PrintingAvailable()) return;
    singleCopy_ = command == kPrintOneCopyCommand;
    // Clears a leftover error, which OpenPrintManager would otherwise take for a failure of this
    // job.
    SetPrintError(0);
    SetPrintDocumentName(JobName());
    OpenPrintManager();
    SetCurrentPrintHandler(this);
    if (pagesV_ == 0 || pagesH_ == 0) RaiseFailure(kNoStretchedImages, 0);
    const int16_t count = CountPages();
    // The range is clipped to the pages that exist: a record asking for 1 to 32767 with a count of
    // 3 prints 1 to 3.
    const int16_t first = std::max<int16_t>(std::max<int16_t>(record_.firstPage, 1), firstPageNumber_);
    const int16_t last = std::min<int16_t>(record_.lastPage, count);
    if (last < first) {
      ShowAlertIgnoreResult(kReversedRangeAlert);
    } else {
      const int32_t pass = std::min<int32_t>(kPassSize, count);
      if (pass < 1) RaiseFailure(kEmptyPassError, 0);
      ShowPrintProgress();
      // The counter is 32 bits wide because stepping past page 32767 would overflow an int16_t.
      // With a count of 3 and a range of 2 to 3, the single pass is 2 to min(4, 3) = 3, and the
      // next start, 5, ends the loop.
      for (int32_t from = first; from <= last && !aborted_; from += pass)
        PrintPages(int16_t(from), int16_t(std::min<int32_t>(from + pass - 1, last)));
    }
    JobEnded();
    SetCurrentPrintHandler(nullptr);
  });
  // Always.
  if (!ok) {
    // A failure skips JobEnded, so its clean-up is repeated here.
    ClosePrintProgress();
    SetCurrentPrintHandler(nullptr);
  }
  while (openCount_ > 0) ClosePrintManager();
  if (services.refresh) services.refresh();
  if (services.enableMainWindow) services.enableMainWindow(true);
  gLastAborted = aborted_;
  if (!ok) {
    const ErrorCode error = frame.Error();
    MessageNumber message = frame.Message();
    frame.Catch();
    // Errors from -8160 to -8150 are raised again as error 0 with the general print message.
    if (error >= -8160 && error < -8149) RaiseFailure(0, kPrintFailureMessage);
    // A real error without a message gets the general one; a cancel goes on below with its message
    // unchanged.
    if (!IsCancel(error)) RaiseFailure(error, message != 0 ? message : kPrintFailureMessage);
    RaiseFailure(error, message);
  }
  frame.Pop();
  // Only an abort gives false: a reversed range, which prints nothing, still answers true.
  return !aborted_;
}

void TPrintHandler::PrintPages(int16_t first, int16_t last) {
  const int16_t copies = singleCopy_ || record_.jobFlags[0] == 1 ? 1 : std::max<int16_t>(record_.copies, 1);
  jobError_ = 0;
  cancelled_ = false;
  port_ = OpenPrintDocument(record_);
  // An error from opening the document is picked up here and stops the loops before the first
  // page.
  CheckStatus();
  if (port_ != nullptr) {
    // Copies are collated: two copies of pages 1 to 2 come out as 1, 2, 1, 2.
    for (int16_t copy = 0; copy < copies && !cancelled_ && jobError_ == 0; ++copy) {
      for (int16_t page = first; page <= last && !cancelled_ && jobError_ == 0; ++page) {
        FailureFrame frame;
        if (!frame.Try([&] { PrintOnePage(page); })) {
          const ErrorCode error = frame.Error();
          frame.Catch();
          // Once the abort dialog was cancelled, any failure of the page counts as the cancel and
          // not as an error.
          if (IsCancel(error) || AbortDialogCancelled()) cancelled_ = true;
          else jobError_ = error;
        } else {
          frame.Pop();
        }
        if (AbortDialogCancelled()) cancelled_ = true;
        CheckStatus();
      }
    }
  }
  if (port_ != nullptr) ClosePrintDocument(port_);
  port_ = nullptr;
  // Checked again after closing, since the error word may have changed since the last page.
  const bool closed = CheckStatus();
  // Set before the failures below are raised, because PrintJob copies it to gLastAborted on the
  // failure path too.
  aborted_ = cancelled_ || AbortDialogCancelled();
  if (!cancelled_ && jobError_ != 0 && jobError_ != 128) RaiseFailure(jobError_, 0);
  if (!closed && !cancelled_) RaiseFailure(GetPrintError(), 0);
}

void TPrintHandler::PrintOnePage(int16_t page) {
  // Selected before the page opens, so CurrentPage is already right when PrintPage draws.
  SelectPage(page);
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    if (port_ == nullptr) RaiseFailure(GetPrintError(), 0);
    OpenPrintPage(port_);
    if (GetPrintError() != 0) RaiseFailure(GetPrintError(), 0);
    PrintPage(page);
  });
  // Runs whether or not the page's steps failed.
  ClosePrintPage(port_);
  if (!ok) frame.Pop();
  else frame.Pop();
}

TViewCommand::TViewCommand(CommandNumber number, TPrintHandler* handler, TFileBasedDocument* document) : handler_(handler) {
  InitUndoableCommand(number, document, false, false, document);
}

void TViewCommand::DoIt() {
  if (handler_ != nullptr) handler_->PrintJob(GetCommandNumber());
}

// The old record is copied here, so the command must be created before the handler's record is
// changed; the creator fills in the new one through NewRecord.
TPrintSetupCommand::TPrintSetupCommand(TPrintHandler* handler, TFileBasedDocument* document)
    : handler_(handler), old_(handler->Record()) {
  InitUndoableCommand(kPageSetupCommandNumber, document, true, true, document);
}

// Applies nothing: the handler's record must already hold the new page when the command is done.
// Only undo and redo write to it.
void TPrintSetupCommand::DoIt() {}

void TPrintSetupCommand::UndoIt() {
  // The record goes back first, so that the pages are recomputed from the restored values.
  handler_->Record() = old_;
  handler_->RecomputePages();
}

void TPrintSetupCommand::RedoIt() {
  handler_->Record() = new_;
  handler_->RecomputePages();
}
