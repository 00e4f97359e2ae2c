// The compound file an embedded picture is kept in, read by Python's
// olefile: the program's class and user type, and the document in the
// native format as the stream "CONTENTS".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "platform/kernel/CodePage.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/platform/ole/interop/CompoundFileListing.h"
#include "tests/program/ProgramScript.h"
#include "tests/program/TestContainer.h"

namespace {

using namespace program_script;
using namespace test_container;
using namespace compound_listing;

// Has the program save an embedded picture into Report.doc on the test drive, then lists that file
// twice, with the platform's own reader and with olefile, and wants the same lines from both. The
// document exists only between the two script steps: the open verb brings it up in the first, the
// second fills, saves and closes it.
TEST(ServerInteropTest, OlefileReadsTheStorageOfAnEmbeddedPicture) {
  const std::string python = OlefilePython();
  if (python.empty()) GTEST_SKIP() << "no Python with olefile (python3-olefile)";
  TempDrive drive('T');
  InstallFileFormats();
  const std::string file = drive.Path("Report.doc");
  Site site;
  const int result = RunScript(
      "server-interop",
      {[&] {
         AnswerNewImage(24, 40);
         ASSERT_EQ(Insert(site, ProgramTextToWide(file), u"Report"), S_OK);
         ASSERT_EQ(site.object->DoVerb(OLEIVERB_OPEN, nullptr, &site, 0, nullptr, nullptr), S_OK);
       },
       [&] {
         FillPattern(FirstDocument());
         EXPECT_EQ(site.SaveObject(), S_OK);
         // OLECLOSE_NOSAVE loses nothing here: SaveObject has just written the pattern.
         Remove(site, OLECLOSE_NOSAVE);
       }});
  EXPECT_EQ(result, 0);
  const std::vector<std::string> ours = PlatformListing(file, drive.Host("Report.doc"));
  ASSERT_FALSE(ours.empty());
  const std::vector<std::string> theirs = OlefileListing(python, drive.Host("Report.doc"));
  // Equal listings show only that the two readers agree; the checks below pin what the file holds.
  EXPECT_EQ(theirs, ours);
  // Matches at the start of a line only, so what follows the prefix is left open. The space ending
  // "stream CONTENTS " keeps a longer stream name from matching.
  auto has = [&](const std::string& prefix) {
    for (const std::string& line : theirs)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("root 6C756D69-6372-6166-7465-722E496D6167"));
  EXPECT_TRUE(has("usertype Velna Lumicrafter Image"));
  EXPECT_TRUE(has("stream CONTENTS "));
  // The backslash is escaped: the listing spells the control byte out as the text \x01.
  EXPECT_TRUE(has("stream \\x01CompObj "));
  // The stream is a native document.
  IStorage* storage = nullptr;
  ASSERT_EQ(StgOpenStorage(ProgramTextToWide(file).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           &storage),
            S_OK);
  // On a stream shorter than four bytes substr gives what there is, so the comparison fails
  // instead of throwing.
  EXPECT_EQ(StreamBytes(storage, u"CONTENTS").substr(0, 4), "8BTG");
  storage->Release();
}

}  // namespace
