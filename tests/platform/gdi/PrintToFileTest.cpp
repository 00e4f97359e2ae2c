// A job for the file destination goes to the file named inside the program
// (a drive letter, backslashes), written at its host path as a whole file:
// the old file stays whole when the job cannot be written (a full disk, a
// write-protected file) and the reason is left for the caller; a link is
// followed. The spool files of runs killed while printing are removed when
// the program starts again, and only those.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/EndedRuns.h"

namespace {

namespace fs = std::filesystem;

class PrintToFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrinterDevice file;
    file.name = kFilePrinterName;
    file.isDefault = true;
    file.toFile = true;
    // A small page keeps the jobs quick.
    file.dpiX = file.dpiY = 72;
    file.paperWidth = 612, file.paperHeight = 792, file.offsetX = file.offsetY = 18;
    file.printableWidth = 576, file.printableHeight = 756;
    SetTestPrinters({file});
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp != nullptr ? tmp : "";
    hadTmp_ = tmp != nullptr;
    fs::create_directories(spools_.Host("spool"));
    setenv("TMPDIR", spools_.Host("spool").c_str(), 1);
  }
  void TearDown() override {
    ClearFileFaults();
    ClearTestPrinters();
    if (hadTmp_) setenv("TMPDIR", savedTmp_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  // Starts a job of one page for the file; the device context.
  HDC StartJob(const std::string& output) {
    HDC dc = CreateDC("WINSPOOL", kFilePrinterName, nullptr, nullptr);
    if (dc == nullptr) return nullptr;
    DOCINFO info;
    info.lpszDocName = "photo";
    info.lpszOutput = output.c_str();
    if (StartDoc(dc, &info) <= 0 || StartPage(dc) <= 0 || EndPage(dc) <= 0) return nullptr;
    return dc;
  }
  // Prints a job into the file: the answer of StartDoc when it refused the
  // job, else EndDoc's, and GetLastError after it.
  std::pair<int, DWORD> Print(const std::string& output) {
    HDC dc = CreateDC("WINSPOOL", kFilePrinterName, nullptr, nullptr);
    if (dc == nullptr) return {0, 0};
    DOCINFO info;
    info.lpszDocName = "photo";
    info.lpszOutput = output.c_str();
    if (const int started = StartDoc(dc, &info); started <= 0) {
      const DWORD error = GetLastError();
      DeleteDC(dc);
      return {started, error};
    }
    if (StartPage(dc) <= 0 || EndPage(dc) <= 0) return {0, 0};
    const int ended = EndDoc(dc);
    const DWORD error = GetLastError();
    DeleteDC(dc);
    return {ended, error};
  }
  std::vector<std::string> Spools() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(spools_.Host("spool"))) names.push_back(entry.path().filename());
    return names;
  }

  TempDrive drive_{'R'};
  TempDrive spools_{'T'};
  std::string savedTmp_;
  bool hadTmp_ = false;
};

TEST_F(PrintToFileTest, TheJobGoesToTheHostFileOfTheNameGiven) {
  const auto [ended, error] = Print(drive_.Path("job one.ps"));
  EXPECT_GT(ended, 0);
  EXPECT_EQ(error, ERROR_SUCCESS);
  EXPECT_EQ(drive_.ReadHostFile("job one.ps").rfind("%!PS", 0), 0u) << "the file at its host path";
  EXPECT_TRUE(Spools().empty()) << "the spool file goes with the job";
}

TEST_F(PrintToFileTest, AJobThatCannotBeWrittenLeavesTheOldFileWholeAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void(const std::string& host)> prepare;
    DWORD error;
  };
  // A write-protected file is refused at the start of the job, before
  // anything is drawn.
  const Case cases[] = {
      {"a full disk", [](const std::string&) { InjectFullVolumeAfter(100); }, ERROR_DISK_FULL},
      {"a write-protected file", [](const std::string& host) { chmod(host.c_str(), 0444); }, ERROR_WRITE_PROTECT},
      {"a failing disk at the flush", [](const std::string&) { InjectFlushFault(ERROR_WRITE_FAULT); }, ERROR_WRITE_FAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive_.WriteHostFile("photo.ps", "the print of yesterday");
    c.prepare(drive_.Host("photo.ps"));
    const auto [ended, error] = Print(drive_.Path("photo.ps"));
    ClearFileFaults();
    EXPECT_EQ(ended, SP_ERROR);
    EXPECT_EQ(error, c.error);
    EXPECT_NE(PrinterJobError().find("photo.ps"), std::string::npos) << PrinterJobError();
    EXPECT_EQ(drive_.ReadHostFile("photo.ps"), "the print of yesterday");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(drive_.Host(""))) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"photo.ps"}) << "no temporary file stays";
    chmod(drive_.Host("photo.ps").c_str(), 0644);
  }
}

