// Printing in the program as it starts: the print switch of the command
// line, a path to print handed over by a later start, idle work held off
// while a print job is open, and the page preview the status bar opens,
// laid out as the printer's page set-up gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/printing/PrintManager.h"
#include "platform/comdlg/PrintDialog.h"
#include "platform/gdi/Printer.h"
#include "platform/kernel/Atom.h"
#include "platform/user/Message.h"
#include "platform/user/WindowRect.h"
#include "program/ProgramServices.h"
#include "appframe/FrameLayout.h"
#include "appframe/IdleTick.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StatusBar.h"
#include "imagedata/PlaneRows.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuideCommandNumbers.h"
#include "tests/formats/NativeFileBytes.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

using namespace guided_script;

// The only printer: a PostScript printer on Letter at the resolution given,
// a quarter inch of margin all round; every job sent to it is kept, and its
// print dialog is confirmed.
class TestPrinter {
 public:
  explicit TestPrinter(int dpi, bool postScript = true) {
    PrinterDevice printer;
    printer.name = "Test Printer";
    printer.isDefault = true;
    printer.postScript = postScript;
    printer.dpiX = printer.dpiY = dpi;
    printer.paperWidth = 612 * dpi / 72, printer.paperHeight = 792 * dpi / 72;
    printer.offsetX = printer.offsetY = dpi / 4;
    printer.printableWidth = printer.paperWidth - dpi / 2, printer.printableHeight = printer.paperHeight - dpi / 2;
    printer.sink = [this](const std::string& job) { jobs.push_back(job); };
    SetTestPrinters({printer});
    ResetPrintManager();
    SetPrintDialogScript([this](PrintDialogSession& session) {
      ++dialogs;
      session.PressOK();
    });
  }
  ~TestPrinter() {
    SetPrintDialogScript(nullptr);
    ResetPrintManager();
    ClearTestPrinters();
  }
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;

  std::vector<std::string> jobs;
  int dialogs = 0;
};

// A native photo of two layers, 2 x 2 pixels: opened in the guided face it
// keeps its file (a photo with a plain background, or from another format,
// is made untitled).
std::string WritePhoto(const TempDrive& drive, const std::string& name) {
  NativeFileBytes file;
  std::vector<LayerBytes> layers;
  for (int i = 0; i < 2; ++i) {
    LayerBytes layer;
    layer.rect = {0, 0, 2, 2};
    layer.channels.push_back({-1, std::vector<uint8_t>(4, 255)});
    for (int16_t c = 0; c < 3; ++c) layer.channels.push_back({c, std::vector<uint8_t>(4, uint8_t(10 + 20 * i))});
    layers.push_back(layer);
  }
  file.layers = LayerSection(layers);
  drive.WriteHostFile(name, file.Filled(9).Bytes());
  return drive.Path(name);
}

// A later start of the program hands its command line to this one.
void HandOver(const std::string& commandLine) {
  const ATOM atom = GlobalAddAtom(commandLine.c_str());
  ASSERT_NE(atom, 0);
  PostMessage(GetFrameWindow(), kHandOverMessage, WPARAM(atom), 0);
}

bool Titled(const std::string& job, const std::string& name) {
  const size_t title = job.find("%%Title: ");
  return title != std::string::npos && job.find(name, title) < job.find('\n', title);
}

// The print switch opens the file and prints it; a later start with the
// switch prints the photo again when it is the one open, and says it cannot
// open another while a photo is worked on.
TEST(PrintingInProgramTest, ThePrintSwitchPrintsTheNamedPhoto) {
  TempDrive drive('R');
  const std::string photo = WritePhoto(drive, "Photo.kqd"), other = WritePhoto(drive, "Other.kqd");
  TestPrinter printer(72);
  InstallProgramServices();
  InstallGuidedInterface();
  size_t atStart = 0, handedOver = 0, refused = 0;
  int32_t documents = 0;
  std::string alert;
  const int result = program_script::RunScript(
      "print-switch",
      {[&] {
         atStart = printer.jobs.size();
         documents = gApplication->Documents().GetSize();
         HandOver("-p " + photo);
       },
       [&] {
         handedOver = printer.jobs.size();
         HandOver("-p " + other);
       },
       [&] { alert = AnswerAlert(); },
       [&] {
         refused = printer.jobs.size();
         documents = std::max(documents, gApplication->Documents().GetSize());
       }},
      "-p " + photo);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(documents, 1) << "the photo handed over is not opened again, the other not at all";
  ASSERT_EQ(atStart, 1u) << "the photo named was printed as the program started";
  EXPECT_TRUE(Titled(printer.jobs[0], "Photo.kqd")) << printer.jobs[0].substr(0, 200);
  EXPECT_EQ(handedOver, 2u) << "printed again when handed over while open";
  EXPECT_EQ(refused, 2u) << "nothing printed for a photo that is not open";
  EXPECT_EQ(printer.dialogs, 2);
  EXPECT_NE(alert.find("Could not open the file now."), std::string::npos) << alert;
}

