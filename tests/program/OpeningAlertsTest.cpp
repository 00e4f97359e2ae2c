// What the running program says while it opens files: a file named on the
// command line that cannot be opened shows the same failure alert as File >
// Open; the engine's questions during a read are alerts on the screen (a
// layered file with a blending mode the program lacks asks once and opens
// that layer as Normal); a progressive JPEG is refused as a kind of JPEG the
// program cannot open, not as damaged data; a CMYK JPEG shows the alert of
// files for a printing press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/shell32/DragDrop.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "appframe/ModalDialog.h"
#include "tests/formats/NativeFileBytes.h"
#include "tests/jpeg/JPEGAssembler.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

void DropOnFrame(const std::string& path) {
  RECT r{};
  GetWindowRect(GetFrameWindow(), &r);
  // Beside the start-up window in the middle.
  ASSERT_TRUE(InjectFileDrop({r.left + 60, r.top + 120}, {path}));
}

// A 1 x 4 RGB file of one layer whose blend key is hard light.
std::string HardLightFile() {
  NativeFileBytes file;
  file.rows = 1;
  file.columns = 4;
  file.layers = LayerSection({LayerBytes{{0, 0, 1, 4},
                                         0x684C6974 /* hLit */,
                                         255,
                                         0,
                                         {{-1, std::vector<uint8_t>(4, 255)},
                                          {0, std::vector<uint8_t>(4, 10)},
                                          {1, std::vector<uint8_t>(4, 20)},
                                          {2, std::vector<uint8_t>(4, 30)}}}});
  return file.Filled(9).Bytes();
}

std::string ProgressiveJPEG() {
  JPEGAssembler a;
  a.SOI();
  a.DQT(0, 1);
  a.SOF(8, 8, {{1, 0x11, 0}}, 0xC2);
  a.DHT(0);
  a.EOI();
  return std::string(a.out.begin(), a.out.end());
}

// An 8 x 8 baseline JPEG of four components (CMYK).
std::string CMYKJPEG() {
  JPEGAssembler a;
  a.SOI();
  a.DQT(0, 8);
  a.SOF(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}});
  a.DHT(0);
  a.SOS({{1, 0}, {2, 0}, {3, 0}, {4, 0}});
  for (int c = 0; c < 4; ++c) {
    a.DC(0);
    a.EOB();
  }
  a.Align();
  a.EOI();
  return std::string(a.out.begin(), a.out.end());
}

TEST(OpeningAlertsTest, EveryFileThatCannotOpenOrAsksSaysSoOnTheScreen) {
  TempDrive drive('R');
  InstallFileFormats();
  drive.WriteHostFile("damaged.jpg", std::string("\xFF\xD8\xFF\xDB") + " garbage");
  drive.WriteHostFile("hard light.kqd", HardLightFile());
  drive.WriteHostFile("progressive.jpg", ProgressiveJPEG());
  drive.WriteHostFile("press.jpg", CMYKJPEG());
  std::string commandLineAlert, blendAlert, progressiveAlert, afterBlend, cmykAlert, afterCMYK;
  TImageDocument* opened = nullptr;
  const int result = RunScript(
      "opening-alerts",
      {// The command line's file failed while the program started.
       [&] { commandLineAlert = AnswerAlert(VK_RETURN); },
       [] {},
       [&] { DropOnFrame(drive.Path("hard light.kqd")); },
       [&] { blendAlert = AnswerAlert(VK_RETURN); },
       [] {},
       [&] {
         afterBlend = AnswerAlert(VK_RETURN);  // none: the alert came once
         opened = FirstDocument();
       },
       [&] {
         ASSERT_NE(opened, nullptr) << "Open goes on after the alert";
         ASSERT_EQ(opened->GetLayeredImage()->CountLayers(), 1);
         EXPECT_EQ(opened->GetLayeredImage()->GetSheet(0)->options.blendMode, kBlendNormal);
         DropOnFrame(drive.Path("progressive.jpg"));
       },
       [&] { progressiveAlert = AnswerAlert(VK_RETURN); },
       [] {},
       // A CMYK JPEG asks through the engine's alert hook, then opens nothing.
       [&] { DropOnFrame(drive.Path("press.jpg")); },
       [&] { cmykAlert = AnswerAlert(VK_RETURN); },
       [] {},
       [&] { afterCMYK = AnswerAlert(VK_RETURN); }},
      drive.Path("damaged.jpg"));
  EXPECT_EQ(result, 0);
  EXPECT_NE(commandLineAlert.find("damaged.jpg"), std::string::npos) << commandLineAlert;
  EXPECT_NE(commandLineAlert.find("because the JPEG data is damaged."), std::string::npos) << commandLineAlert;
  EXPECT_NE(blendAlert.find("blending mode that Lumicrafter does not have"), std::string::npos) << blendAlert;
  EXPECT_EQ(afterBlend, "");
  EXPECT_NE(cmykAlert.find("CMYK or Lab colours"), std::string::npos) << cmykAlert;
  EXPECT_EQ(afterCMYK, "") << "the refusal is the alert alone";
  EXPECT_NE(progressiveAlert.find("because the file uses a kind of JPEG this program cannot open."), std::string::npos)
      << progressiveAlert;
}

}  // namespace