TEST_F(PrintToFileTest, ALinkIsFollowedAndStays) {
  fs::create_directories(drive_.Host("prints"));
  drive_.WriteHostFile("prints/real.ps", "old");
  fs::create_symlink("prints/real.ps", drive_.Host("link.ps"));
  const auto [ended, error] = Print(drive_.Path("link.ps"));
  EXPECT_GT(ended, 0) << error;
  EXPECT_TRUE(fs::is_symlink(drive_.Host("link.ps")));
  EXPECT_EQ(drive_.ReadHostFile("prints/real.ps").rfind("%!PS", 0), 0u);
}

// A run killed in the middle of a job leaves the file as it was and its
// spool file in the temporary folder; the next start removes that spool
// file, but not the one of a job still running nor a person's file.
TEST_F(PrintToFileTest, SpoolFilesOfKilledRunsGoAtTheNextStart) {
  drive_.WriteHostFile("photo.ps", "the print of yesterday");
  const std::string output = drive_.Path("photo.ps");
  ASSERT_TRUE(InEndedProcess([&] { return StartJob(output) != nullptr; }));
  ASSERT_EQ(Spools().size(), 1u) << "the killed run's spool file";
  spools_.WriteHostFile("spool/lumicrafter-job-mine", "a person's file");
  HDC running = StartJob(drive_.Path("other.ps"));
  ASSERT_NE(running, nullptr);
  ASSERT_EQ(Spools().size(), 3u);

  RemoveAbandonedPrintSpools();
  std::vector<std::string> left = Spools();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0] == "lumicrafter-job-mine" || left[1] == "lumicrafter-job-mine");
  EXPECT_EQ(drive_.ReadHostFile("photo.ps"), "the print of yesterday");
  EXPECT_GT(EndDoc(running), 0);
  DeleteDC(running);
  EXPECT_EQ(Spools(), std::vector<std::string>{"lumicrafter-job-mine"});
}

// A PostScript printer's page: what was drawn through GDI goes under the
// text passed through, however the two came in, and a page of text alone
// has no image.
TEST_F(PrintToFileTest, DrawingsGoUnderThePassedText) {
  std::vector<std::string> sent;
  PrinterDevice printer;
  printer.name = "Text Printer";
  printer.dpiX = printer.dpiY = 72;
  printer.paperWidth = 612, printer.paperHeight = 792, printer.offsetX = printer.offsetY = 0;
  printer.printableWidth = 612, printer.printableHeight = 792;
  printer.sink = [&](const std::string& postScript) { sent.push_back(postScript); };
  SetTestPrinters({printer});
  HDC dc = CreateDC("WINSPOOL", "Text Printer", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFO info;
  info.lpszDocName = "marks";
  const auto pass = [&](const std::string& text) {
    std::string bytes(2, '\0');
    bytes[0] = char(text.size() & 0xFF), bytes[1] = char(text.size() >> 8);
    bytes += text;
    return Escape(dc, PASSTHROUGH, int(bytes.size()), bytes.data(), nullptr);
  };
  ASSERT_GT(StartDoc(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(pass("%first text"), 11);
  PatBlt(dc, 10, 20, 30, 40, BLACKNESS);
  EXPECT_EQ(pass("%second text"), 12);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(pass("%text alone"), 11);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ASSERT_EQ(sent.size(), 1u);
  const std::string& job = sent[0];
  const size_t page1 = job.find("%%Page: 1 1\nsave\n"), page2 = job.find("%%Page: 2 2\nsave\n");
  ASSERT_NE(page1, std::string::npos);
  ASSERT_NE(page2, std::string::npos);
  const size_t image = job.find("gsave 10 20 translate 30 40 scale", page1);
  const size_t text = job.find("%first text%second text\nrestore\nshowpage\n", page1);
  ASSERT_NE(image, std::string::npos);
  ASSERT_NE(text, std::string::npos);
  EXPECT_LT(image, text);
  EXPECT_LT(text, page2);
  EXPECT_EQ(job.find("gsave", page2), std::string::npos);
  EXPECT_NE(job.find("%text alone\nrestore\nshowpage\n", page2), std::string::npos);
}

}  // namespace
