// The print loop of image documents on a test printer of this computer: the
// plates of a document in order, once per copy; a page range whose first
// page comes after its last stops with an alert and starts no job; Cancel
// pressed from the keyboard in the abort dialog ends the job with AbortDoc
// and no alert. The page set-up dialog: Cancel leaves the print settings as
// they were, OK keeps the marks chosen and hands the printer's orientation
// on. The remembered job options read back what they wrote.
#include "tests/formats/PrintingFixture.h"

#include "platform/gdi/Gdi.h"
#include "platform/kernel/FileFaultInjection.h"
#include "tests/color/StreamBytes.h"
#include "toolbox/FileErrors.h"

#include <sys/stat.h>

#include <sstream>

namespace {

using PrintLoopTest = PrintingFixture;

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
  EXPECT_EQ(sent_[0].rfind("%!PS-3.0\n%%Creator: Lumicrafter\n", 0), 0u);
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

// Pages "from 2 to 1" chosen in the print dialog are pages 1 to 2.
TEST_F(PrintLoopTest, ARangeChosenBackwardsPrintsForwards) {
  MakeDocument();
  SetPrintDialogScript([](PrintDialogSession& session) {
    session.Click(kPrintPagesRadio);
    session.SetField(kPrintFromField, "2");
    session.SetField(kPrintToField, "1");
    EXPECT_TRUE(session.PressOK());
  });
  AnswerAlerts();
  bool confirmed = false;
  ASSERT_FALSE(CatchAnyFailure([&] { confirmed = handler_->RunPrintDialog(); }).raised);
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(handler_->Record().firstPage, 1);
  EXPECT_EQ(handler_->Record().lastPage, 2);
  const CaughtFailure caught = CatchAnyFailure([&] { handler_->PrintJob(kPrintMenuCommand); });
  EXPECT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(alerts_, 0);
  EXPECT_EQ(handler_->pages, (std::vector<int16_t>{1, 2}));
}

// A print to a file that cannot be written fails with the reason (not "no
// printer") and leaves the file there as it was: a full disk once the job is
// written, a write-protected file before any page is drawn.
TEST_F(PrintLoopTest, APrintToAFileThatCannotBeWrittenKeepsTheOldFileAndSaysWhy) {
  PrinterDevice file;
  file.name = kFilePrinterName;
  file.isDefault = true;
  file.toFile = true;
  file.dpiX = file.dpiY = 72;
  file.paperWidth = 612, file.paperHeight = 792, file.offsetX = file.offsetY = 18;
  file.printableWidth = 576, file.printableHeight = 756;
  TempDrive output('O');
  struct Case {
    bool readOnly;
    ErrorCode error;
    size_t pages;
  };
  for (const Case& c : {Case{false, kDiskFullErr, 4}, Case{true, kWritePermErr, 0}}) {
    SCOPED_TRACE(c.readOnly ? "write-protected" : "full disk");
    SetTestPrinters({file});
    ResetPrintManager();
    PrinterCallTrace().clear();
    output.WriteHostFile("photo.ps", "the print of yesterday");
    chmod(output.Host("photo.ps").c_str(), c.readOnly ? 0444 : 0644);
    if (document_ == nullptr) MakeDocument();
    handler_->pages.clear();
    SetPrinterFromDialog(CreateDC("WINSPOOL", kFilePrinterName, output.Path("photo.ps").c_str(), nullptr), 1, 1, 32767);
    handler_->Record().firstPage = 1, handler_->Record().lastPage = 32767;
    AnswerAlerts();
    if (!c.readOnly) InjectFullVolumeAfter(1000);
    const CaughtFailure caught = CatchAnyFailure([&] { handler_->PrintJob(kPrintMenuCommand); });
    ClearFileFaults();
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, c.error);
    EXPECT_EQ(output.ReadHostFile("photo.ps"), "the print of yesterday");
    EXPECT_EQ(handler_->pages.size(), c.pages);
    chmod(output.Host("photo.ps").c_str(), 0644);
  }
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

// The page image a printer sent: the drawn area (device pixels) and its
// pixels as RGB bytes, read from the document's hexadecimal image.
struct SentImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
SentImage ReadSentImage(const std::string& postScript) {
  SentImage image;
  const size_t at = postScript.find("gsave ");
  if (at == std::string::npos) return image;
  std::istringstream head(postScript.substr(at + 6, 200));
  std::string word;
  head >> image.left >> image.top >> word >> image.width >> image.height;
  const size_t data = postScript.find("colorimage\n", at);
  if (data == std::string::npos) return image;
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (size_t i = data + 11; i + 1 < postScript.size() && image.rgb.size() < size_t(image.width) * size_t(image.height) * 3;) {
    if (postScript[i] == '\n') {
      ++i;
      continue;
    }
    image.rgb.push_back(uint8_t(nibble(postScript[i]) * 16 + nibble(postScript[i + 1])));
    i += 2;
  }
  return image;
}

// An RGB photo goes to a raster printer in vertical strips of at most 4000
// pixels (128,000 bits a row): whatever the width, every strip lands whole
// and in its place, pixel for pixel, at one and at two device dots a pixel.
TEST_F(PrintLoopTest, EveryWidthPrintsWholeOnARasterPrinter) {
  struct Case {
    int32_t width;
    int dpi;
  };
  for (const Case& c : {Case{4000, 72}, Case{4001, 72}, Case{4100, 72}, Case{8003, 72}, Case{4100, 144}}) {
    SCOPED_TRACE(testing::Message() << c.width << " pixels at " << c.dpi << " dpi");
    constexpr int32_t kHeight = 5;
    const int scale = c.dpi / 72;
    PrinterDevice printer;
    printer.name = "Wide Raster Printer";
    printer.isDefault = true;
    printer.postScript = false;
    printer.dpiX = printer.dpiY = c.dpi;
    printer.paperWidth = (c.width + 40) * scale, printer.paperHeight = 100 * scale;
    printer.offsetX = printer.offsetY = 0;
    printer.printableWidth = printer.paperWidth, printer.printableHeight = printer.paperHeight;
    printer.sink = [this](const std::string& postScript) { sent_.push_back(postScript); };
    SetTestPrinters({printer});
    ResetPrintManager();
    sent_.clear();
    if (document_ != nullptr) document_->Free();
    document_ = nullptr;
    handler_.reset();
    MakeRGBDocument(kHeight, c.width, 72 << 16);
    // Each pixel its own colour along the row.
    for (int16_t ch = 0; ch < 3; ++ch) {
      std::vector<uint8_t> plane(size_t(c.width) * kHeight);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < c.width; ++x)
          plane[size_t(y) * size_t(c.width) + size_t(x)] = uint8_t(ch == 0 ? x % 251 : ch == 1 ? (x / 251 + y * 7) % 250 : (x * 3 + y) % 249);
      CopyPlaneRowsIn(*document_->GetChannelRef(ch), document_->BoundsRef(), plane.data(), c.width);
    }
    handler_->Record().firstPage = 1, handler_->Record().lastPage = 32767;
    AnswerAlerts();
    const CaughtFailure caught = CatchAnyFailure([&] { handler_->PrintJob(kPrintMenuCommand); });
    ASSERT_FALSE(caught.raised) << caught.error;
    ASSERT_EQ(sent_.size(), 1u);
    const SentImage image = ReadSentImage(sent_[0]);
    ASSERT_EQ(image.width, c.width * scale);
    ASSERT_EQ(image.height, kHeight * scale);
    ASSERT_EQ(image.rgb.size(), size_t(image.width) * size_t(image.height) * 3);
    int wrong = 0, firstWrong = -1;
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        const int32_t px = x / scale, py = y / scale;
        const uint8_t expected[3] = {uint8_t(px % 251), uint8_t((px / 251 + py * 7) % 250), uint8_t((px * 3 + py) % 249)};
        const uint8_t* got = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
        if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2]) {
          if (firstWrong < 0) firstWrong = x;
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "first wrong column " << firstWrong;
  }
}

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

