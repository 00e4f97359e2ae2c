#pragma once
// The print handler: the print behaviour ('prnt') of a view that owns its
// printer page record, answers Page Setup (176) and Print (178), and runs
// the print loop over the page range and the copies through the print
// manager; the view command that carries a print job through the command
// queue and the undoable record of a page set-up.
#include <cstdint>
#include <functional>
#include <string>

#include "formats/printing/PrintManager.h"
#include "framework/commands/Command.h"
#include "framework/views/ViewPrintBehaviour.h"

class TView;
class TFileBasedDocument;

inline constexpr CommandNumber kPageSetupMenuCommand = 176;
inline constexpr CommandNumber kPrintMenuCommand = 178;
inline constexpr CommandNumber kPrintOneCopyCommand = 179;
inline constexpr CommandNumber kPageSetupCommandNumber = 192;
// Alerts and errors of the print loop.
inline constexpr int16_t kReversedRangeAlert = 251;
inline constexpr int16_t kEmptyPassError = int16_t(45536);
inline constexpr int32_t kPrintFailureMessage = (130 << 16) | 4;

class TPrintHandler : public TPrintBehaviour {
 public:
  TPrintHandler() = default;
  ~TPrintHandler() override;
  void InitPrintHandler(TView* view, TFileBasedDocument* document, bool useMargins, bool fixedH, bool fixedV);

  int32_t HandleMenuCommand(CommandNumber command) override;
  void HandleSetupMenus() override;
  virtual int32_t DoPrintMenuCommand(CommandNumber command);
  virtual void DoPrintSetupMenus();

  // The print loop; answers whether the job ran to its end.
  virtual bool PrintJob(CommandNumber command);
  virtual int16_t CountPages() { return 1; }
  virtual void PrintPage(int16_t) {}
  virtual void SelectPage(int16_t page) { currentPage_ = page; }
  virtual bool RunPrintDialog();
  virtual void RunPageSetupDialog();
  virtual void PreparePrinting() {}
  virtual void JobEnded();
  // The record filled from the printer, or the 72-dpi figures.
  virtual void DefaultRecord(PrinterPageRecord& record);
  // Reads the printer's page into the record and, unless a job is running,
  // hands its orientation on; the view is drawn again when the sheet or the
  // printable page changed.
  virtual void UpdateFromPrinter();
  virtual std::string JobName() const;

  void PrintPages(int16_t first, int16_t last);
  void PrintOnePage(int16_t page);
  void SetPageCount(int16_t vertical, int16_t horizontal);

  TView* View() const { return view_; }
  TFileBasedDocument* Document() const { return document_; }
  PrinterPageRecord& Record() { return record_; }
  const PrinterPageRecord& Record() const { return record_; }
  HDC JobPort() const { return port_; }
  bool Aborted() const { return aborted_; }
  int16_t CurrentPage() const { return currentPage_; }
  int16_t FirstPageNumber() const { return firstPageNumber_; }

  // Opening and closing the print manager for a job (nested opens count).
  void OpenPrintManager();
  void ClosePrintManager();
  // Reads the print-manager error word into the job status: false stops the
  // loop (-1 cancels the job without a failure).
  bool CheckStatus();

 protected:
  TView* view_ = nullptr;
  TFileBasedDocument* document_ = nullptr;
  PrinterPageRecord record_;
  int16_t pagesV_ = 1, pagesH_ = 1;
  int16_t firstPageNumber_ = 1;
  int16_t currentPage_ = 0;
  bool useMargins_ = true, fixedH_ = true, fixedV_ = true;
  HDC port_ = nullptr;
  int16_t openCount_ = 0;
  int16_t jobError_ = 0;
  bool cancelled_ = false;
  bool aborted_ = false;
  bool singleCopy_ = false;
  std::string jobName_;
};

// The handler that prints now, or that the page set-up works for.
TPrintHandler* CurrentPrintHandler();
void SetCurrentPrintHandler(TPrintHandler* handler);
// Set at start-up: printing is available.
bool PrintingAvailable();
void SetPrintingAvailable(bool on);
// The abort flag of the last job.
bool LastJobAborted();

// Posted by the print command: its do step runs the handler's print loop.
class TViewCommand : public TUndoableCommand {
 public:
  TViewCommand(CommandNumber number, TPrintHandler* handler, TFileBasedDocument* document);
  void DoIt() override;

 private:
  TPrintHandler* handler_;
};

// The undoable record of a change of the printer page (and what a derived
// command adds): the records before and after.
class TPrintSetupCommand : public TUndoableCommand {
 public:
  TPrintSetupCommand(TPrintHandler* handler, TFileBasedDocument* document);
  void DoIt() override;
  void UndoIt() override;
  void RedoIt() override;
  PrinterPageRecord& NewRecord() { return new_; }

 protected:
  TPrintHandler* handler_;
  PrinterPageRecord old_;
  PrinterPageRecord new_;
};

// What the print loop asks of the application (the main window, the
// current drawing port), and where the printer's orientation goes each time
// a handler reads the printer (the guided activities); tests leave them empty.
struct PrintLoopServices {
  std::function<void(bool enable)> enableMainWindow;
  std::function<void()> refresh;
  std::function<void(bool landscape)> setLandscapeFlag;
};
PrintLoopServices& GetPrintLoopServices();