// While a print document is open no idle work runs.
TEST(PrintingInProgramTest, NoIdleWorkWhileAPrintJobIsOpen) {
  TestPrinter printer(72);
  InstallProgramServices();
  bool idleBefore = false, idleDuring = true, idleAfter = false;
  const int result = RunGuided("print-job-idle", {[&] {
                                 idleBefore = IdleTick();
                                 ASSERT_NE(GetPrinterDC(), nullptr);
                                 PrinterPageRecord record;
                                 HDC job = OpenPrintDocument(record);
                                 ASSERT_NE(job, nullptr);
                                 idleDuring = IdleTick();
                                 ClosePrintDocument(job);
                                 idleAfter = IdleTick();
                               }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(idleBefore);
  EXPECT_FALSE(idleDuring);
  EXPECT_TRUE(idleAfter);
}

// The red image's box on the screen inside a window.
RECT RedBox(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  RECT box{frame.right, frame.bottom, frame.left, frame.top};
  for (int y = frame.top; y < frame.bottom; ++y)
    for (int x = frame.left; x < frame.right; ++x)
      if (program_script::ScreenPixel(x, y) == 0xFF0000u) {
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

// A click on the status bar's page field shows the page preview: the
// printer's sheet (Letter on a 300-dpi raster printer: 2550 x 3300 dots,
// shown 236 x 306)
// with the photo at its print size in its place (600 x 300 pixels at 300
// pixels per inch: two inches by one, 600 x 300 dots).
TEST(PrintingInProgramTest, TheStatusBarShowsThePageAsThePrinterLaysItOut) {
  TestPrinter printer(300, false);
  InstallProgramServices();
  program_script::AnswerNewImage(300, 600);
  RECT client{}, red{};
  POINT origin{};
  const int result = RunGuided(
      "page-preview-status-bar",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(),
       [] {
         TImageDocument* document = program_script::FirstDocument();
         ASSERT_NE(document, nullptr);
         document->SetResolution(300 << 16);
         for (int16_t c = 0; c < 3; ++c) {
           std::vector<uint8_t> plane(600 * 300, c == 0 ? 255 : 0);
           CopyPlaneRowsIn(*document->GetChannelRef(c), document->BoundsRef(), plane.data(), 600);
         }
         document->InvalidateAllChannels(false);
         HWND bar = GetStatusWindow();
         ASSERT_NE(bar, nullptr);
         if (!IsWindowVisible(bar)) ToggleStatusBar();
         POINT field{4, 6};
         ClientToScreen(bar, &field);
         InjectClick(field.x, field.y);
       },
       [&] {
         HWND preview = GetModalDialogWindow();
         ASSERT_NE(preview, nullptr) << "the page preview is up";
         GetClientRect(preview, &client);
         ClientToScreen(preview, &origin);
         red = RedBox(preview);
         program_script::SaveScreen("page-preview-status-bar");
         InjectKeyStroke(VK_RETURN);
       },
       [] {
         const HWND modal = GetModalDialogWindow();
         EXPECT_TRUE(modal == nullptr || modal == GetFrameWindow()) << "OK closed it";
         EXPECT_FALSE(MouseButtonIsDown()) << "the click is over: idle work (the window's drawing) goes on";
       }});
  EXPECT_EQ(result, 0);
  // The dialog holds the sheet with 60 pixels below it, 20 beside.
  EXPECT_EQ(client.bottom - client.top, 306 + 60);
  EXPECT_EQ(client.right - client.left, 236 + 20);
  // The image's place, drawn inside its frame: 600 of 2550 dots across,
  // 300 of 3300 down, centred on the sheet.
  EXPECT_NEAR(red.right - red.left, 600 * 236 / 2550 - 2, 2);
  EXPECT_NEAR(red.bottom - red.top, 300 * 306 / 3300 - 2, 2);
  // Centred on the sheet, which lies 10 pixels in from the dialog's top
  // left corner.
  EXPECT_NEAR((red.left + red.right) / 2 - origin.x, 10 + 236 / 2, 2);
  EXPECT_NEAR((red.top + red.bottom) / 2 - origin.y, 10 + 306 / 2, 2);
}

// The month activity's orientation check reads what the page set-up of its
// Save+Print step chose: a layout of the other orientation than the
// printer's page shows alert 10035, a matching one nothing.
TEST(PrintingInProgramTest, TheMonthLayoutIsCheckedAgainstThePageSetUpsOrientation) {
  TestPrinter printer(72);
  int radio = kPrintAllRadio;
  SetPrintDialogScript([&](PrintDialogSession& session) {
    if (session.IsSetup()) session.Click(radio);
    session.PressOK();
  });
  InstallProgramServices();
  program_script::AnswerNewImage(32, 32);
  struct Case {
    int16_t layout;
    bool landscape;
    bool alerted;
  };
  const Case cases[] = {{4, false, true}, {4, true, false}, {1, true, true}, {1, false, false}, {5, true, false}};
  std::vector<std::string> alerts;
  std::vector<Step> steps = {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(),
                             [] { Perform(kGuideProjectsCommand); }, [] { Perform(10011); }, [] {}};
  for (const Case& c : cases) {
    steps.push_back([&radio, &c] {
      ASSERT_NE(GetGuideShell()->Activity(), nullptr);
      ASSERT_NE(program_script::FirstDocument(), nullptr);
      Perform(kMonthLayout0GuideCommand + c.layout);
      radio = c.landscape ? kPrintSelectionRadio : kPrintAllRadio;
      Perform(kPageSetupGuideCommand);
      EXPECT_EQ(GetGuideShell()->Activity()->Landscape(), c.landscape);
      EXPECT_EQ(GetGuideShell()->LandscapeFlag(), c.landscape);
      Perform(kCheckOrientationGuideCommand);
    });
    steps.push_back([&alerts] { alerts.push_back(AnswerAlert()); });
  }
  EXPECT_EQ(RunGuided("month-orientation", steps), 0);
  ASSERT_EQ(alerts.size(), std::size(cases));
  for (size_t i = 0; i < alerts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "layout " << cases[i].layout << (cases[i].landscape ? " landscape" : " portrait"));
    EXPECT_EQ(alerts[i].find("turned the other way") != std::string::npos, cases[i].alerted) << alerts[i];
  }
}

}  // namespace