// The page set-up hands the printer's orientation on each time it is
// confirmed (a cancelled one leaves it), and the handler's page turns with
// it; while a print document is open the printer is not asked.
TEST_F(PrintLoopTest, AConfirmedPageSetUpHandsThePrintersOrientationOn) {
  MakeDocument();
  std::vector<bool> handed;
  GetPrintLoopServices().setLandscapeFlag = [&](bool landscape) { handed.push_back(landscape); };
  struct Choice {
    int radio;
    bool confirm;
    std::vector<bool> handedAfter;
  };
  const Choice choices[] = {
      {kPrintSelectionRadio, true, {true}},
      {kPrintAllRadio, false, {true}},
      {kPrintAllRadio, true, {true, false}},
      {kPrintSelectionRadio, true, {true, false, true}},
  };
  for (const Choice& choice : choices) {
    SCOPED_TRACE(testing::Message() << choice.radio << (choice.confirm ? " OK" : " Cancel"));
    SetPrintDialogScript([&](PrintDialogSession& session) {
      ASSERT_TRUE(session.IsSetup());
      session.Click(choice.radio);
      if (choice.confirm) EXPECT_TRUE(session.PressOK());
      else session.PressCancel();
    });
    const CaughtFailure caught = CatchAnyFailure([&] { handler_->RunPageSetupDialog(); });
    ASSERT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(handed, choice.handedAfter);
    const ShortRect page = handler_->Record().page;
    EXPECT_EQ(page.right - page.left > page.bottom - page.top, handed.back()) << "the printable page turns too";
  }
  PrinterPageRecord record;
  HDC job = OpenPrintDocument(record);
  ASSERT_NE(job, nullptr);
  handler_->UpdateFromPrinter();
  ClosePrintDocument(job);
  EXPECT_EQ(handed.size(), 3u) << "nothing asked while a job is open";
  handler_->UpdateFromPrinter();
  EXPECT_EQ(handed, (std::vector<bool>{true, false, true, true}));
  GetPrintLoopServices().setLandscapeFlag = nullptr;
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

// A computer without any printer: the page is the 72 dpi default and Print
// says there is no printer.
TEST_F(PrintLoopTest, WithoutAPrinterThePageIsTheDefaultAndPrintSaysSo) {
  SetTestPrinters({});
  ResetPrintManager();
  MakeDocument();
  const PrinterPageRecord& record = handler_->Record();
  EXPECT_EQ(record.resolutionV, 72);
  EXPECT_EQ(record.resolutionH, 72);
  EXPECT_FALSE(record.IsPostScript());
  const CaughtFailure caught = CatchAnyFailure([&] { handler_->RunPrintDialog(); });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, kNoPrinterForJob);
  EXPECT_TRUE(PrinterCallTrace().empty());
}

}  // namespace
