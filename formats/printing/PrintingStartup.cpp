#include "formats/printing/PrintingStartup.h"

#include "formats/printing/PageSetup.h"
#include "formats/printing/PrintDialogExchange.h"
#include "formats/printing/PrintJobOptions.h"
#include "formats/printing/PrintManager.h"
#include "platform/gdi/Printer.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/IdleTick.h"
#include "appframe/PrintDialogs.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/UserAbortKey.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortServices.h"

void InstallPrinting() {
  PrintEngineServices& engine = GetPrintEngineServices();
  engine.loadPrintRecord = LoadPrintRecordFromEngine;
  engine.endJob = EndPrintJobDialog;
  engine.fillPageSetup = FillPageSetupRecord;
  engine.storePageSetup = StorePageSetupRecord;
  engine.runPageSetupButton = RunPageSetupButton;

  PortServices& port = DrawingPortServices();
  port.isPrintJobOpen = IsPrintJobOpen;
  port.printerDC = CurrentPrinterDC;
  port.postScriptEscape = [](HDC printer, const void* data, int size) {
    const int16_t escape = PrinterPassThroughMode();
    if (printer == nullptr || escape <= 0) return 0;
    return Escape(printer, escape, size, data, nullptr);
  };
  PrintAbortServices& abort = GetPrintAbortServices();
  abort.printJobOpen = IsPrintJobOpen;
  abort.printCancelled = PrintAbortRequested;
  // No idle work runs while a print document is open.
  GetIdleTickServices().printJobOpen = IsPrintJobOpen;
  ThePixelTransferServices().printAborted = PrintAbortRequested;

  PrintLoopServices& loop = GetPrintLoopServices();
  loop.enableMainWindow = [](bool enable) {
    if (HWND frame = GetFrameWindow()) EnableWindow(frame, enable ? TRUE : FALSE);
  };
  // What the print dialogs and the progress window covered is drawn again:
  // the frame and the windows over it (the guided banner and the palettes
  // are windows of their own), the whole screen.
  loop.refresh = [] {
    if (GetFrameWindow() != nullptr)
      RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  };
  InstallPrintJobOptionsUnit();
  InstallPageSetupClasses();
  // What runs killed while printing left in the temporary folder.
  RemoveAbandonedPrintSpools();
}
