// The print loop of image documents on a test printer of this computer: the
// plates of a document in order, once per copy; a page range whose first
// page comes after its last stops with an alert and starts no job; Cancel
// pressed from the keyboard in the abort dialog ends the job with AbortDoc
// and no alert. The page set-up dialog: Cancel leaves the print settings as
// they were, OK keeps the marks chosen. The remembered job options read back
// what they wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
#include "imagedata/document/ImageDocument.h"
#include "platform/comdlg/PrintDialog.h"
#include "platform/gdi/Printer.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "shell/ModalDialog.h"
#include "shell/PrintDialogs.h"
#include "tests/colour/StreamBytes.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/shell/ResourceDialogFixture.h"
#include "tests/support/FailureTesting.h"

namespace {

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

class PrintLoopTest : public ResourceDialogFixture {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    UsePrinter(72, 24);
    InstallPrinting();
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

  // A raster printer on Letter at the resolution and depth given.
  void UsePrinter(int dpi, int bits) {
    PrinterDevice printer;
    printer.name = "Test Raster";
    printer.isDefault = true;
    printer.postScript = false;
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

TEST_F(PrintLoopTest, CopiesRepeatThePlatesInOrder) {
  MakeDocument();
  PrinterPageRecord& record = handler_->Record();
  record.copies = 2;
  record.jobFlags[0] = 0;
  record.firstPage = 1, record.lastPage = 32767;
  AnswerAlerts();
  bool ran = false;
  const CaughtFailure caught = CatchAnyFailure([&] { ran = handler_->PrintJob(kPrintMenuCommand); });
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_TRUE(ran);
  EXPECT_EQ(handler_->pages, (std::vector<int16_t>{1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_EQ(Count("StartPage"), 8);
  EXPECT_EQ(Count("EndDoc"), 1);
  EXPECT_EQ(Count("AbortDoc"), 0);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_NE(sent_[0].find("%%Pages: 8"), std::string::npos);
  EXPECT_EQ(alerts_, 0);
  EXPECT_FALSE(IsPrintJobOpen());
}

TEST_F(PrintLoopTest, AReversedRangeShowsItsAlertAndStartsNoJob) {
  MakeDocument();
  handler_->Record().firstPage = 3;
  handler_->Record().lastPage = 2;
  AnswerAlerts();
  const CaughtFailure caught = CatchAnyFailure([&] { handler_->PrintJob(kPrintMenuCommand); });
  EXPECT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(alerts_, 1);
  EXPECT_TRUE(handler_->pages.empty());
  EXPECT_TRUE(PrinterCallTrace().empty());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(PrintLoopTest, EscapeInTheAbortDialogEndsTheJobWithoutAnAlert) {
  MakeDocument();
  handler_->Record().firstPage = 1, handler_->Record().lastPage = 32767;
  handler_->escapeOn = 2;
  AnswerAlerts();
  bool ran = true;
  const CaughtFailure caught = CatchAnyFailure([&] { ran = handler_->PrintJob(kPrintMenuCommand); });
  EXPECT_FALSE(caught.raised) << caught.error;
  EXPECT_FALSE(ran);
  EXPECT_TRUE(LastJobAborted());
  EXPECT_EQ(handler_->pages, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(Count("AbortDoc"), 1);
  EXPECT_EQ(Count("EndDoc"), 0);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(alerts_, 0);
  EXPECT_FALSE(AbortDialogOpen());
}

// One ink's plate (grey) at 72 pixels per inch on a 288 dpi device: four
// device dots per pixel. A black-and-white device gets the engine's own
// halftone at that size; a colour device gets the 8-bit pixels for the
// driver to stretch.
class RasterPageTest : public PrintLoopTest, public testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(RasterPageTest, GreyGoesHalftonedToABlackAndWhiteDeviceAndAsGreyToAColourOne) {
  const auto [bits, stretch] = GetParam();
  UsePrinter(288, bits);
  MakeDocument();
  handler_->Record().firstPage = 1, handler_->Record().lastPage = 32767;
  AnswerAlerts();
  const CaughtFailure caught = CatchAnyFailure([&] { handler_->PrintJob(kPrintMenuCommand); });
  ASSERT_FALSE(caught.raised) << caught.error;
  std::vector<std::string> stretches;
  for (const std::string& call : PrinterCallTrace())
    if (call.rfind("StretchDIBits", 0) == 0) stretches.push_back(call);
  ASSERT_FALSE(stretches.empty());
  EXPECT_EQ(stretches.front(), stretch);
  EXPECT_EQ(Count("EndDoc"), 1);
}
INSTANTIATE_TEST_SUITE_P(Devices, RasterPageTest,
                         testing::Values(std::pair<int, const char*>{1, "StretchDIBits 120 80 1 -> 120 80"},
                                         std::pair<int, const char*>{24, "StretchDIBits 30 20 8 -> 120 80"}));

TEST_F(PrintLoopTest, PageSetupCancelKeepsTheSettingsAndOKStoresTheMarks) {
  MakeDocument();
  const DocumentPrintSettings before = document_->PrintSettings();
  // Labels (1045) and corner crop marks (1043) on, then Cancel.
  SetPrintDialogScript([](PrintDialogSession& session) {
    session.Click(1045);
    session.Click(1043);
    session.PressCancel();
  });
  ASSERT_FALSE(CatchAnyFailure([&] { handler_->RunPageSetupDialog(); }).raised);
  EXPECT_EQ(document_->PrintSettings().flags, before.flags);

  SetPrintDialogScript([](PrintDialogSession& session) {
    session.Click(1045);
    session.Click(1043);
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_FALSE(CatchAnyFailure([&] { handler_->RunPageSetupDialog(); }).raised);
  EXPECT_TRUE(document_->PrintSettings().flags[kPrintLabels]);
  EXPECT_TRUE(document_->PrintSettings().flags[kPrintCropMarks]);
  EXPECT_EQ(document_->PrintSettings().flags[kPrintCaption], before.flags[kPrintCaption]);
}

TEST(PrintJobOptionsUnit, WritesSixBytesAndReadsThemBack) {
  InstallPrintJobOptionsUnit();
  TPrefsUnit* unit = nullptr;
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit())
    if (u->Key() == FourCC("prin")) unit = u;
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Version(), 3);
  const PrintJobOptions saved = StoredPrintJobOptions();
  StoredPrintJobOptions() = {true, false, false, true, true, false};
  const std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& writer) { unit->WriteBlock(writer); });
  ASSERT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 1, 1, 0}));
  // Any byte other than 0 is on; no block at all is all off.
  EXPECT_FALSE(ReadBytesWith({0, 7, 0, 0, 0, 255}, [&](TStreamReader& reader) { unit->ReadBlock(&reader); }).raised);
  EXPECT_EQ(StoredPrintJobOptions(), (PrintJobOptions{false, true, false, false, false, true}));
  unit->ReadBlock(nullptr);
  EXPECT_EQ(StoredPrintJobOptions(), PrintJobOptions{});
  StoredPrintJobOptions() = saved;
}

}  // namespace
