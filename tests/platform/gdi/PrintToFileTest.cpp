// A job for the file destination goes to the file named inside the program
// (a drive letter, backslashes), written at its host path.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"
#include "tests/platform/kernel/TempDrive.h"

TEST(PrintToFileTest, TheJobGoesToTheHostFileOfTheNameGiven) {
  TempDrive drive('R');
  PrinterDevice file;
  file.name = kFilePrinterName;
  file.isDefault = true;
  file.toFile = true;
  SetTestPrinters({file});
  HDC dc = CreateDC("WINSPOOL", kFilePrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const std::string output = drive.Path("job one.ps");
  DOCINFO info;
  info.lpszDocName = "photo";
  info.lpszOutput = output.c_str();
  ASSERT_GT(StartDoc(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ClearTestPrinters();
  EXPECT_EQ(drive.ReadHostFile("job one.ps").rfind("%!PS", 0), 0u) << "the file at its host path";
}
