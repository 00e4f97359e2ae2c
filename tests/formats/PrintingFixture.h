#pragma once
// Printing on test printers of this computer: image documents with their
// print handler, the printer's calls and the documents it was sent, and
// the alerts answered as they come up.
#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <vector>

#include "formats/postscript/PostScriptOutput.h"
#include "formats/printing/ImagePrintHandler.h"
#include "formats/printing/PageSetup.h"
#include "formats/printing/PrintJobOptions.h"
#include "formats/printing/PrintManager.h"
#include "formats/printing/PrintingStartup.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMStartup.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/comdlg/PrintDialog.h"
#include "platform/gdi/Printer.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "appframe/ModalDialog.h"
#include "appframe/PrintDialogs.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/appframe/ResourceDialogFixture.h"
#include "tests/support/FailureTesting.h"


// Notes the pages it is asked for; on the page named it presses Escape, as a
// person does in the abort dialog.
class RecordingHandler : public TImagePrintHandler {
 public:
  void PrintPage(int16_t page) override {
    pages.push_back(page);
    if (page == escapeOn) InjectKeyStroke(VK_ESCAPE);
    TImagePrintHandler::PrintPage(page);
  }
  std::vector<int16_t> pages;
  int16_t escapeOn = 0;
};

class PrintingFixture : public ResourceDialogFixture {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    UsePrinter(72, 24);
    InstallPrinting();
    InstallPostScriptPassThrough();
    ASSERT_FALSE(CatchAnyFailure([&] { VMSetUp(scratch_.Path(), ""); }).raised);
    vmStarted_ = true;
    // As in the program: freed blocks go back to the table.
    InstallVMCleanUpCommands();
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    SetPrintDialogScript(nullptr);
    handler_.reset();
    if (document_ != nullptr) StoredPrintJobOptions() = savedOptions_;
    if (document_ != nullptr) document_->Free();
    RemoveVMCleanUpCommands();
    if (vmStarted_) VMShutDown();
    ResetPrintManager();
    ClearTestPrinters();
    ResourceDialogFixture::TearDown();
  }

  // A printer on Letter at the resolution and depth given.
  void UsePrinter(int dpi, int bits, bool postScript = false) {
    PrinterDevice printer;
    printer.name = "Test Printer";
    printer.isDefault = true;
    printer.postScript = postScript;
    printer.bitsPixel = bits;
    printer.dpiX = printer.dpiY = dpi;
    printer.paperWidth = 612 * dpi / 72, printer.paperHeight = 792 * dpi / 72;
    printer.offsetX = printer.offsetY = dpi / 4;
    printer.printableWidth = printer.paperWidth - dpi / 2, printer.printableHeight = printer.paperHeight - dpi / 2;
    printer.sink = [this](const std::string& postScript) { sent_.push_back(postScript); };
    SetTestPrinters({printer});
    ResetPrintManager();
    PrinterCallTrace().clear();
  }
  // A CMYK document printed as separations: four plates.
  void MakeDocument() {
    savedOptions_ = StoredPrintJobOptions();
    StoredPrintJobOptions()[kPrintSeparationsOption] = true;
    document_ = new TImageDocument;
    document_->Initialize(nullptr, -1);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   document_->InitializeImage(20, 30, kModeCMYK, 8, 72 << 16, 4, false);
                 }).raised);
    handler_ = std::make_unique<RecordingHandler>();
    handler_->InitImagePrintHandler(nullptr, document_);
    ASSERT_EQ(handler_->CountPages(), 4);
  }
  // An RGB document of smooth mid tones (no pixel white) at the resolution given.
  void MakeRGBDocument(int32_t height, int32_t width, Fixed resolution) {
    document_ = new TImageDocument;
    document_->Initialize(nullptr, -1);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   document_->InitializeImage(height, width, kModeRGB, 8, resolution, 3, false);
                 }).raised);
    for (int16_t c = 0; c < 3; ++c) {
      std::vector<uint8_t> plane(size_t(width) * size_t(height));
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          plane[size_t(y) * size_t(width) + size_t(x)] = uint8_t(40 + (c == 0 ? x * 160 / width : c == 1 ? y * 160 / height : 100));
      CopyPlaneRowsIn(*document_->GetChannelRef(c), document_->BoundsRef(), plane.data(), width);
    }
    handler_ = std::make_unique<RecordingHandler>();
    handler_->InitImagePrintHandler(nullptr, document_);
  }
  // Answers every alert with Return and notes that one was up.
  void AnswerAlerts() {
    SetMessageWaitHook([this] {
      HWND modal = GetModalDialogWindow();
      if (modal == nullptr || modal == frame_->Window() || modal == AbortDialogWindow()) return false;
      ++alerts_;
      InjectKeyStroke(VK_RETURN);
      return true;
    });
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : PrinterCallTrace()) n += c == call;
    return n;
  }

  TempDrive scratch_{'S'};
  bool vmStarted_ = false;
  TImageDocument* document_ = nullptr;
  std::unique_ptr<RecordingHandler> handler_;
  std::vector<std::string> sent_;
  int alerts_ = 0;
  PrintJobOptions savedOptions_{};
};
