/*
 * Runs the INI store, the recent-file list and file-format lookup against files on a temporary
 * drive. Values go in through the Put calls and come back through the Get calls, through
 * LoadRecentFiles, or through an outside parser. The recent list, its menu host and the format
 * hooks are global state, so tests reset them or put empty hooks back. The list must be loaded or
 * filled before a menu rebuild has anything to show.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/FileErrors.h"
#include "toolbox/IniFile.h"
#include "toolbox/RecentFiles.h"

namespace {

// The recent-file list outlives a test, so it is cleared on both sides of one. The INI path is set
// first, which makes PutIniString and LoadRecentFiles work on a file in this test's own drive.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIniFilePath(drive_.Path("Lumicraft.ini"));
    ResetRecentFiles();
  }
  void TearDown() override { ResetRecentFiles(); }
  TempDrive drive_{'T'};
};

}  // namespace

TEST_F(IniTest, WrittenFileIsAnOrdinaryIniFile) {
  PutIniInt("APPLICATIONMEMORY", 75);
  PutIniString("PLUGINDIRECTORY", "C:\\Program Files\\Lumicrafter\\Plug-Ins");
  PutIniString("FILE1", "D:\\Photos\\caf\xE9.kqd");
  PutIniInt("MEMORYWARNING", -1);
  // A null value removes the key: the stored -1 is gone, GetIniInt answers its default 9, and the
  // parser below no longer finds the name.
  PutIniString("MEMORYWARNING", nullptr);
  EXPECT_EQ(GetIniInt("applicationmemory", 0), 75);
  EXPECT_EQ(GetIniInt("MEMORYWARNING", 9), 9);
  EXPECT_EQ(GetIniString("Missing", "fallback"), "fallback");

  std::string out = drive_.Host("parsed.txt");
  // An independent parser reads the file, so a matching mistake in our own writer and reader
  // cannot hide. Interpolation is off to keep percent signs literal. Reading as cp1252 and writing
  // UTF-8 turns the single byte E9 into C3 A9.
  std::string script =
      "import configparser,sys\n"
      "c = configparser.ConfigParser(interpolation=None)\n"
      "c.read(sys.argv[1], encoding='cp1252')\n"
      "s = c['Lumicrafter 1.0']\n"
      "open(sys.argv[2], 'w', encoding='utf-8').write('|'.join([c.sections()[0], s['applicationmemory'], "
      "s['plugindirectory'], s['file1'], str('memorywarning' in s)]))\n";
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(drive_.Host("check.py")) << script;
  std::string command = "python3 " + drive_.Host("check.py") + " " + drive_.Host("Lumicraft.ini") +
                        " " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(drive_.ReadHostFile("parsed.txt"),
            "Lumicrafter 1.0|75|C:\\Program Files\\Lumicrafter\\Plug-Ins|D:\\Photos\\caf\xC3\xA9.kqd|False");
}

TEST_F(IniTest, RecentListIgnoresCaseDuplicatesAndDropsTheOldest) {
  PutIniString("FILE1", "C:\\two.kqd");
  PutIniString("FILE2", "C:\\one.kqd");
  LoadRecentFiles();
  // Entry 2 in other case: neither the list nor the flag changes.
  AddRecentFile("c:\\ONE.KQD");
  EXPECT_FALSE(RecentFilesChanged());
  EXPECT_EQ(RecentFileEntries()[0], "C:\\two.kqd");
  EXPECT_EQ(RecentFileEntries()[1], "C:\\one.kqd");
  // Three additions to [two, one] push each newcomer to the front of four places: five, four,
  // three, two. The oldest entry, one, falls out.
  AddRecentFile("C:\\three.kqd");
  AddRecentFile("C:\\four.kqd");
  AddRecentFile("C:\\five.kqd");
  EXPECT_TRUE(RecentFilesChanged());
  auto entries = RecentFileEntries();
  EXPECT_EQ(entries, (std::array<std::string, 4>{"C:\\five.kqd", "C:\\four.kqd", "C:\\three.kqd",
                                                 "C:\\two.kqd"}));
  SaveRecentFiles();
  // Without this reset the comparison could succeed on the entries still in memory, even if
  // nothing had been saved.
  ResetRecentFiles();
  LoadRecentFiles();
  EXPECT_EQ(RecentFileEntries(), entries);
}

TEST_F(IniTest, LoadingStopsAtAShortEntry) {
  PutIniString("FILE1", "C:\\a.kqd");
  // Two characters are too short for an entry. Loading ends here, so the valid FILE3 is left out
  // as well and slots 1 and 2 stay empty.
  PutIniString("FILE2", "C:");
  PutIniString("FILE3", "C:\\c.kqd");
  LoadRecentFiles();
  EXPECT_EQ(RecentFileEntries()[0], "C:\\a.kqd");
  EXPECT_EQ(RecentFileEntries()[1], "");
  EXPECT_EQ(RecentFileEntries()[2], "");
}

// The first and last parts survive and the middle becomes "...". A long file name is itself cut:
// 23 characters plus three dots in the third case.
TEST(RecentFiles, AbbreviatesLongPaths) {
  struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"C:\\short\\path.kqd", "C:\\short\\path.kqd"},
      {"D:\\Photos\\Holidays\\Summer\\beach.kqd", "D:\\...\\beach.kqd"},
      {"D:\\Photos\\A very long file name for the beach.kqd", "D:\\...\\A very long file name f..."},
      {"Photos\\Holidays\\Summer\\Beach\\sand.kqd", "Photos\\...\\sand.kqd"},
  };
  for (const auto& c : cases) EXPECT_EQ(AbbreviatePath(c.path), c.shown) << c.path;
  // The index counts from zero, so 1 gives the mnemonic 2. The ampersand in the name is doubled,
  // or the menu would take it as another mnemonic.
  EXPECT_EQ(RecentFileMenuLabel(1, "C:\\Fish & Chips.kqd"), "&2 C:\\Fish && Chips.kqd");
}

TEST(RecentFiles, MenuGetsItemsAndOneSeparator) {
  ResetRecentFiles();
  struct Item {
    std::string label;
    bool enabled;
    int16_t command;
  };
  std::vector<Item> menu(6, Item{"own", true, 0});  // ..., separator, Exit at the end
  bool disabled = false;
  RecentFilesMenuHost host;
  host.itemsDisabled = [&] { return disabled; };
  host.fileMenuItemCount = [&] { return int(menu.size()); };
  host.setItem = [&](int at, const std::string& label, bool enabled, int16_t command) {
    // Using at() makes an index outside the menu throw instead of writing past the vector.
    menu.at(size_t(at)) = Item{label, enabled, command};
  };
  host.insertItem = [&](int before, const std::string& label, bool enabled, int16_t command) {
    menu.insert(menu.begin() + before, Item{label, enabled, command});
  };
  host.insertSeparator = [&](int before) { menu.insert(menu.begin() + before, Item{"-", true, 0}); };
  SetRecentFilesMenuHost(host);

  RebuildRecentFilesMenu();
  EXPECT_EQ(menu.size(), 6u);  // nothing listed yet
  AddRecentFile("C:\\a.kqd");
  AddRecentFile("C:\\b.kqd");
  RebuildRecentFilesMenu();
  // Six own items, one separator and two files make nine. They go in before the last two own
  // items, at index 4.
  ASSERT_EQ(menu.size(), 9u);
  EXPECT_EQ(menu[4].label, "-");
  EXPECT_EQ(menu[5].label, "&1 C:\\b.kqd");
  EXPECT_EQ(menu[5].command, 9856);
  EXPECT_EQ(menu[6].label, "&2 C:\\a.kqd");
  EXPECT_EQ(menu[6].command, 9857);
  disabled = true;
  AddRecentFile("C:\\c.kqd");
  RebuildRecentFilesMenu();
  ASSERT_EQ(menu.size(), 10u);  // one more item, no second separator
  EXPECT_EQ(menu[5].label, "&1 C:\\c.kqd");
  EXPECT_FALSE(menu[5].enabled);
  EXPECT_EQ(menu[7].label, "&3 C:\\a.kqd");
  EXPECT_EQ(menu[7].command, 9858);
  EXPECT_EQ(menu[8].label, "own");
  // The host's callbacks refer to locals of this test, so they must be replaced before those
  // locals go away.
  SetRecentFilesMenuHost({});
  ResetRecentFiles();
}

TEST_F(IniTest, IdentifiesFilesThroughTheFormatRegistry) {
  // Sixteen bytes, long enough to pass the minimum length, so the later answer for this file
  // depends on the identifier alone.
  drive_.WriteHostFile("photo.jpg", "0123456789abcdef");
  EXPECT_EQ(IdentifyFileFormat(drive_.Path("missing.kqd")).error, kFileNotFoundErr);
  // Files of 0 to 9 bytes are not ones the program reads (not a program error).
  for (size_t size : {0, 1, 9}) {
    drive_.WriteHostFile("tiny.kqd", std::string(size, 'x'));
    EXPECT_EQ(IdentifyFileFormat(drive_.Path("tiny.kqd")).error, kNoFileFormatErr) << size;
  }
  EXPECT_EQ(IdentifyFileFormat(drive_.Path("photo.jpg")).error, kNoFileFormatErr);
  SetFileFormatIdentifier([](const FileSpec& file, uint32_t, int64_t) -> int16_t {
    return file.name.ends_with(".jpg") ? 3 : -1;
  });
  auto found = IdentifyFileFormat(drive_.Path("photo.jpg"));
  EXPECT_EQ(found.error, 0);
  EXPECT_EQ(found.formatIndex, 3);
  SetListedDocumentPathProvider([&](int) { return drive_.Path("photo.jpg"); });
  std::string path;
  EXPECT_EQ(IdentifyListedFileFormat(0, path, 260).formatIndex, 3);
  EXPECT_EQ(path, drive_.Path("photo.jpg"));
  // Both hooks are global, and the path provider uses this fixture's drive, so neither may stay
  // installed after the test.
  SetFileFormatIdentifier(nullptr);
  SetListedDocumentPathProvider(nullptr);
}
