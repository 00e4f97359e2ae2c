// The PostScript page a 300 dpi PostScript printer receives, read by
// Ghostscript: a 300 x 200 photo at 150 pixels per inch is a 144 x 96 point
// image centred on the Letter sheet; with every mark on, the marks stand
// outside the image on all four sides; the caption prints below the image.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "imagedata/document/FileInfo.h"
#include "tests/formats/PrintingFixture.h"

namespace {

namespace fs = std::filesystem;

struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
};

// Ghostscript's bounding box of the ink on the page, in points.
bool InkBox(const std::string& postScript, const std::string& name, Box& box) {
  const fs::path path = fs::path(LUMI_TEST_OUTPUT) / (name + ".ps");
  std::ofstream(path, std::ios::binary) << postScript;
  const std::string command = "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + path.string() + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, out) != nullptr)
    if (std::sscanf(line, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box.left, &box.bottom, &box.right, &box.top) == 4)
      found = true;
  return pclose(out) == 0 && found;
}

// The text Ghostscript finds on the page written by InkBox.
std::string PageText(const std::string& name) {
  const fs::path path = fs::path(LUMI_TEST_OUTPUT) / (name + ".ps");
  FILE* out = popen(("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- '" + path.string() +
                     "' 2>/dev/null").c_str(), "r");
  if (out == nullptr) return {};
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  pclose(out);
  return text;
}

class PrintedPageTest : public PrintingFixture {
 protected:
  // Prints the document once; the PostScript the printer was sent.
  std::string PrintOnce() {
    sent_.clear();
    handler_->Record().firstPage = 1, handler_->Record().lastPage = 32767;
    AnswerAlerts();
    const CaughtFailure caught = CatchAnyFailure([&] { handler_->PrintJob(kPrintMenuCommand); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return sent_.size() == 1 ? sent_[0] : std::string();
  }
};

TEST_F(PrintedPageTest, TheImageIsCentredAndTheMarksStandOutsideIt) {
  if (access("/usr/bin/gs", X_OK) != 0) GTEST_SKIP() << "Ghostscript is missing (see devtools/packages.txt)";
  UsePrinter(300, 24, true);
  MakeRGBDocument(200, 300, 150 << 16);
  handler_->UpdateFromPrinter();

  Box plain;
  ASSERT_TRUE(InkBox(PrintOnce(), "printed-page-plain", plain));
  EXPECT_NEAR(plain.right - plain.left, 144, 1);
  EXPECT_NEAR(plain.top - plain.bottom, 96, 1);
  EXPECT_NEAR((plain.left + plain.right) / 2, 306, 1);
  EXPECT_NEAR((plain.bottom + plain.top) / 2, 396, 1);

  auto& flags = document_->PrintSettings().flags;
  for (PrintFlag flag : {kPrintLabels, kPrintCropMarks, kPrintCalibrationBars, kPrintRegistrationMarks,
                         kPrintCentreCropMarks})
    flags[flag] = true;
  Box marked;
  ASSERT_TRUE(InkBox(PrintOnce(), "printed-page-marks", marked));
  EXPECT_LT(marked.left, plain.left - 5);
  EXPECT_GT(marked.right, plain.right + 5);
  EXPECT_LT(marked.bottom, plain.bottom - 5);
  EXPECT_GT(marked.top, plain.top + 5);

  for (PrintFlag flag : {kPrintLabels, kPrintCropMarks, kPrintCalibrationBars, kPrintRegistrationMarks,
                         kPrintCentreCropMarks})
    flags[flag] = false;
  auto info = std::make_unique<TFileInfo>();
  const std::string caption = "A caption under the photo";
  info->caption = std::vector<uint8_t>(caption.begin(), caption.end());
  document_->ExchangeFileInfo(std::move(info));
  flags[kPrintCaption] = true;
  Box withCaption;
  ASSERT_TRUE(InkBox(PrintOnce(), "printed-page-caption", withCaption));
  EXPECT_NE(PageText("printed-page-caption").find(caption), std::string::npos);
  EXPECT_LT(withCaption.bottom, plain.bottom - 5) << "the caption stands below the image";
  EXPECT_NEAR(withCaption.top, plain.top, 1);
}

}  // namespace
