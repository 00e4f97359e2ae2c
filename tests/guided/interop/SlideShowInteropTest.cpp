// A photo added to the screen saver's slide show: the slide file lands in
// the catalog's folder (a folder of a non-Latin name) and ImageMagick reads
// it with the photo's size; the catalog gains its entry and thumbnail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "guided/ScreenSaverExport.h"
#include "guided/SlideShowCatalog.h"
#include "platform/kernel/Profile.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;

// Builds a catalog that lists no slide yet: a header and four entry slots of zero bytes, with the
// folder's name from byte 37. Byte 299 starts a little-endian number equal to the catalog's whole
// length, and the test expects the first thumbnail at exactly that offset.
std::string CatalogBytes(const std::string& folder) {
  std::string b(slide_show::kHeaderBytes + 4 * slide_show::kEntryBytes, '\0');
  b.replace(37, folder.size(), folder);
  const uint32_t first = uint32_t(b.size());
  for (int i = 0; i < 4; ++i) b[299 + i] = char(first >> (8 * i));
  return b;
}

// Returns the command's standard output only; its exit status is dropped. If the pipe cannot be
// opened the result is empty, so the comparison with the expected size fails.
std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

// Takes the bytes from the last to the first, the lowest being stored first: 64 00 00 00 in
// hexadecimal gives 100. The uint8_t cast keeps a byte above 127 from spreading its sign over the
// higher bits. All four bytes from at must lie within the string.
uint32_t Little(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}

TEST(SlideShowInteropTest, TheSlideIsABitmapImageMagickReadsAndTheCatalogListsIt) {
  InstallFileFormats();
  TempDrive drive('Q');
  std::filesystem::create_directories(drive.Host("windows"));
  std::filesystem::create_directories(drive.Host("After Dark"));
  std::filesystem::create_directories(drive.Host("Слайды"));
  drive.WriteHostFile("After Dark/modules.ini", "[Slide Show]\nCatalogName=HOLIDAY\n");
  drive.WriteHostFile("After Dark/HOLIDAY.adc", CatalogBytes("Q:\\Слайды"));
  // The height comes first: the photo is 640 wide and 480 high.
  program_script::AnswerNewImage(480, 640);
  bool added = false;
  std::vector<std::string> alerts;
  std::string folder;
  const int result = RunGuided("slide-show", {program_script::NewDocument(), [&] {
                                                // This must precede the profile write, so that the
                                                // entry goes to the temporary drive's Windows
                                                // folder.
                                                SetWindowsDirectory(drive.Path("windows").c_str());
                                                WriteProfileString("Berkeley Systems", "After Dark",
                                                                   drive.Path("After Dark").c_str());
                                                ASSERT_TRUE(FindSlideFolder(folder));
                                                // The save pumps messages: no script step runs meanwhile,
                                                // and the alert that the format keeps less is answered.
                                                SetMessageWaitHook([&] {
                                                  const std::string alert = program_script::AnswerAlert();
                                                  if (!alert.empty()) alerts.push_back(alert);
                                                  return !alert.empty();
                                                });
                                                added = AddSlideToCatalog(FirstDocument(), "Пляж", folder);
                                                // The script's own wait hook returns once the save
                                                // is over, so that later waits run script steps
                                                // again.
                                                SetMessageWaitHook(program_script::ScriptWaitHook());
                                                SetWindowsDirectory(nullptr);
                                              }});
  EXPECT_EQ(result, 0);
  EXPECT_LE(alerts.size(), 1u);
  ASSERT_TRUE(added);
  const std::string slide = drive.Host("Слайды/Пляж.bmp");
  ASSERT_TRUE(std::filesystem::exists(slide));
  const std::string size = ShellOutput("identify -format '%w %h' '" + slide + "'");
  EXPECT_EQ(size, "640 480");
  const std::string catalog = drive.ReadHostFile("After Dark/HOLIDAY.adc");
  EXPECT_EQ(uint8_t(catalog[297]), 1);
  const size_t entry = slide_show::kHeaderBytes;
  // In UTF-8 the four Cyrillic letters take eight bytes, so the ten bytes compared end after ".b".
  EXPECT_EQ(catalog.substr(entry, 10), std::string("Пляж.bmp").substr(0, 10));
  const uint32_t offset = Little(catalog, entry + 15), bytes = Little(catalog, entry + 19);
  EXPECT_EQ(offset, slide_show::kHeaderBytes + 4 * slide_show::kEntryBytes);
  // The 40 bytes are the bitmap information header; 100 pixels of 3 bytes make 300, already a
  // multiple of four, so rows need no padding.
  EXPECT_EQ(bytes, 40u + 75u * 300u);  // 100 x 75, rows of 300 bytes
  // The thumbnail is the last thing in the catalog, with nothing after it.
  EXPECT_EQ(catalog.size(), offset + bytes);
  EXPECT_EQ(Little(catalog, offset + 4), 100u);
  EXPECT_EQ(Little(catalog, offset + 8), 75u);
  EXPECT_FALSE(std::filesystem::exists(drive.Host("After Dark/HOLIDAY.adc.new")));
}

}  // namespace
