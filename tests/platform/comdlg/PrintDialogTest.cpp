// The print dialog: printing to the file destination asks for the file
// every time, with the last file offered, and an existing file is replaced
// only after the question whether to replace it; a bad number gives one
// message box and the field its value from before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comdlg/CommonDialog.h"
#include "platform/comdlg/PrintDialog.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

class PrintDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    VirtualScreen::Configure(640, 400);
    PrinterDevice file;
    file.name = kFilePrinterName;
    file.isDefault = true;
    file.toFile = true;
    SetTestPrinters({file});
  }
  void TearDown() override {
    SetPrintDialogScript(nullptr);
    SetFileDialogScript(nullptr);
    SetMessageBoxAnswerer(nullptr);
    FreePrintHandle(record_.hDevMode);
    FreePrintHandle(record_.hDevNames);
    ClearTestPrinters();
    ResetWindowSystem();
  }
  // One print: OK in the print dialog, then the file dialog as scripted.
  bool Print(const std::function<void(FileDialogSession&)>& fileScript, bool& printConfirmed) {
    SetFileDialogScript(fileScript);
    SetPrintDialogScript([&](PrintDialogSession& session) { printConfirmed = session.PressOK(); });
    return PrintDlg(&record_) == TRUE;
  }

  TempDrive drive_{'P'};
  PRINTDLG record_;
};

TEST_F(PrintDialogTest, EveryPrintAsksForTheFileAndAsksBeforeReplacingIt) {
  std::vector<std::string> boxes;
  int answer = IDNO;
  SetMessageBoxAnswerer([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return answer;
  });
  const std::string first = drive_.Path("my photo.ps");
  std::vector<std::string> offered;
  bool confirmed = false;
  ASSERT_TRUE(Print(
      [&](FileDialogSession& session) {
        offered.push_back(session.Name());
        session.TypeName(first);
        EXPECT_TRUE(session.PressOK());
      },
      confirmed));
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(DevNamesText(record_.hDevNames, 2), first);
  drive_.WriteHostFile("my photo.ps", "the first print");

  // The second print asks again, offering the first file; No to replacing
  // it leaves the file dialog up, and Cancel there leaves the print dialog
  // open (the script then cancels it).
  ASSERT_FALSE(Print(
      [&](FileDialogSession& session) {
        offered.push_back(session.Name());
        EXPECT_EQ(session.Folder() + "\\" + session.Name(), first);
        EXPECT_FALSE(session.PressOK());
        session.PressCancel();
      },
      confirmed));
  EXPECT_FALSE(confirmed);
  ASSERT_EQ(boxes.size(), 1u) << "the question whether to replace the file";

  // Yes replaces it.
  answer = IDYES;
  ASSERT_TRUE(Print(
      [&](FileDialogSession& session) {
        offered.push_back(session.Name());
        EXPECT_TRUE(session.PressOK());
      },
      confirmed));
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(offered, (std::vector<std::string>{"print.ps", "my photo.ps", "my photo.ps"}));
  EXPECT_EQ(DevNamesText(record_.hDevNames, 2), first);
}

TEST_F(PrintDialogTest, ABadNumberGivesOneMessageAndPutsTheOldValueBack) {
  int boxes = 0;
  SetMessageBoxAnswerer([&](const std::string&, const std::string&, UINT) {
    ++boxes;
    return IDOK;
  });
  record_.nFromPage = 1, record_.nToPage = 3;
  struct Case {
    int field;
    const char* typed;
    const char* before;
  };
  const Case cases[] = {{kPrintCopiesField, "", "1"},       {kPrintCopiesField, "abc", "1"},
                        {kPrintCopiesField, "0", "1"},      {kPrintCopiesField, "99999999999", "1"},
                        {kPrintFromField, "-2", "1"},       {kPrintToField, "40000", "3"},
                        {kPrintToField, "2x", "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.field));
    boxes = 0;
    std::string after;
    bool confirmed = true;
    SetFileDialogScript([](FileDialogSession& session) { session.PressCancel(); });
    SetPrintDialogScript([&](PrintDialogSession& session) {
      session.Click(kPrintPagesRadio);
      session.SetField(c.field, c.typed);
      confirmed = session.PressOK();
      char text[64] = {};
      GetDlgItemText(session.Window(), c.field, text, sizeof text);
      after = text;
      session.PressCancel();
    });
    EXPECT_FALSE(PrintDlg(&record_));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(after, c.before);
  }
}

}  // namespace
